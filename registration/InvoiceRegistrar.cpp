#include "registration/InvoiceRegistrar.h"

#include "registration/InvoiceRules.h"
#include "store/CAdoConnection.h"
#include "store/ErrorReporter.h"
#include "store/Statements.h"
#include "store/engine/EngineError.h"
#include "text/Clock.h"

#include <QDate>

#include <utility>

namespace {

// A date of one blank stands for an invoice without a date.
const QString kNoInvoiceDate = QStringLiteral(" ");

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
    bool lookedUp = false;
    if (FindStored(invoice.Code, invoice.Number, result.opDate, &lookedUp)) {
        result.outcome = RegistrationResult::Outcome::AlreadyStored;
        return result;
    }
    if (!lookedUp) {
        // The database did not answer the lookup (its error has been
        // reported): an insert now would fail the same way after another
        // full wait and a second message.
        result.outcome = RegistrationResult::Outcome::Failed;
        result.error = m_connection.LastError();
        return result;
    }

    bool alreadyStored = false;
    if (Insert(invoice, autoScan, &alreadyStored)) {
        result.outcome = RegistrationResult::Outcome::Stored;
    } else if (alreadyStored) {
        // Another desk stored it between the lookup and the insert: it is a
        // duplicate all the same, registered on that desk's date.
        result.outcome = RegistrationResult::Outcome::AlreadyStored;
        result.opDate.clear();
        FindStored(invoice.Code, invoice.Number, result.opDate);
    } else {
        result.outcome = RegistrationResult::Outcome::Failed;
        result.error = m_connection.LastError();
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

bool InvoiceRegistrar::FindStored(const QString& code, const QString& number, QString& opDate, bool* lookedUp)
{
    const QString lookup = Statements::Format(Statements::SelectInvoiceByNumberAndCode, {number, code});
    const bool answered = m_connection.OpenRecordset(lookup);
    if (lookedUp != nullptr)
        *lookedUp = answered;
    if (!answered)
        return false;
    bool found = false;
    try {
        const auto recordset = m_connection.GetRecordset();
        if (recordset && !recordset->IsEOF()) {
            found = true;
            const engine::Variant stored = recordset->Collect(QStringLiteral("INV_OPDATE"));
            if (!stored.IsNull())
                opDate = stored.ToText();
        }
        if (recordset)
            recordset->Close();
    } catch (const engine::EngineError& error) {
        // Reading the found row failed: reported like any engine error; the
        // insert still refuses a stored invoice through the unique key.
        ReportEngineError(error.Description());
    }
    return found;
}

bool InvoiceRegistrar::Insert(const InvoiceRecord& r, int autoScan, bool* alreadyStored)
{
    const QString today = Clock::Today().toString(QStringLiteral("yyyy-MM-dd"));
    const QString statement =
        r.Date == kNoInvoiceDate
            ? Statements::Format(Statements::InsertInvoiceWithoutDate,
                                 {r.TopType, r.SubType, r.Code, r.Number, r.Value, r.CheckCode, r.CheckBit,
                                  today, autoScan, r.Backup})
            : Statements::Format(Statements::InsertInvoiceWithDate,
                                 {r.TopType, r.SubType, r.Code, r.Number, r.Value, r.Date, r.CheckCode,
                                  r.CheckBit, today, autoScan, r.Backup});
    if (alreadyStored == nullptr)
        return m_connection.ExecuteInsert(statement);
    return m_connection.ExecuteInsert(statement, *alreadyStored);
}
