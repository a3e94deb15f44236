#include "einvoice/InvoiceFileBatch.h"

#include "einvoice/InvoiceFileList.h"
#include "einvoice/InvoiceFileReading.h"
#include "registration/InvoiceRegistrar.h"

#include <QHash>

InvoiceFileBatch::InvoiceFileBatch(CAdoConnection& connection)
    : m_connection(connection)
{
}

InvoiceFileBatch::Result InvoiceFileBatch::Run(const QStringList& paths, const QString& remark,
                                               const std::atomic<bool>* stop, const Progress& progress)
{
    const InvoiceFileList list(paths);
    const QStringList& files = list.Files();
    Result result;
    result.truncated = list.Truncated();
    result.unreadableFolders = list.UnreadableFolders();

    InvoiceRegistrar registrar(m_connection);
    InvoiceFileReading reading(files, m_limits, m_processes, progress);
    // What became of every invoice this batch has met, by code and number.
    QHash<QString, InvoiceOutcome> seen;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const std::optional<EInvoiceReadResult> next = reading.Next(stop);
        if (!next) {
            result.stopped = true;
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
            file.kind = FileResult::Kind::Invoices;
            for (InvoiceRecord invoice : read.Invoices()) {
                invoice.Backup = remark;
                InvoiceOutcome outcome;
                const QString key = invoice.Code + QLatin1Char(',') + invoice.Number;
                if (seen.contains(key)) {
                    // Stored by this batch: a repeat. Stored before it: the
                    // clerk is told the day for this file too.
                    const InvoiceOutcome first = seen.value(key);
                    outcome.kind = first.kind == InvoiceOutcome::Kind::Stored ? InvoiceOutcome::Kind::RepeatInBatch
                                                                              : InvoiceOutcome::Kind::AlreadyStored;
                    outcome.opDate = first.opDate;
                } else {
                    const RegistrationResult registered = registrar.Register(invoice, 1, Journal::Kind::FileRegistered);
                    outcome.opDate = registered.opDate;
                    outcome.error = registered.error;
                    switch (registered.outcome) {
                    case RegistrationResult::Outcome::Stored:
                    case RegistrationResult::Outcome::StoredAgain:
                        outcome.kind = InvoiceOutcome::Kind::Stored;
                        break;
                    case RegistrationResult::Outcome::AlreadyStored:
                        outcome.kind = InvoiceOutcome::Kind::AlreadyStored;
                        break;
                    case RegistrationResult::Outcome::Failed:
                        outcome.kind = InvoiceOutcome::Kind::Failed;
                        break;
                    }
                    // Not stored: a later file with the same invoice may try again.
                    if (outcome.kind != InvoiceOutcome::Kind::Failed)
                        seen.insert(key, outcome);
                }
                outcome.invoice = invoice;
                file.invoices.append(outcome);
            }
            break;
        }
        result.files.append(file);
    }
    return result;
}
