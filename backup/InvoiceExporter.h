#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class CAdoConnection;

// Writes every stored invoice that is not voided into a new backup file: one
// line per row, in the order the database gives them. Dates are
// written as yyyy-mm-dd; a remark rides in a twelfth field (BackupRemark).
// A row with a value the format cannot carry (a comma, a line break, a
// character above U+00FF), or that the import would refuse (BackupLineCheck:
// a code with letters, an amount that is no number), is skipped and counted
// with its reason: a line that would read back altered, or make the whole
// file useless for a restore, is never written.
//
// The file is whole or absent: it is written under a temporary name and only
// given its backup name once every line is on disk (BackupFilePublisher).
// A failure, or a table with nothing to write, leaves no file at all, and an
// existing file is never written into.
//
// A published file is recorded in the journal (an "exported" entry with the
// file's name and the count), and the journal's head after that entry is
// written beside it as "<file>.journal" (one line "seq hash"), against which
// a later verification can tell a journal rewritten since.
class InvoiceExporter {
public:
    enum class Outcome {
        Done,        // every row was handled (written or skipped)
        QueryFailed, // the query failed (Error says why)
        ReadFailed,  // a row could not be read (Error says why)
        FileFailed   // the file could not be opened or written (Error says why)
    };

    struct Result {
        Outcome outcome = Outcome::Done;
        int32_t rowsWritten = 0;
        int32_t rowsSkipped = 0;
        // Why rows were skipped, each reason once, in the order first met.
        QStringList skipReasons;
        // Invoices written without their remark, which the import would
        // refuse (too long, control characters), and why.
        int32_t remarksLeftOut = 0;
        QStringList remarkReasons;
        QString error;
        // Where the file was published; empty when none was.
        QString path;
        // The backup is whole, but its journal entry or head file could not
        // be written (why, for the clerk); empty when both were.
        QString journalError;
        // The head file written beside the backup; empty when none was.
        QString headPath;
    };

    // Called with the share of rows handled, in whole per cent, when it
    // changes; 100 comes at the last row, before that row's line is written.
    using Progress = std::function<void(int percent)>;

    // `path` is the name wanted; when it is taken the file gets a numbered
    // one (Result::path).
    static Result Export(CAdoConnection& connection, const QString& path, const Progress& progress);
};
