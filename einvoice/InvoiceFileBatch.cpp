/*
 * Run lists the files with InvoiceFileList, has InvoiceFileReading decode them in reader
 * processes, and takes each result back in the files' order on the caller's thread. A file in
 * which invoices were found goes to Keep, which reads it once more through ReadForVault, refuses
 * it if its bytes no longer hash to what the reader saw, stamps the batch remark on each invoice
 * and hands file, attachments and invoices to VaultRegistrar in one call. The `seen` table lives
 * for one Run and is shared by every Keep call, so a later file's AlreadyStored can be told apart
 * as a repeat within this batch.
 */
#include "einvoice/InvoiceFileBatch.h"

#include "einvoice/InvoiceFileList.h"
#include "einvoice/InvoiceFileReader.h"
#include "einvoice/InvoiceFileReading.h"
#include "registration/RegistrationMessage.h"
#include "vault/InvoiceVault.h"
#include "vault/VaultRegistrar.h"

#include <QFileInfo>
#include <QHash>

InvoiceFileBatch::InvoiceFileBatch(CAdoConnection& connection)
    : m_connection(connection)
{
}

InvoiceFileBatch::Result InvoiceFileBatch::Run(const QStringList& paths, const QString& remark,
                                               const std::atomic<bool>* stop, const Progress& progress)
{
    // The list may stop short at its file or entry bounds; Truncated and the unreadable folders
    // are passed on so the clerk learns what was left out.
    const InvoiceFileList list(paths);
    const QStringList& files = list.Files();
    Result result;
    result.truncated = list.Truncated();
    result.unreadableFolders = list.UnreadableFolders();

    VaultRegistrar vault(m_connection);
    InvoiceFileReading reading(files, m_limits, m_processes, progress);
    // What became of every invoice this batch has met, by code and number.
    QHash<QString, InvoiceOutcome> seen;
    for (qsizetype i = 0; i < files.size(); ++i) {
        // The loop asks exactly once per file and Next hands out every file before it ends, so an
        // empty answer here can only mean a stop.
        const std::optional<EInvoiceReadResult> next = reading.Next(stop);
        if (!next) {
            result.stopped = true;
            // Counts the file that was not delivered and all after it: with 10 files and a stop at
            // i = 3, filesLeft is 7.
            result.filesLeft = files.size() - i;
            break;
        }
        const EInvoiceReadResult& read = *next;
        FileResult file;
        file.path = files[i];
        switch (read.GetOutcome()) {
        case EInvoiceReadResult::Outcome::Unreadable:
            file.kind = FileResult::Kind::Unreadable;
            file.reason = read.Reason();
            break;
        case EInvoiceReadResult::Outcome::NoInvoice:
            file.kind = FileResult::Kind::NoQrCode;
            break;
        case EInvoiceReadResult::Outcome::Found:
            Keep(files[i], read, remark, vault, seen, file);
            break;
        }
        result.files.append(file);
    }
    return result;
}

InvoiceFileBatch::ForVault InvoiceFileBatch::ReadForVault(const QString& path, const EInvoiceReadResult& read)
{
    ForVault again;
    // Only the file name goes to the vault, not the folder it came from.
    again.file.name = QFileInfo(path).fileName();
    again.problem = InvoiceFileReader::ReadRegularFile(path, again.file.content);
    if (!again.problem.isEmpty())
        return again;
    again.sha256 = InvoiceVault::Sha256Of(again.file.content);
    // The reader process hashed the bytes it decoded; a file edited between that read and this one
    // would otherwise be kept with bytes the invoices were never found in.
    again.changed = again.sha256 != read.ContentSha256();
    for (const EInvoiceReadResult::Attachment& attachment : read.Attachments())
        again.attachments.append({QFileInfo(attachment.name).fileName(), attachment.content});
    return again;
}

void InvoiceFileBatch::Keep(const QString& path, const EInvoiceReadResult& read, const QString& remark,
                            VaultRegistrar& vault, QHash<QString, InvoiceOutcome>& seen, FileResult& file)
{
    const ForVault again = ReadForVault(path, read);
    // A changed file is reported as Unreadable with its own reason, and nothing of it is
    // registered.
    if (!again.problem.isEmpty() || again.changed) {
        file.kind = FileResult::Kind::Unreadable;
        file.reason = again.changed ? QStringLiteral("文件在读取期间被改动，请重新登记") : again.problem;
        return;
    }
    QList<InvoiceRecord> invoices = read.Invoices();
    for (InvoiceRecord& invoice : invoices)
        invoice.Backup = remark;
    // One call per file registers all its invoices and keeps the file together, so none of them is
    // stored without the file.
    const VaultRegistrar::Result kept = vault.Register(again.file, again.attachments, invoices, again.sha256);

    file.kind = kept.kind == VaultRegistrar::Result::Kind::SameFile ? FileResult::Kind::SameFile
                                                                    : FileResult::Kind::Invoices;
    if (kept.kind == VaultRegistrar::Result::Kind::SameFile)
        file.reason = VaultRegistrar::SameFileText(kept.sameFile);
    for (qsizetype n = 0; n < invoices.size(); ++n) {
        const InvoiceRecord& invoice = invoices[n];
        InvoiceOutcome outcome;
        outcome.invoice = invoice;
        // A fully digital e-invoice has an empty code, so its key is "," followed by the number.
        const QString key = invoice.Code + QLatin1Char(',') + invoice.Number;
        switch (kept.kind) {
        case VaultRegistrar::Result::Kind::SameFile:
            outcome.kind = InvoiceOutcome::Kind::AlreadyStored;
            outcome.registered = kept.sameFile.time.left(16);
            break;
        case VaultRegistrar::Result::Kind::Failed:
            outcome.kind = InvoiceOutcome::Kind::Failed;
            outcome.error = kept.error;
            break;
        case VaultRegistrar::Result::Kind::Done: {
            // Indexed by n: the registrar's answers are read in the same order as the invoices
            // passed to Register.
            const RegistrationResult& registered = kept.invoices[n].registration;
            outcome.registered = RegistrationMessage::RegisteredWhen(registered);
            outcome.error = registered.error;
            outcome.attached = kept.invoices[n].attached;
            switch (registered.outcome) {
            case RegistrationResult::Outcome::Stored:
            case RegistrationResult::Outcome::StoredAgain:
                outcome.kind = InvoiceOutcome::Kind::Stored;
                // Only an invoice this batch stored enters `seen`; a later insert under the same
                // key replaces the earlier one.
                seen.insert(key, outcome);
                break;
            case RegistrationResult::Outcome::AlreadyStored: {
                // Stored by an earlier file of this batch: a repeat.
                const auto first = seen.constFind(key);
                // An invoice stored before this batch began has no Stored entry, so it stays
                // AlreadyStored rather than a repeat.
                const bool repeat = first != seen.constEnd() && first->kind == InvoiceOutcome::Kind::Stored;
                outcome.kind = repeat ? InvoiceOutcome::Kind::RepeatInBatch : InvoiceOutcome::Kind::AlreadyStored;
                break;
            }
            case RegistrationResult::Outcome::Failed:
                outcome.kind = InvoiceOutcome::Kind::Failed;
                break;
            }
            break;
        }
        }
        file.invoices.append(outcome);
    }
}
