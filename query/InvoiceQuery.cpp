#include "query/InvoiceQuery.h"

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

QString ColumnText(const engine::Recordset& recordset, const QString& column)
{
    const engine::Variant value = recordset.Collect(column);
    return value.IsNull() ? QString() : value.ToText();
}

} // namespace

const QString InvoiceQuery::kInvoiceTypeName = QStringLiteral("增值税电子普通发票");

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

        const QString code = QStringLiteral("INV_CODE");
        const QString number = QStringLiteral("INV_NUMBER");
        const QString value = QStringLiteral("INV_VALUE");
        const QString date = QStringLiteral("INV_DATE");
        const QString opDate = QStringLiteral("INV_OPDATE");
        const QString backup = QStringLiteral("INV_BACKUP");
        const QString checkCode = QStringLiteral("INV_CHECKCODE");

        int32_t rowNumber = 0;
        for (; !recordset->IsEOF(); recordset->MoveNext()) {
            QueryRow row;
            row.Code = ColumnText(*recordset, code);
            row.Number = ColumnText(*recordset, number);
            row.Value = ColumnText(*recordset, value);
            row.Date = ColumnText(*recordset, date);
            row.OpDate = ColumnText(*recordset, opDate);
            row.Backup = ColumnText(*recordset, backup);
            row.CheckCode = ColumnText(*recordset, checkCode);
            row.TypeName = kInvoiceTypeName;
            rows.emplace_hint(rows.end(), rowNumber, std::move(row));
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
