#pragma once

#include "einvoice/InvoiceReaderProcess.h"
#include "registration/InvoiceRecord.h"
#include "vault/VaultRegistrar.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

class CAdoConnection;

// Registers the invoices of a batch of files (PDF, OFD, XML, pictures),
// each as a scanned invoice with the batch's remark, and keeps each file
// that registers an invoice in the vault (VaultRegistrar), in one
// transaction per file. One result per file, in order. A file whose
// content is kept already is not registered again (SameFile); a new file of
// an invoice stored before (a scan, another file of it, an earlier file of
// this batch: a repeat) is attached to it.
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
            AlreadyStored, // stored before, when `registered` says
            RepeatInBatch, // in an earlier file of this batch
            Failed         // the database refused it; error says why
        };
        InvoiceRecord invoice;
        Kind kind = Kind::Failed;
        // AlreadyStored: when and by whom, as the duplicate message names them.
        QString registered;
        QString error;
        // AlreadyStored or RepeatInBatch: this file was kept under it now.
        bool attached = false;
    };

    struct FileResult {
        enum class Kind {
            Invoices,   // invoices holds what became of each
            NoQrCode,   // read, but no invoice's QR code or data in it
            Unreadable, // reason says why
            SameFile    // its content is kept already: reason says when and
                        // under which name; invoices holds what it holds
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

    // A file read again to be kept, with the files it carries: what is kept
    // must be the very bytes the reader found the invoices in.
    struct ForVault {
        VaultRegistrar::Input file;
        QList<VaultRegistrar::Input> attachments;
        QString sha256;
        QString problem; // it cannot be read; empty when it was
        bool changed = false; // it changed since the reader read it
    };
    static ForVault ReadForVault(const QString& path, const EInvoiceReadResult& read);

    // `stop` may be set from another thread; it is looked at several times a
    // second, also while a file is being read.
    Result Run(const QStringList& paths, const QString& remark, const std::atomic<bool>* stop,
               const Progress& progress);

private:
    // Registers the invoices `read` found in the file at `path` and keeps it.
    static void Keep(const QString& path, const EInvoiceReadResult& read, const QString& remark,
                     VaultRegistrar& vault, QHash<QString, InvoiceOutcome>& seen, FileResult& file);

    CAdoConnection& m_connection;
    InvoiceReaderLimits m_limits;
    int m_processes = 0;
};
