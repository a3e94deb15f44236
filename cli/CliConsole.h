#pragma once

#include <QString>

// Standard output and standard error of kestrin-cli, as UTF-8 lines.
// Progress goes to standard error only when that is a terminal, so that
// scripts and logs get the messages alone. A write to standard output that
// fails (a full disk, a file-size limit, /dev/full) is remembered: output
// that did not arrive must not end in a "done".
class CliConsole {
public:
    CliConsole();

    void Out(const QString& line);
    void OutRaw(const QByteArray& bytes);
    void Err(const QString& line);
    // Shows "label NN%" in place; nothing when standard error is no terminal.
    void Progress(const QString& label, int percent);

    // Flushes standard output; true when everything written to it so far
    // has been handed to the system. Otherwise OutputError says why.
    bool FinishOutput();
    QString OutputError() const;

private:
    void EndProgress();

    bool m_bTerminal;
    bool m_bProgressShown = false;
    int m_nOutputErrno = 0; // of the first failed write to standard output
};
