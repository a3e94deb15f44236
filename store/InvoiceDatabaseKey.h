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

    // Whether `key` opens the encrypted file at `path` (false with `error`
    // set when it does not).
    static bool Opens(const QString& path, const QString& key, QString* error = nullptr);

    // Before a new key is asked for: makes sure the register can be re-keyed
    // through `dataLinkFile`, and finishes a re-key that stopped between the
    // re-encryption and the data link file's rename (its new key is then
    // only in "<dataLinkFile>.new", which is never deleted unread).
    enum class Readiness {
        Ready,    // `currentKey` opens the file; a stale ".new" file was removed
        Finished, // the interrupted re-key was completed; `message` says so
        Refused   // nothing was changed; `message` says why
    };
    static Readiness PrepareRekey(const QString& path, const QString& currentKey, const QString& dataLinkFile,
                                  QString& message);

    // Re-keys the file as Rekey does and makes `dataLinkFile` name it with
    // `newKey`, replacing an older data link file whole: the new file is
    // written aside first, the file re-encrypted, then the new data link
    // file renamed into place and the folder flushed. A failure at any step
    // leaves a file and a data link file that open together: when the rename
    // fails, the file goes back to its old key; only if that fails too is
    // the new key left in the ".new" file, which PrepareRekey then uses.
    enum class RekeyOutcome {
        Done,
        Unchanged,   // the file keeps its old key
        NewKeyAside  // the file has the new key, named only by the ".new" file
    };
    struct RekeyResult {
        RekeyOutcome outcome = RekeyOutcome::Unchanged;
        QString message; // a Chinese sentence for the clerk, empty when done
    };
    static RekeyResult RekeyWithDataLink(const QString& path, const QString& oldKey, const QString& newKey,
                                         const QString& dataLinkFile);

    // The file beside a data link file that a re-key writes first.
    static QString AsideFile(const QString& dataLinkFile);

    // Writes a new data link file, readable and writable by its owner only
    // (it holds the key), and flushes it to disk. Refuses an existing file.
    static bool WriteDataLinkFile(const QString& path, const QString& text, QString* error);

    // The data link file text naming the file and its key, ready to be
    // written beside the program or into the configuration folder.
    static QString DataLinkText(const QString& path, const QString& key);
};
