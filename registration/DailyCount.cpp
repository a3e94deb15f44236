#include "registration/DailyCount.h"

#include "store/CAdoConnection.h"
#include "store/ErrorReporter.h"
#include "store/Statements.h"
#include "store/engine/EngineError.h"

namespace {

const QString kCountRegisteredOn =
    QStringLiteral("Select count(*) as INV_COUNT from INVOICE where INV_OPDATE = #%s#");
const QString kCountAll = QStringLiteral("Select count(*) as INV_COUNT from INVOICE");

int Count(CAdoConnection& connection, const QString& statement)
{
    if (!connection.OpenRecordset(statement))
        return -1;
    int count = -1;
    try {
        const auto recordset = connection.GetRecordset();
        if (recordset && !recordset->IsEOF())
            count = static_cast<int>(recordset->Collect(QStringLiteral("INV_COUNT")).ToInteger());
        if (recordset)
            recordset->Close();
    } catch (const engine::EngineError& error) {
        ReportEngineError(error.Description());
    }
    return count;
}

} // namespace

int DailyCount::RegisteredOn(CAdoConnection& connection, const QDate& day)
{
    return Count(connection,
                 Statements::Format(kCountRegisteredOn, {day.toString(QStringLiteral("yyyy-MM-dd"))}));
}

int DailyCount::AllStored(CAdoConnection& connection)
{
    return Count(connection, kCountAll);
}
