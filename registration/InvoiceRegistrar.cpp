/*
 * Registers an invoice record once, inside a journalled transaction: Register and Insert check the
 * record and open a transaction through Store, and StoreWithin does the look-up, the insert or the
 * re-registration of a voided row, and the journal entry. RegisterWithin runs the same steps
 * inside a transaction the caller owns and reports the row as it stands afterwards. The desk
 * identity is read from the connection once and reused. Results carry who registered the invoice
 * and when, taken from the stored row or, for a new row, from the journal's time and this desk.
 */
#include "registration/InvoiceRegistrar.h"

#include "registration/InvoiceRules.h"
#include "store/CAdoConnection.h"
#include "store/InvoiceLookup.h"
#include "store/InvoiceRowState.h"
#include "store/JournalledTransaction.h"
#include "store/StatementValue.h"
#include "store/Statements.h"
#include "store/engine/EngineError.h"
#include "store/engine/Recordset.h"
#include "text/Clock.h"
#include "text/DateText.h"

#include <QDate>

#include <utility>

namespace {

// A date of one blank stands for an invoice without a date.
const QString kNoInvoiceDate = QStringLiteral(" ");
constexpr int kEarliestStoredYear = 100;

// "yyyy-MM-dd HH:mm" of a stored time; the day alone when there is none.
QString MinuteOf(const QString& time, const QString& day)
{
    // A stored time keeps its first 16 characters, the date and the minute; an invoice without one
    // shows its registration day instead.
    return time.isEmpty() ? day : time.left(16);
}

// Who registered and when, as the row says.
void TakeRegistration(const InvoiceRowState& row, RegistrationResult& result)
{
    // Only the first ten characters, the day, are kept of the stored registration date.
    result.opDate = row.Get(InvoiceRowState::OpDate).left(10);
    result.registeredAt = MinuteOf(row.Get(InvoiceRowState::OpTime), result.opDate);
    // Built from the row's user and desk, with the third member left empty.
    DeskIdentity who{row.Get(InvoiceRowState::OpUser), row.Get(InvoiceRowState::OpDesk), {}};
    result.registeredBy = who.Who();
}

RegistrationResult Failure(const QString& error)
{
    RegistrationResult result;
    result.outcome = RegistrationResult::Outcome::Failed;
    result.error = error;
    return result;
}

} // namespace

InvoiceRegistrar::InvoiceRegistrar(CAdoConnection& connection)
    : m_connection(connection)
{
}

const DeskIdentity& InvoiceRegistrar::Identity()
{
    // Read on first use and kept for the registrar's lifetime, so later transactions reuse the
    // same identity.
    if (!m_identity)
        m_identity = DeskIdentity::Current(m_connection);
    return *m_identity;
}

RegistrationResult InvoiceRegistrar::Register(const InvoiceRecord& invoice, int autoScan, Journal::Kind kind)
{
    // A refused record never reaches the database.
    if (std::optional<RegistrationResult> refused = Refused(invoice))
        return *refused;
    RegistrationResult result = Store(invoice, autoScan, kind, false);
    // An empty date and error mark the unique-key refusal, where StoreWithin returned without
    // reading the row; a look-up that is not Found leaves the dates empty.
    if (result.outcome == RegistrationResult::Outcome::AlreadyStored && result.opDate.isEmpty()
        && result.error.isEmpty()) {
        // A program without the journal stored it between our look-up and
        // the insert: a duplicate all the same, registered on its date.
        const InvoiceLookup::Result found = InvoiceLookup::Find(m_connection, invoice.Code, invoice.Number);
        if (found.outcome == InvoiceLookup::Outcome::Found) {
            try {
                TakeRegistration(InvoiceRowState::Reader().Read(*found.row), result);
            } catch (const engine::EngineError& error) {
                result.error = error.Description();
            }
        }
    }
    return result;
}

RegistrationResult InvoiceRegistrar::Insert(const InvoiceRecord& invoice, int autoScan)
{
    return Store(invoice, autoScan, Journal::Kind::Registered, true);
}

namespace {

// The invoice's date as the row holds it: null for an invoice without one,
// nothing when the text is no date. Every front end writes the day as
// "yyyy-mm-dd" (InvoiceRecord::Date), and that is the only form taken.
std::optional<engine::Variant> InvoiceDateOf(const InvoiceRecord& r)
{
    // The default Variant is what the row receives for an invoice without a date, distinct from
    // nullopt, which only marks a text that is no date.
    if (r.Date == kNoInvoiceDate)
        return engine::Variant();
    QDate day;
    // The engine has never taken a year before 100 for a date.
    if (DateText::ReadIsoDate(r.Date, day) != DateText::Reading::Date || day.year() < kEarliestStoredYear)
        return std::nullopt;
    return StatementValue::Day(day);
}

} // namespace

