/*
 * Registers the invoices of one file and keeps the file and its new attachments in one journalled
 * transaction. Register and Attach differ only in attachOnly. Run hashes the file once and calls
 * Attempt at most twice, as Attempt sets again when a key refused a row another desk stored after
 * this desk's look-up. Attempt looks the file up, gathers the contents to keep, registers or
 * checks each invoice through InvoiceRegistrar on the same journal, and stores rows and links and
 * commits only when some invoice was linked.
 */
#include "vault/VaultRegistrar.h"

#include "store/CAdoConnection.h"
#include "store/Journal.h"
#include "store/JournalledTransaction.h"
#include "vault/InvoiceVault.h"

#include <QSet>

#include <utility>

namespace {

VaultRegistrar::Result Failure(const QString& error)
{
    VaultRegistrar::Result result;
    result.kind = VaultRegistrar::Result::Kind::Failed;
    // An empty error becomes a fixed message, so a Failed result always carries text.
    result.error = error.isEmpty() ? QStringLiteral("数据库没有说明原因") : error;
    return result;
}

// A file to keep, with its bytes.
struct Keeping {
    VaultFile file;
    // Points into the caller's file or attachments list, so it is valid only while Attempt runs.
    const QByteArray* content;
};

} // namespace

VaultRegistrar::VaultRegistrar(CAdoConnection& connection)
    : m_connection(connection)
    , m_registrar(connection)
{
}

QString VaultRegistrar::SameFileText(const VaultFile& kept)
{
    // left(16) keeps the yyyy-MM-dd HH:mm part of the time and drops the seconds.
    return QStringLiteral("同一文件已于%1登记（原文件名%2）").arg(kept.time.left(16), kept.name);
}

VaultRegistrar::Result VaultRegistrar::Register(const Input& file, const QList<Input>& attachments,
                                                const QList<InvoiceRecord>& invoices, const QString& sha256)
{
    return Run(file, attachments, invoices, sha256, false);
}

VaultRegistrar::Result VaultRegistrar::Attach(const Input& file, const QList<Input>& attachments,
                                              const QList<InvoiceRecord>& invoices, const QString& sha256)
{
    return Run(file, attachments, invoices, sha256, true);
}

VaultRegistrar::Result VaultRegistrar::Run(const Input& file, const QList<Input>& attachments,
                                           const QList<InvoiceRecord>& invoices, const QString& sha256,
                                           bool attachOnly)
{
    // A non-empty sha256 from the caller is used as given, without checking it against the
    // content.
    const QString sum = sha256.isEmpty() ? InvoiceVault::Sha256Of(file.content) : sha256;
    // Another desk storing the same invoice or file between this one's
    // look-up and its insert is refused by a key; the second try finds
    // what that desk stored.
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool again = false;
        Result result = Attempt(file, sum, attachments, invoices, attachOnly, again);
        if (!again)
            return result;
    }
    // Reached only when both attempts asked for a retry.
    return Failure(QStringLiteral("另一登记台正在登记同一发票或文件，请稍后重试"));
}

