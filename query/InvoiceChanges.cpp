/*
 * Void, Restore and ChangeRemark all go through Apply. Apply refuses a bad text, begins one
 * journalled transaction, and looks up and reads each invoice's row state. It skips invoices
 * already in the state asked for, runs the statement and appends a journal entry with the before
 * and after texts. Any failure returns through fail before Commit, with changed reset to 0. When
 * nothing changed, the transaction is rolled back instead of committed.
 */
#include "query/InvoiceChanges.h"

#include "registration/InvoiceRules.h"
#include "store/CAdoConnection.h"
#include "store/DeskIdentity.h"
#include "store/InvoiceLookup.h"
#include "store/InvoiceRowState.h"
#include "store/Journal.h"
#include "store/JournalledTransaction.h"
#include "store/StatementValue.h"
#include "store/Statements.h"
#include "store/engine/EngineError.h"

#include <optional>

namespace {

// Names the invoice in messages; one without a code is named by its number alone.
QString InvoiceName(const InvoiceQuery::InvoiceKey& key)
{
    return key.code.isEmpty() ? QStringLiteral("号码 %1").arg(key.number)
                              : QStringLiteral("代码 %1，号码 %2").arg(key.code, key.number);
}

} // namespace

InvoiceChanges::InvoiceChanges(CAdoConnection& connection)
    : m_connection(connection)
{
}

QStringList InvoiceChanges::VoidReasons()
{
    return {QStringLiteral("重复报销"), QStringLiteral("登记错误"), QStringLiteral("发票已红冲"), QStringLiteral("退票"),
            QStringLiteral("其他")};
}

QString InvoiceChanges::RemarkRefusal(const QString& remark)
{
    const QString problem = InvoiceRules::RemarkProblem(remark);
    return problem.isEmpty() ? QString() : QStringLiteral("%1，请改正后重新保存！").arg(problem);
}

QString InvoiceChanges::ReasonRefusal(const QString& reason)
{
    // A reason that is only whitespace is refused.
    if (reason.trimmed().isEmpty())
        return QStringLiteral("请填写原因");
    // The length counts UTF-16 code units: 201 of them are refused.
    if (reason.size() > kMaxReasonLength)
        return QStringLiteral("原因过长：%1 个字符，最多 %2 个").arg(reason.size()).arg(kMaxReasonLength);
    for (const QChar c : reason) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Other_Format
            || category == QChar::Separator_Line || category == QChar::Separator_Paragraph)
            return QStringLiteral("原因中含有控制字符或格式字符（如换行、制表符）");
    }
    return QString();
}

InvoiceChanges::Result InvoiceChanges::Void(const std::vector<InvoiceQuery::InvoiceKey>& invoices,
                                            const QString& reason)
{
    return Apply(Change::Void, invoices, reason);
}

InvoiceChanges::Result InvoiceChanges::Restore(const std::vector<InvoiceQuery::InvoiceKey>& invoices,
                                               const QString& reason)
{
    return Apply(Change::Restore, invoices, reason);
}

InvoiceChanges::Result InvoiceChanges::ChangeRemark(const InvoiceQuery::InvoiceKey& invoice, const QString& remark)
{
    return Apply(Change::Remark, {invoice}, remark);
}