RegistrationResult InvoiceRegistrar::Store(const InvoiceRecord& r, int autoScan, Journal::Kind kind, bool insertOnly)
{
    // Checked before the transaction, so a bad date never begins one; StoreWithin relies on this
    // check having passed.
    if (!InvoiceDateOf(r))
        return Failure(StatementValue::NotADate(r.Date));
    // The write lock from the start: the look-up, the change and its entry
    // see no other desk's work in between.
    JournalledTransaction transaction(m_connection, Identity());
    if (const std::optional<QString> failure = transaction.Begin())
        return Failure(*failure);
    const RegistrationResult result =
        StoreWithin(r, autoScan, kind, insertOnly, transaction.Journal(), QString(), nullptr);
    // Both outcomes are returned without Commit: a duplicate leaves the row as it was, and a
    // failure's work is not committed.
    if (result.outcome == RegistrationResult::Outcome::Failed
        || result.outcome == RegistrationResult::Outcome::AlreadyStored)
        return result;
    if (const std::optional<QString> failure = transaction.Commit())
        return Failure(*failure);
    return result;
}

RegistrationResult InvoiceRegistrar::RegisterWithin(const InvoiceRecord& invoice, int autoScan, Journal::Kind kind,
                                                    Journal::Appender& journal, const QString& reason,
                                                    std::optional<InvoiceRowState>& stored)
{
    // Cleared first, so on refusal or failure the caller never holds a row from an earlier call.
    stored.reset();
    if (std::optional<RegistrationResult> refused = Refused(invoice))
        return *refused;
    // Unlike Store, a bad date here is also reported as a refusal, so the caller can tell it from
    // an engine failure.
    if (!InvoiceDateOf(invoice)) {
        RegistrationResult result = Failure(StatementValue::NotADate(invoice.Date));
        result.refusal = result.error;
        return result;
    }
    return StoreWithin(invoice, autoScan, kind, false, journal, reason, &stored);
}

