#pragma once

#include <QString>

// One file kept in the vault, without its bytes: what VAULT_FILE says of it.
struct VaultFile {
    QString sha256;  // hex SHA-256 of the bytes, lower case: the file's key
    QString name;    // the name it was registered under, without a folder
    QString type;    // pdf, ofd, xml or picture
    qint64 size = 0; // bytes
    QString time;    // yyyy-MM-dd HH:mm:ss, as the journal's entry
    QString osUser;
    QString desk;
    QString dbUser;
    QString parent;  // the SHA-256 of the file it was taken out of, or empty
};
