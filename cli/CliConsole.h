#pragma once

#include <QString>

// Standard output and standard error of kestrin-cli, as UTF-8 lines.
// Progress goes to standard error only when that is a terminal, so that
// scripts and logs get the messages alone.
class CliConsole {
public:
    CliConsole();

    void Out(const QString& line);
    void OutRaw(const QByteArray& bytes);
    void Err(const QString& line);
    // Shows "label NN%" in place; nothing when standard error is no terminal.
    void Progress(const QString& label, int percent);

private:
    void EndProgress();

    bool m_bTerminal;
    bool m_bProgressShown = false;
};
