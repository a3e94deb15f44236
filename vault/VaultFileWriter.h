#pragma once

#include <QByteArray>
#include <QString>

// Writes a file taken out of the vault into a folder, as a backup is
// written: readable by its owner alone, whole or not at all, and never over
// an existing file (a name that is taken gets "-2", "-3" ... before its
// suffix).
class VaultFileWriter {
public:
    // The path written; empty, with `error` set, when nothing was written.
    static QString Write(const QString& folder, const QString& name, const QByteArray& content, QString& error);
    // Writes `content` to `path`, a name the clerk chose, whole or not at
    // all, with the mode the clerk's umask gives a new file. An existing
    // file is replaced only when `replace` says the clerk agreed to it; a
    // file that appears there meanwhile is never replaced. False, with
    // `error` set, when nothing was written.
    static bool SaveAs(const QString& path, const QByteArray& content, bool replace, QString& error);
    // The name a kept file is written under: its last part, so that a name
    // from the register never leads out of the folder.
    static QString SafeName(const QString& name);
};
