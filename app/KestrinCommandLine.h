#pragma once

#include <QString>
#include <QStringList>

// The program's command line. kestrin takes no arguments but --help and
// --version; both are answered before any window or display is needed, so
// an administrator can ask an installed program over ssh.
class KestrinCommandLine {
public:
    enum class Action { Run, Help, Version, Error };

    // `arguments` as the process got them, the program's name first. With
    // `strict` false anything but help and version is left for the toolkit
    // (its own options such as -platform); with it true, what is left over
    // after the toolkit took its options is an error.
    static Action Parse(const QStringList& arguments, bool strict, QString* unknown = nullptr);

    static QString HelpText();
    static QString VersionText();
    static QString ErrorText(const QString& unknown);
};
