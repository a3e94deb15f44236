#pragma once

#include "einvoice/InvoiceReaderProcess.h"
#include "registration/InvoiceRecord.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

class CAdoConnection;

// Registers the invoices of a batch of files (PDF, OFD, XML, pictures),
// each through the registration service as a scanned invoice, with the
// batch's remark. One result per file, in order. An invoice met in an
// earlier file of the batch is not looked up again: a repeat when that file
// stored it, already stored on the same day when it was stored before.
// The files are read and decoded in reader processes, several at once, each
// within a time and memory budget; the invoices are registered in the
// files' order on the caller's connection. Stopping abandons the files being
// read: what was stored stays stored.
class InvoiceFileBatch {
public:
    // What became of one invoice of a file.
    struct InvoiceOutcome {
        enum class Kind {
            Stored,        // registered today
            AlreadyStored, // stored before, on opDate
            RepeatInBatch, // in an earlier file of this batch
            Failed         // the database refused it; error says why
        };
        InvoiceRecord invoice;
        Kind kind = Kind::Failed;
        QString opDate;
        QString error;
    };

    struct FileResult {
        enum class Kind {
            Invoices,   // invoices holds what became of each
            NoQrCode,   // read, but no invoice's QR code or data in it
            Unreadable  // reason says why
        };
        QString path;
        Kind kind = Kind::Unreadable;
        QString reason;
        QList<InvoiceOutcome> invoices;
    };

    struct Result {
        QList<FileResult> files;
        // Files listed but not looked at because the clerk stopped.
        qsizetype filesLeft = 0;
        // The folders held more files than one batch takes.
        bool truncated = false;
        // Folders (named, or met inside one) whose files could not be listed.
        QStringList unreadableFolders;
        bool stopped = false;
    };

    // Called as each file is handed to a reader, with its place (1 to total) and path.
    using Progress = std::function<void(qsizetype index, qsizetype total, const QString& path)>;

    explicit InvoiceFileBatch(CAdoConnection& connection);

    // Budgets other than the defaults (tests), and how many files are read at
    // once (0: one per core).
    void SetReaderLimits(const InvoiceReaderLimits& limits) { m_limits = limits; }
    void SetReaderProcesses(int processes) { m_processes = processes; }

    // `stop` may be set from another thread; it is looked at several times a
    // second, also while a file is being read.
    Result Run(const QStringList& paths, const QString& remark, const std::atomic<bool>* stop,
               const Progress& progress);

private:
    CAdoConnection& m_connection;
    InvoiceReaderLimits m_limits;
    int m_processes = 0;
};