VaultRegistrar::Result VaultRegistrar::Attempt(const Input& file, const QString& sha256, const QList<Input>& attachments,
                                               const QList<InvoiceRecord>& invoices, bool attachOnly, bool& again)
{
    again = false;
    // The identity is read once per registrar and reused for every later file.
    if (!m_identity)
        m_identity = DeskIdentity::Current(m_connection);
    InvoiceVault vault(m_connection);

    JournalledTransaction transaction(m_connection, *m_identity);
    if (const std::optional<QString> failure = transaction.Begin())
        return Failure(*failure);
    // Every return before the commit rolls the transaction back; a retry
    // then tries the whole file once more.
    const auto retry = [&again] {
        again = true;
        return Result();
    };
    Journal::Appender& journal = transaction.Journal();
    QString error;

    const InvoiceVault::Found found = vault.Find(sha256);
    if (!found.ok)
        return Failure(found.error);
    // The content is kept already: nothing is registered and the transaction ends without a
    // commit.
    if (found.file) {
        Result result;
        result.kind = Result::Kind::SameFile;
        result.sameFile = *found.file;
        return result;
    }

    // The file, then what it carries that is not kept yet (each content once).
    std::vector<Keeping> keeping;
    const auto describe = [&](const Input& input, const QString& sum, const QString& parent) {
        VaultFile kept;
        kept.sha256 = sum;
        kept.name = input.name;
        kept.type = InvoiceVault::TypeOf(input.name);
        kept.size = input.content.size();
        kept.time = journal.Time();
        kept.osUser = m_identity->osUser;
        kept.desk = m_identity->desk;
        kept.dbUser = m_identity->dbUser;
        kept.parent = parent;
        keeping.push_back({kept, &input.content});
    };
    describe(file, sha256, QString());
    // Starting from the file's sum skips an attachment equal to the file or to an earlier
    // attachment; one already in the vault is skipped too and is not linked to these invoices.
    QSet<QString> sums{sha256};
    for (const Input& attachment : attachments) {
        const QString sum = InvoiceVault::Sha256Of(attachment.content);
        if (sums.contains(sum))
            continue;
        const InvoiceVault::Found carried = vault.Find(sum);
        if (!carried.ok)
            return Failure(carried.error);
        if (carried.file)
            continue;
        sums.insert(sum);
        describe(attachment, sum, sha256);
    }
    QList<std::pair<QString, QString>> named;
    for (const Keeping& kept : keeping)
        named.append({kept.file.sha256, kept.file.name});
    // The reason names only the contents about to be stored, not the skipped ones.
    const QString reason = Journal::FileReason(named);

    Result result;
    result.kind = Result::Kind::Done;
    QList<const InvoiceRecord*> linked;
    for (const InvoiceRecord& invoice : invoices) {
        InvoiceResult outcome;
        std::optional<InvoiceRowState> stored;
        outcome.registration =
            m_registrar.RegisterWithin(invoice, 1, Journal::Kind::FileRegistered, journal, reason, stored);
        switch (outcome.registration.outcome) {
        case RegistrationResult::Outcome::Failed:
            // A refusal concerns this invoice alone; the database failing
            // ends the whole file.
            if (outcome.registration.refusal.isEmpty())
                return Failure(outcome.registration.error);
            break;
        case RegistrationResult::Outcome::AlreadyStored:
            // Already stored but with no row state handed back is treated as another desk getting
            // in between, so the whole file is tried again.
            if (!stored)
                return retry();
            // The stored row's text is passed as both before and after, since attaching a file
            // leaves the invoice itself as it was.
            if (!journal.Append(Journal::Kind::FileAttached, invoice.Code, invoice.Number, stored->Text(),
                                stored->Text(), reason, &error))
                return Failure(error);
            outcome.attached = true;
            linked << &invoice;
            break;
        case RegistrationResult::Outcome::Stored:
        case RegistrationResult::Outcome::StoredAgain:
            // Registered just now: only attaching, nothing of it stays.
            if (attachOnly)
                return Failure(QStringLiteral("发票 %1 不在登记簿中或已作废，原件未保存")
                                   .arg(invoice.Code.isEmpty() ? invoice.Number : invoice.Code + QLatin1Char(' ') + invoice.Number));
            linked << &invoice;
            break;
        }
        result.invoices << outcome;
    }
    // Only a file that registered an invoice is kept.
    if (linked.isEmpty())
        return result;
    for (const Keeping& kept : keeping) {
        bool alreadyKept = false;
        // alreadyKept means another desk stored this content meanwhile; on the next attempt Find
        // reports SameFile for the file or skips the attachment.
        if (!vault.Keep(kept.file, *kept.content, alreadyKept, error))
            return alreadyKept ? retry() : Failure(error);
        // Every kept content is linked to every linked invoice: two contents and three invoices
        // give six VAULT_LINK rows.
        for (const InvoiceRecord* invoice : linked) {
            if (!vault.Link(kept.file.sha256, invoice->Code, invoice->Number, error))
                return Failure(error);
        }
    }
    // A failed commit turns the whole result into Failed, though the per-invoice outcomes were
    // already built.
    if (const std::optional<QString> failure = transaction.Commit())
        return Failure(*failure);
    return result;
}
