/*
 * Looks up one invoice by number and code, and reads only the first matching row into a QueryRow
 * through a fresh QueryRowReader.
 */
#include "query/InvoiceLookup.h"

#include "query/QueryRowReader.h"
#include "store/CAdoConnection.h"
#include "store/Statements.h"
#include "store/engine/EngineError.h"
#include "store/engine/Recordset.h"

QueryRow ReadQueryRow(const engine::Recordset& recordset)
{
    return QueryRowReader().Read(recordset);
}

InvoiceLookup InvoiceLookup::Find(CAdoConnection& connection, const QString& code, const QString& number)
{
    InvoiceLookup result;
    const QString statement = Statements::Format(Statements::SelectInvoiceByNumberAndCode, {number, code});
    // A statement that cannot be opened, or one that opens with no record set, gives Failed with
    // an empty error; a set with no row keeps the default NotFound.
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
        // The record set is closed on both paths, including after an engine error in the middle of
        // the read.
        recordset->Close();
    } catch (const engine::EngineError& error) {
        recordset->Close();
        result.outcome = Outcome::Failed;
        result.error = error.Description();
    }
    return result;
}
