#include "registration/InvoiceRegistrar.h"

#include "registration/InvoiceRules.h"
#include "store/CAdoConnection.h"
#include "store/InvoiceLookup.h"
#include "store/StatementValue.h"
#include "store/Statements.h"
#include "store/engine/EngineError.h"
#include "text/Clock.h"
#include "store/engine/Recordset.h"

#include <QDate>

#include <utility>

namespace {

// A date of one blank stands for an invoice without a date.
const QString kNoInvoiceDate = QStringLiteral(" ");

// The registration day of a found row; empty when it has none.
QString OpDateOf(const engine::Recordset& row)
{
    const engine::Variant stored = row.Collect(QStringLiteral("INV_OPDATE"));
    return stored.IsNull() ? QString() : stored.ToText();
}

// Reads the look-up's answer into `result`: true when the invoice was
// found or the look-up failed, both of which end the registration.
bool TakeLookup(const InvoiceLookup::Result& found, RegistrationResult& result)
{
    switch (found.outcome) {
    case InvoiceLookup::Outcome::NotFound:
        return false;
    case InvoiceLookup::Outcome::Failed:
        result.outcome = RegistrationResult::Outcome::Failed;
        result.error = found.error;
        return true;
    case InvoiceLookup::Outcome::Found:
        break;
    }
    result.outcome = RegistrationResult::Outcome::AlreadyStored;
    try {
        result.opDate = OpDateOf(*found.row);
    } catch (const engine::EngineError& error) {
        // A register without the column: the invoice is stored all the same.
        result.error = error.Description();
    }
    return true;
}

} // namespace

InvoiceRegistrar::InvoiceRegistrar(CAdoConnection& connection)
    : m_connection(connection)
{
}

RegistrationResult InvoiceRegistrar::Register(const InvoiceRecord& invoice, int autoScan)
{
    RegistrationResult result;
    result.refusal = RefusalOf(invoice);
    if (!result.refusal.isEmpty()) {
        result.outcome = RegistrationResult::Outcome::Failed;
        result.error = result.refusal;
        return result;
    }
    // A look-up the database did not answer ends here: an insert now would
    // fail the same way after another full wait.
    if (TakeLookup(InvoiceLookup::Find(m_connection, invoice.Code, invoice.Number), result))
        return result;

    result = Insert(invoice, autoScan);
    if (result.outcome == RegistrationResult::Outcome::AlreadyStored) {
        // Another desk stored it between the look-up and the insert: it is
        // a duplicate all the same, registered on that desk's date.
        RegistrationResult stored;
        if (TakeLookup(InvoiceLookup::Find(m_connection, invoice.Code, invoice.Number), stored)
            && stored.outcome == RegistrationResult::Outcome::AlreadyStored)
            result.opDate = stored.opDate;
    }
    return result;
}

QString InvoiceRegistrar::RefusalOf(const InvoiceRecord& invoice)
{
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

RegistrationResult InvoiceRegistrar::Insert(const InvoiceRecord& r, int autoScan)
{
    RegistrationResult result;
    engine::Variant invoiceDate;
    if (r.Date != kNoInvoiceDate) {
        const std::optional<engine::Variant> date = StatementValue::Date(r.Date);
        if (!date) {
            result.error = StatementValue::NotADate(r.Date);
            return result;
        }
        invoiceDate = *date;
    }
    const StatementValues values = {StatementValue::Text(r.TopType),   StatementValue::Text(r.SubType),
                                    StatementValue::Text(r.Code),      StatementValue::Text(r.Number),
                                    StatementValue::Text(r.Value),     invoiceDate,
                                    StatementValue::Text(r.CheckCode), StatementValue::Text(r.CheckBit),
                                    StatementValue::Day(Clock::Today()),
                                    StatementValue::Text(QString::number(autoScan)),
                                    StatementValue::Text(r.Backup)};
    bool alreadyStored = false;
    if (m_connection.ExecuteInsert(Statements::InsertInvoice, values, alreadyStored)) {
        result.outcome = RegistrationResult::Outcome::Stored;
    } else if (alreadyStored) {
        result.outcome = RegistrationResult::Outcome::AlreadyStored;
    } else {
        result.outcome = RegistrationResult::Outcome::Failed;
        result.error = m_connection.LastError();
    }
    return result;
}
