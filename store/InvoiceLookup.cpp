/*
 * Runs the select-by-code-and-number statement on the caller's connection and reduces its answer
 * to found, not found or failed. A found row is copied into a standalone one-row record set before
 * the cursor is closed, so the caller can still read the row after the connection moves on to
 * other statements.
 */
#include "store/InvoiceLookup.h"

#include "store/CAdoConnection.h"
#include "store/StatementValue.h"
#include "store/Statements.h"
#include "store/engine/EngineError.h"
#include "store/engine/Recordset.h"

namespace {

// The current row of `recordset`, copied into a record set of its own.
std::shared_ptr<const engine::Recordset> CopyOfRow(const engine::Recordset& recordset)
{
    // Column names are copied from the source, so readers that look up columns by name, such as
    // InvoiceRowState::Reader, work on the copy.
    engine::StatementResult row;
    row.ReturnsRows = true;
    row.Columns = recordset.FieldNames();
    std::vector<engine::Variant> values;
    values.reserve(static_cast<size_t>(row.Columns.size()));
    for (int column = 0; column < row.Columns.size(); ++column)
        values.push_back(recordset.Collect(column));
    row.Rows.push_back(std::move(values));
    return engine::Recordset::FromResult(std::move(row));
}

} // namespace

InvoiceLookup::Result InvoiceLookup::Find(CAdoConnection& connection, const QString& code, const QString& number)
{
    Result result;
    if (!connection.OpenRecordset(Statements::SelectInvoiceByCodeAndNumber,
                                  {StatementValue::Text(code), StatementValue::Text(number)})) {
        result.error = connection.LastError();
        return result;
    }
    const std::shared_ptr<engine::Recordset> recordset = connection.GetRecordset();
    if (!recordset) {
        result.error = QStringLiteral("数据库没有返回查找的结果。");
        return result;
    }
    try {
        // On a freshly opened record set, EOF means no row matched. An engine error while reading
        // or copying gives Failed and drops any partly built row.
        if (recordset->IsEOF()) {
            result.outcome = Outcome::NotFound;
        } else {
            result.row = CopyOfRow(*recordset);
            result.outcome = Outcome::Found;
        }
    } catch (const engine::EngineError& error) {
        result.outcome = Outcome::Failed;
        result.row.reset();
        result.error = error.Description();
    }
    // Reached on every path after OpenRecordset succeeds, including a failed read, so the cursor
    // never stays open.
    recordset->Close();
    return result;
}
