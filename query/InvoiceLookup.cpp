#include "query/InvoiceLookup.h"

#include "query/InvoiceTypeName.h"
#include "store/CAdoConnection.h"
#include "store/Statements.h"
#include "store/engine/EngineError.h"
#include "store/engine/Recordset.h"

namespace {

QString ColumnText(const engine::Recordset& recordset, const QString& column)
{
    const engine::Variant value = recordset.Collect(column);
    return value.IsNull() ? QString() : value.ToText();
}

} // namespace

QueryRow ReadQueryRow(const engine::Recordset& recordset)
{
    static const QString code = QStringLiteral("INV_CODE");
    static const QString number = QStringLiteral("INV_NUMBER");
    static const QString value = QStringLiteral("INV_VALUE");
    static const QString date = QStringLiteral("INV_DATE");
    static const QString opDate = QStringLiteral("INV_OPDATE");
    static const QString backup = QStringLiteral("INV_BACKUP");
    static const QString checkCode = QStringLiteral("INV_CHECKCODE");
    static const QString subType = QStringLiteral("INV_SUBTYPE");
    QueryRow row;
    row.Code = ColumnText(recordset, code);
    row.Number = ColumnText(recordset, number);
    row.Value = ColumnText(recordset, value);
    const engine::Variant invoiceDay = recordset.Collect(date);
    row.Date = invoiceDay.IsNull() ? QString() : invoiceDay.ToText();
    row.InvoiceDay = invoiceDay.ToDateTime().date();
    const engine::Variant registeredDay = recordset.Collect(opDate);
    row.OpDate = registeredDay.IsNull() ? QString() : registeredDay.ToText();
    row.RegisteredDay = registeredDay.ToDateTime().date();
    row.Backup = ColumnText(recordset, backup);
    row.CheckCode = ColumnText(recordset, checkCode);
    row.TypeName = InvoiceTypeName::ForSubType(ColumnText(recordset, subType));
    return row;
}

InvoiceLookup InvoiceLookup::Find(CAdoConnection& connection, const QString& code, const QString& number)
{
    InvoiceLookup result;
    const QString statement = Statements::Format(Statements::SelectInvoiceByNumberAndCode, {number, code});
    if (!connection.OpenRecordset(statement)) {
        result.outcome = Outcome::Failed;
        return result;
    }
    const std::shared_ptr<engine::Recordset> recordset = connection.GetRecordset();
    if (!recordset) {
        result.outcome = Outcome::Failed;
        return result;
    }
    try {
        if (!recordset->IsEOF()) {
            result.outcome = Outcome::Found;
            result.row = ReadQueryRow(*recordset);
        }
        recordset->Close();
    } catch (const engine::EngineError& error) {
        recordset->Close();
        result.outcome = Outcome::Failed;
        result.error = error.Description();
    }
    return result;
}
