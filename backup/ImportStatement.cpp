/*
 * Turns the fields of one backup line into an insert's bound values and picks the statement that
 * matches them. Values keeps every field as text except the two date fields, which become dates or
 * null; a non-empty remark is appended as one value past BackupFieldCount, and For reads that
 * extra length to choose the statement with a remark.
 */
#include "backup/ImportStatement.h"

#include "backup/BackupField.h"
#include "store/StatementValue.h"
#include "store/Statements.h"

std::optional<StatementValues> ImportStatement::Values(const QStringList& fields, const QString& remark,
                                                       QString* problem)
{
    StatementValues values;
    values.reserve(BackupFieldCount + 1);
    for (int field = 0; field < BackupFieldCount; ++field) {
        // A field past the end of `fields` reads as empty, so a missing date field is stored as
        // null.
        const QString text = fields.value(field);
        if (field != BackupDate && field != BackupOpDate) {
            values.append(StatementValue::Text(text));
        } else if (text.isEmpty()) {
            values.emplaceBack(); // null, made in place: GCC 12 at -O3 warns of a moved empty variant
        } else if (const std::optional<engine::Variant> date = StatementValue::Date(text)) {
            values.append(*date);
        } else {
            if (problem)
                *problem = StatementValue::NotADate(text);
            return std::nullopt;
        }
    }
    if (!remark.isEmpty())
        values.append(StatementValue::Text(remark));
    return values;
}

const QString& ImportStatement::For(const StatementValues& values)
{
    // Only a remark makes the list longer than BackupFieldCount.
    return values.size() > BackupFieldCount ? Statements::InsertImportedInvoiceWithRemark
                                            : Statements::InsertImportedInvoice;
}
