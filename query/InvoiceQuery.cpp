#include "query/InvoiceQuery.h"

#include "query/InvoiceLookup.h"
#include "store/CAdoConnection.h"
#include "store/Statements.h"
#include "store/engine/EngineError.h"

#include <QVariantList>

#include <string_view>

namespace {

std::u16string_view CodeUnits(const QString& text)
{
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())};
}

// Code unit by code unit: dates written yyyy-mm-dd order by time.
bool OrdinalGreater(const QString& left, const QString& right)
{
    return CodeUnits(left) > CodeUnits(right);
}

} // namespace

InvoiceQuery::InvoiceQuery(CAdoConnection& connection)
    : m_connection(connection)
{
}

InvoiceQuery::Result InvoiceQuery::Find(const QString& from, const QString& to, std::map<int32_t, QueryRow>& rows)
{
    rows.clear();
    Result result;
    if (!from.isEmpty() && !to.isEmpty() && OrdinalGreater(from, to)) {
        result.outcome = Outcome::ReversedRange;
        return result;
    }

    QString statement = Statements::SelectRegisteredInvoices;
    QVariantList dates;
    if (!from.isEmpty()) {
        statement += Statements::AndInvoiceDateFrom;
        dates << from;
    }
    if (!to.isEmpty()) {
        statement += Statements::AndInvoiceDateTo;
        dates << to;
    }
    result.outcome = Outcome::QueryFailed;
    if (!m_connection.OpenRecordset(Statements::Format(statement, dates)))
        return result;
    const std::shared_ptr<engine::Recordset> recordset = m_connection.GetRecordset();
    if (!recordset)
        return result;

    // The connection reports errors of opening only; one raised while the
    // rows are read is returned, and no partial result is kept.
    try {
        if (recordset->IsEOF()) {
            recordset->Close();
            result.outcome = Outcome::NothingFound;
            return result;
        }

        int32_t rowNumber = 0;
        for (; !recordset->IsEOF(); recordset->MoveNext()) {
            rows.emplace_hint(rows.end(), rowNumber, ReadQueryRow(*recordset));
            ++rowNumber;
        }
        recordset->Close();
        result.outcome = Outcome::Found;
        return result;
    } catch (const engine::EngineError& error) {
        recordset->Close();
        rows.clear();
        result.outcome = Outcome::ReadFailed;
        result.error = error.Description();
        return result;
    }
}

bool InvoiceQuery::Delete(const QString& code, const QString& number)
{
    return m_connection.Execute(Statements::Format(Statements::DeleteInvoice, {code, number}));
}
