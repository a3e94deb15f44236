/*
 * Runs the register's look-up of one invoice and, when it is found, reads its row into the list's
 * texts; an engine error while reading turns the outcome into Failed with that error's
 * description.
 */
#include "query/QueryLookup.h"

#include "query/QueryRowReader.h"
#include "store/engine/EngineError.h"

QueryLookup QueryLookup::Find(CAdoConnection& connection, const QString& code, const QString& number)
{
    const InvoiceLookup::Result found = InvoiceLookup::Find(connection, code, number);
    QueryLookup result;
    result.outcome = found.outcome;
    result.error = found.error;
    if (found.outcome == Outcome::Found) {
        try {
            result.row = QueryRowReader().Read(*found.row);
        } catch (const engine::EngineError& error) {
            // A column the list shows is missing from the register.
            result.outcome = Outcome::Failed;
            result.error = error.Description();
        }
    }
    return result;
}