InvoiceChanges::Result InvoiceChanges::Apply(Change change, const std::vector<InvoiceQuery::InvoiceKey>& invoices,
                                             const QString& text)
{
    Result result;
    // Remarks follow the registration rules; void and restore reasons follow ReasonRefusal.
    const QString refusal = change == Change::Remark ? RemarkRefusal(text) : ReasonRefusal(text);
    if (!refusal.isEmpty()) {
        result.error = refusal;
        return result;
    }
    // An empty list is done, with changed 0, and never begins a transaction.
    if (invoices.empty()) {
        result.done = true;
        return result;
    }
    // Read once, so every row and journal entry of the call names the same clerk and desk.
    const DeskIdentity identity = DeskIdentity::Current(m_connection);
    JournalledTransaction transaction(m_connection, identity);
    // Returns a copy of result with changed cleared; notFound, when set before the call, is kept.
    const auto fail = [&result](const QString& error) {
        result.changed = 0;
        result.error = error;
        return result;
    };
    if (const std::optional<QString> failure = transaction.Begin())
        return fail(*failure);
    Journal::Appender& journal = transaction.Journal();
    QString error;
    for (const InvoiceQuery::InvoiceKey& key : invoices) {
        const InvoiceLookup::Result found = InvoiceLookup::Find(m_connection, key.code, key.number);
        if (found.outcome == InvoiceLookup::Outcome::Failed)
            return fail(found.error);
        if (found.outcome == InvoiceLookup::Outcome::NotFound) {
            result.notFound = true;
            return fail(QStringLiteral("登记簿中没有这张发票（%1），未做任何改动").arg(InvoiceName(key)));
        }
        InvoiceRowState before;
        try {
            // The reader reports a failure by throwing EngineError, and that ends the whole call.
            before = InvoiceRowState::Reader().Read(*found.row);
        } catch (const engine::EngineError& failure) {
            return fail(failure.Description());
        }
        InvoiceRowState after = before;
        // The key values go after a statement's own values, in the order its placeholders expect.
        const StatementValues where = {StatementValue::Text(key.code), StatementValue::Text(key.number)};
        Journal::Kind kind = Journal::Kind::Voided;
        // Void and Restore journal the reason; a remark change journals none, since the new remark
        // is already in the after text.
        QString reason = text;
        bool written = false;
        switch (change) {
        case Change::Void:
            // Already voided: neither written nor journalled nor counted.
            if (before.IsVoided())
                continue;
            after.Set(InvoiceRowState::Voided, QStringLiteral("1"));
            // The journal's time is used both for the row and for its entry, so the two agree.
            after.Set(InvoiceRowState::VoidTime, journal.Time());
            after.Set(InvoiceRowState::VoidBy, identity.Who());
            after.Set(InvoiceRowState::VoidReason, text);
            written = m_connection.ExecuteInsert(Statements::VoidInvoice,
                                                 StatementValues{StatementValue::Text(journal.Time()),
                                                                 StatementValue::Text(identity.Who()),
                                                                 StatementValue::Text(text)}
                                                     + where);
            break;
        case Change::Restore:
            if (!before.IsVoided())
                continue;
            kind = Journal::Kind::Restored;
            after.Set(InvoiceRowState::Voided, QStringLiteral("0"));
            for (const auto field : {InvoiceRowState::VoidTime, InvoiceRowState::VoidBy, InvoiceRowState::VoidReason})
                after.Set(field, QString());
            written = m_connection.ExecuteInsert(Statements::RestoreInvoice, where);
            break;
        case Change::Remark:
            // The same remark again changes nothing and is skipped.
            if (before.Get(InvoiceRowState::Remark) == text)
                continue;
            kind = Journal::Kind::RemarkChanged;
            reason.clear();
            after.Set(InvoiceRowState::Remark, text);
            written = m_connection.ExecuteInsert(Statements::ChangeRemark,
                                                 StatementValues{StatementValue::Text(text)} + where);
            break;
        }
        // A failed statement ends the call with the connection's last error.
        if (!written)
            return fail(m_connection.LastError());
        // One entry per changed invoice, holding its state before and after.
        if (!journal.Append(kind, key.code, key.number, before.Text(), after.Text(), reason, &error))
            return fail(error);
        ++result.changed;
    }
    // Nothing changed: nothing to store, and no entry was appended.
    if (result.changed == 0) {
        // Everything was skipped, so there is nothing to commit.
        transaction.Rollback();
        result.done = true;
        return result;
    }
    // A failed commit still reports changed as 0.
    if (const std::optional<QString> failure = transaction.Commit())
        return fail(*failure);
    result.done = true;
    return result;
}