RegistrationResult InvoiceRegistrar::StoreWithin(const InvoiceRecord& r, int autoScan, Journal::Kind kind,
                                                 bool insertOnly, Journal::Appender& journal, const QString& reason,
                                                 std::optional<InvoiceRowState>* stored)
{
    // Dereferenced without a check: both callers return earlier when InvoiceDateOf gives nothing.
    const engine::Variant invoiceDate = *InvoiceDateOf(r);
    const DeskIdentity& identity = journal.Identity();
    QString error;

    std::optional<InvoiceRowState> before;
    // insertOnly skips the look-up, so before stays empty and the plain insert runs.
    if (!insertOnly) {
        const InvoiceLookup::Result found = InvoiceLookup::Find(m_connection, r.Code, r.Number);
        if (found.outcome == InvoiceLookup::Outcome::Failed)
            return Failure(found.error);
        if (found.outcome == InvoiceLookup::Outcome::Found) {
            try {
                before = InvoiceRowState::Reader().Read(*found.row);
            } catch (const engine::EngineError& failure) {
                return Failure(failure.Description());
            }
            // A live row is a duplicate: nothing is written or journalled, and `stored` receives
            // the row as found.
            if (!before->IsVoided()) {
                RegistrationResult result;
                result.outcome = RegistrationResult::Outcome::AlreadyStored;
                TakeRegistration(*before, result);
                if (stored)
                    *stored = before;
                return result;
            }
        }
    }

    const engine::Variant today = StatementValue::Day(Clock::Today());
    const StatementValues who = {StatementValue::Text(identity.osUser), StatementValue::Text(identity.desk),
                                 StatementValue::Text(identity.dbUser), StatementValue::Text(journal.Time())};
    // The row as it will stand after the change, written to the journal as the after state and
    // handed back through `stored`.
    InvoiceRowState after;
    after.Set(InvoiceRowState::TopType, r.TopType);
    after.Set(InvoiceRowState::SubType, r.SubType);
    after.Set(InvoiceRowState::Code, r.Code);
    after.Set(InvoiceRowState::Number, r.Number);
    after.Set(InvoiceRowState::Value, r.Value);
    after.Set(InvoiceRowState::Date, invoiceDate);
    after.Set(InvoiceRowState::CheckCode, r.CheckCode);
    after.Set(InvoiceRowState::CheckBit, r.CheckBit);
    after.Set(InvoiceRowState::OpDate, today);
    after.Set(InvoiceRowState::Status, QStringLiteral("1"));
    after.Set(InvoiceRowState::AutoScan, QString::number(autoScan));
    after.Set(InvoiceRowState::Remark, r.Backup);
    after.Set(InvoiceRowState::OpUser, identity.osUser);
    after.Set(InvoiceRowState::OpDesk, identity.desk);
    after.Set(InvoiceRowState::OpDbUser, identity.dbUser);
    after.Set(InvoiceRowState::OpTime, journal.Time());
    after.Set(InvoiceRowState::Voided, QStringLiteral("0"));

    RegistrationResult result;
    // A voided row is registered anew in place; code and number come last among its values, after
    // the four of `who`.
    if (before) {
        StatementValues values = {StatementValue::Text(r.TopType),   StatementValue::Text(r.SubType),
                                  StatementValue::Text(r.Value),     invoiceDate,
                                  StatementValue::Text(r.CheckCode), StatementValue::Text(r.CheckBit),
                                  today,                             StatementValue::Text(QString::number(autoScan)),
                                  StatementValue::Text(r.Backup)};
        values << who << StatementValue::Text(r.Code) << StatementValue::Text(r.Number);
        if (!m_connection.ExecuteInsert(Statements::RegisterVoidedInvoiceAgain, values))
            return Failure(m_connection.LastError());
        result.outcome = RegistrationResult::Outcome::StoredAgain;
        // StoredAgain reports the earlier registration, taken from the row before the change, with
        // when and why it was voided.
        TakeRegistration(*before, result);
        result.voidedAt = before->Get(InvoiceRowState::VoidTime).left(16);
        result.voidReason = before->Get(InvoiceRowState::VoidReason);
    } else {
        StatementValues values = {StatementValue::Text(r.TopType),   StatementValue::Text(r.SubType),
                                  StatementValue::Text(r.Code),      StatementValue::Text(r.Number),
                                  StatementValue::Text(r.Value),     invoiceDate,
                                  StatementValue::Text(r.CheckCode), StatementValue::Text(r.CheckBit),
                                  today,                             StatementValue::Text(QString::number(autoScan)),
                                  StatementValue::Text(r.Backup)};
        values << who;
        bool alreadyStored = false;
        // The third argument tells a unique-key refusal from any other failure.
        if (!m_connection.ExecuteInsert(Statements::InsertRegisteredInvoice, values, alreadyStored)) {
            if (!alreadyStored)
                return Failure(m_connection.LastError());
            // Stored by a program without the journal meanwhile; the caller
            // ends the transaction, which the server no longer runs.
            result.outcome = RegistrationResult::Outcome::AlreadyStored;
            return result;
        }
        result.outcome = RegistrationResult::Outcome::Stored;
    }
    // The journal gets the row's text before (empty for a new row) and after; a failed append
    // fails the whole step.
    if (!journal.Append(kind, r.Code, r.Number, before ? before->Text() : QString(), after.Text(), reason, &error))
        return Failure(error);
    // Only a new row takes today's date, this desk and the journal's minute; StoredAgain keeps
    // what TakeRegistration set.
    if (result.outcome == RegistrationResult::Outcome::Stored) {
        result.opDate = after.Get(InvoiceRowState::OpDate);
        result.registeredAt = journal.Time().left(16);
        result.registeredBy = identity.Who();
    }
    // For Stored and StoredAgain alike, `stored` receives the built state, not a re-read of the
    // row.
    if (stored)
        *stored = after;
    return result;
}

std::optional<RegistrationResult> InvoiceRegistrar::Refused(const InvoiceRecord& invoice)
{
    RegistrationResult result;
    // The refusal fills both refusal and error, so callers that show only error see it.
    result.refusal = RefusalOf(invoice);
    if (result.refusal.isEmpty())
        return std::nullopt;
    result.outcome = RegistrationResult::Outcome::Failed;
    result.error = result.refusal;
    return result;
}

QString InvoiceRegistrar::RefusalOf(const InvoiceRecord& invoice)
{
    // The remark is checked first, then check code and check bit; the first problem found is the
    // one reported, prefixed with the field's name for the two codes.
    if (const QString problem = InvoiceRules::RemarkProblem(invoice.Backup); !problem.isEmpty())
        return QStringLiteral("%1，请改正后重新入库！").arg(problem);
    const std::pair<QString, const QString*> stored[] = {{QStringLiteral("校验码"), &invoice.CheckCode},
                                                         {QStringLiteral("校验位"), &invoice.CheckBit}};
    for (const auto& [name, text] : stored) {
        if (const QString problem = InvoiceRules::StoredFieldProblem(*text); !problem.isEmpty())
            return QStringLiteral("%1%2，请改正后重新入库！").arg(name, problem);
    }
    return QString();
}
