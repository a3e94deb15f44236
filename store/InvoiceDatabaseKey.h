#pragma once

#include <QString>

// The key of an encrypted invoice file. Without a data link file the
// program opens invoice.ss with its built-in key, the same in every copy;
// an office gives its register a key of its own, written only into its data
// link file ("Provider=SQLCipher;Data Source=…;Password=…").
class InvoiceDatabaseKey {
public:
    // Re-encrypts the file at `path`, now opened with `oldKey`, with
    // `newKey`. All or nothing: a failure (wrong old key, file in use, disk
    // full) leaves the file readable with the old key. False with `error`
    // set on failure.
    static bool Rekey(const QString& path, const QString& oldKey, const QString& newKey,
                      QString* error = nullptr);

    // Re-keys the file as Rekey does and makes `dataLinkFile` name it with
    // `newKey`, replacing an older data link file whole: the new file is
    // written aside first, so that a failure at any step leaves a file and
    // a data link file that still open together.
    static bool RekeyWithDataLink(const QString& path, const QString& oldKey, const QString& newKey,
                                  const QString& dataLinkFile, QString* error = nullptr);

    // Writes a new data link file, readable and writable by its owner only
    // (it holds the key), and flushes it to disk. Refuses an existing file.
    static bool WriteDataLinkFile(const QString& path, const QString& text, QString* error);

    // The data link file text naming the file and its key, ready to be
    // written beside the program or into the configuration folder.
    static QString DataLinkText(const QString& path, const QString& key);
};
