/*
 * Reads invoice counts from the database through one helper that opens a statement, takes
 * INV_COUNT from the first row and closes the record set.
 */
#include "registration/DailyCount.h"

#include "store/CAdoConnection.h"
#include "store/StatementValue.h"
#include "store/Statements.h"
#include "store/engine/EngineError.h"

namespace {

DailyCount::Result Count(CAdoConnection& connection, const QString& statement, const StatementValues& values)
{
    DailyCount::Result result;
    // Count stays -1 on any failure; an empty result also leaves it -1, but with no error.
    if (!connection.OpenRecordset(statement, values)) {
        result.error = connection.LastError();
        return result;
    }
    const auto recordset = connection.GetRecordset();
    try {
        if (recordset && !recordset->IsEOF())
            result.count = static_cast<int>(recordset->Collect(QStringLiteral("INV_COUNT")).ToInteger());
    } catch (const engine::EngineError& error) {
        result.error = error.Description();
    }
    // Closed outside the try, so a failed read still closes it.
    if (recordset)
        recordset->Close();
    return result;
}

} // namespace

DailyCount::Result DailyCount::RegisteredOn(CAdoConnection& connection, const QDate& day)
{
    return Count(connection, Statements::CountRegisteredOn, {StatementValue::Day(day)});
}

DailyCount::Result DailyCount::AllStored(CAdoConnection& connection)
{
    return Count(connection, Statements::CountStored, {});
}
