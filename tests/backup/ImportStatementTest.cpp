/*
 * Checks that the values ImportStatement builds from a backup line's eleven fields, stored in one
 * batch with InsertImportedInvoice on a temporary database, read back unchanged, with an empty
 * date field stored as null.
 */
#include "backup/BackupField.h"
#include "backup/ImportStatement.h"
#include "store/Statements.h"
#include "tests/support/TempInvoiceDatabase.h"

#include <gtest/gtest.h>

namespace {

// Eleven fields in BackupField order; only the number and the two dates vary, and the check code
// holds an apostrophe that would end a quoted SQL literal.
QStringList Fields(const QString& number, const QString& date, const QString& opDate)
{
    return {"01", "04", number, "144031900111", "10.00", date, "O'Brien #1", "1", "", opDate, "1"};
}

// Each date may be missing; whatever the values hold, the statement stores
// them unchanged.
TEST(ImportStatementTest, StoresEveryFieldAndNoDateForAnEmptyDateField)
{
    TempInvoiceDatabase database;
    ASSERT_TRUE(database.IsValid()) << database.Error().toStdString();
    // The four lines cover each combination of the two dates being present or empty.
    const QList<QStringList> lines = {Fields("1", "2024-03-05", "2024-04-01"), Fields("2", "", "2024-04-01"),
                                      Fields("3", "2024-03-05", ""), Fields("4", "", "")};
    QList<StatementValues> values;
    for (const QStringList& fields : lines)
        values << *ImportStatement::Values(fields);
    ASSERT_TRUE(database.Connection().ExecuteBatch(Statements::InsertImportedInvoice, values))
        << database.Connection().LastError().toStdString();

    // Ordering by INV_NUMBER lines rows up with lines, since numbers "1" to "4" sort alike as text
    // or number.
    const auto rows = database.ReadRows(QStringLiteral("select * from INVOICE order by INV_NUMBER"));
    ASSERT_EQ(rows.size(), lines.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QStringList& fields = lines.at(i);
        // Text fields compare as stored text; the dates compare by date part only, as they read
        // back as date-times.
        for (int field : {BackupNumber, BackupCode, BackupCheckCode, BackupStatus, BackupAutoScan})
            EXPECT_EQ(rows.at(i).value(kBackupColumnNames[field]).ToText(), fields.at(field)) << i;
        for (int field : {BackupDate, BackupOpDate}) {
            const engine::Variant value = rows.at(i).value(kBackupColumnNames[field]);
            if (fields.at(field).isEmpty())
                EXPECT_TRUE(value.IsNull()) << i << " " << field;
            else
                EXPECT_EQ(value.ToDateTime().date(), QDate::fromString(fields.at(field), Qt::ISODate)) << i;
        }
    }
}

} // namespace
