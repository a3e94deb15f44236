#pragma once

#include <QString>

// Gives an encrypted register a key of its own (or a new one): which file,
// its present key, and the data link file that names it afterwards.
//
// The register is the one kestrin-cli would open (`choice` as --database):
// an encrypted file opened with the program's built-in key, whose data link
// file is then written beside it (invoice.ss → invoice.udl), or a data link
// file naming an encrypted file and its key, which is rewritten with the
// new key. A server database has no file key and is refused, and so is an
// encrypted file whose data link file names a server or another file.
class CliRekey {
public:
    struct Target {
        QString databaseFile;
        QString currentKey;
        QString dataLinkFile;
    };

    // False with `error` set when `choice` names no encrypted register.
    static bool Resolve(const QString& choice, Target& target, QString& error);
};
