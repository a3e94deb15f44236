#include "backup/BackupFileName.h"
#include "backup/ImportStatement.h"
#include "store/Statements.h"
#include "backup/InvoiceExporter.h"
#include "backup/InvoiceImporter.h"
#include "tests/backup/BackupTestFiles.h"
#include "tests/support/TempInvoiceDatabase.h"
#include "text/Clock.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include "backup/BackupField.h"

namespace {

// A backup line's values for the import statement with the remark column,
// Null when the line has no remark: one statement for a whole batch.
StatementValues ImportedRow(const QStringList& fields, const QString& remark = QString())
{
    StatementValues values = ImportStatement::Values(fields, remark).value();
    if (values.size() == BackupFieldCount)
        values.append(engine::Variant());
    return values;
}

} // namespace

namespace {

QStringList Invoice(int n)
{
    return {"01", "04", QString::number(10000000 + n), "144031900111", QStringLiteral("%1.50").arg(100 + n),
            "2024-03-05", "12345678901234567890", "1", "", "2024-04-01", "1"};
}

QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

class InvoiceExporterTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_database.IsValid()) << m_database.Error().toStdString(); }

    void StoreInvoices(int count)
    {
        QList<StatementValues> rows;
        for (int n = 1; n <= count; ++n)
            rows << ImportedRow(Invoice(n), QStringLiteral("备注%1").arg(n));
        ASSERT_TRUE(m_database.Connection().ExecuteBatch(Statements::InsertImportedInvoiceWithRemark, rows));
    }

    QString Target() const { return QDir(m_folder.path()).filePath("Backup20240305140709.dat"); }

    TempInvoiceDatabase m_database;
    QTemporaryDir m_folder;
};

TEST_F(InvoiceExporterTest, AnEmptyTableLeavesNoFile)
{
    const auto result = InvoiceExporter::Export(m_database.Connection(), Target(), {});
    EXPECT_EQ(result.outcome, InvoiceExporter::Outcome::Done);
    EXPECT_EQ(result.rowsWritten, 0);
    EXPECT_TRUE(result.path.isEmpty());
    EXPECT_TRUE(Entries(m_folder.path()).isEmpty());
}

// A file-size limit (ulimit -f) below the backup's size: the write fails
// with its reason instead of killing the process, no file is left, and once
// the limit is lifted the export works.
TEST_F(InvoiceExporterTest, AFileSizeLimitEndsTheExportWithItsReasonAndLeavesNoFile)
{
    StoreInvoices(500);
    {
        FileSizeLimit limit(8 * 1024);
        ASSERT_TRUE(limit.IsActive());
        const auto result = InvoiceExporter::Export(m_database.Connection(), Target(), {});
        EXPECT_EQ(result.outcome, InvoiceExporter::Outcome::FileFailed);
        EXPECT_EQ(result.rowsWritten, 0);
        EXPECT_TRUE(result.error.contains(QStringLiteral("File too large"))) << result.error.toStdString();
        EXPECT_TRUE(result.error.contains(Target())) << "named as the clerk knows it";
        EXPECT_TRUE(Entries(m_folder.path()).isEmpty()) << Entries(m_folder.path()).join(' ').toStdString();
    }
    const auto result = InvoiceExporter::Export(m_database.Connection(), Target(), {});
    EXPECT_EQ(result.outcome, InvoiceExporter::Outcome::Done);
    EXPECT_EQ(result.rowsWritten, 500);
    EXPECT_EQ(Entries(m_folder.path()), (QStringList{"Backup20240305140709.dat", "Backup20240305140709.dat.journal"}));
    EXPECT_EQ(m_database.ReadRows("select * from INVOICE").size(), 500);
}

// Two exports within one second: the second gets a name of its own and the
// first file is left as it was.
TEST_F(InvoiceExporterTest, ASecondExportUnderTheSameNameGetsItsOwnFile)
{
    StoreInvoices(2);
    const auto first = InvoiceExporter::Export(m_database.Connection(), Target(), {});
    ASSERT_EQ(first.path, Target());
    const QByteArray firstBytes = ReadBytes(first.path);
    ASSERT_TRUE(m_database.Connection().Execute(Statements::InsertImportedInvoiceWithRemark, ImportedRow(Invoice(3))));
    const auto second = InvoiceExporter::Export(m_database.Connection(), Target(), {});
    EXPECT_EQ(QFileInfo(second.path).fileName(), "Backup20240305140709-2.dat");
    EXPECT_EQ(ReadBytes(first.path), firstBytes);
    EXPECT_EQ(ReadBytes(second.path).count('\n'), 3);
}

// Rows the import would refuse (typed by hand before values were checked)
// are left out and named, and a remark it would refuse is left off its
// invoice: the file always restores whole.
TEST_F(InvoiceExporterTest, RowsTheImportWouldRefuseAreLeftOutSoTheFileRestoresWhole)
{
    QStringList dashedCode = Invoice(2);
    dashedCode[3] = QStringLiteral("4400-123");
    QStringList wordAmount = Invoice(3);
    wordAmount[4] = QStringLiteral("abc");
    const QList<StatementValues> stored = {
        ImportedRow(Invoice(1), QStringLiteral("张三")),
        ImportedRow(dashedCode),
        ImportedRow(wordAmount),
        ImportedRow(Invoice(4), QStringLiteral("a\tb")),
        ImportedRow(Invoice(5), QString(501, QChar(0x4E00))),
    };
    ASSERT_TRUE(m_database.Connection().ExecuteBatch(Statements::InsertImportedInvoiceWithRemark, stored));

    const auto result = InvoiceExporter::Export(m_database.Connection(), Target(), {});
    ASSERT_EQ(result.outcome, InvoiceExporter::Outcome::Done) << result.error.toStdString();
    EXPECT_EQ(result.rowsWritten, 3);
    EXPECT_EQ(result.rowsSkipped, 2);
    EXPECT_EQ(result.skipReasons,
              (QStringList{QStringLiteral("发票代码应为 10 位或 12 位数字"), QStringLiteral("金额不是有效的金额")}));
    EXPECT_EQ(result.remarksLeftOut, 2);
    EXPECT_EQ(result.remarkReasons.size(), 2);

    TempInvoiceDatabase fresh;
    ASSERT_TRUE(fresh.IsValid());
    InvoiceImporter importer(fresh.Connection());
    ASSERT_EQ(importer.ReadFile(result.path, {}), 0) << importer.Problem().toStdString();
    EXPECT_EQ(importer.Store(), InvoiceImporter::kStored);
    const auto rows = fresh.ReadRows("select * from INVOICE order by INV_NUMBER");
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows.at(0).value("INV_BACKUP").ToText(), QStringLiteral("张三"));
    EXPECT_TRUE(rows.at(1).value("INV_BACKUP").IsNull());
    EXPECT_TRUE(rows.at(2).value("INV_BACKUP").IsNull());
}

// A backup made now is named after the program's clock, and "now" decides
// which invoice dates the import would take: one dated the day after
// tomorrow is left out.
TEST_F(InvoiceExporterTest, TheProgramsClockNamesTheBackupAndDatesItsCheck)
{
    QStringList dayAfterTomorrow = Invoice(2);
    dayAfterTomorrow[5] = QStringLiteral("2024-03-06");
    ASSERT_TRUE(m_database.Connection().ExecuteBatch(Statements::InsertImportedInvoiceWithRemark,
                                                     {ImportedRow(Invoice(1)), ImportedRow(dayAfterTomorrow)}));

    const Clock::Fixed clock(QDateTime(QDate(2024, 3, 4), QTime(23, 59, 58)));
    const auto result = InvoiceExporter::Export(m_database.Connection(), BackupFileName::NewPathIn(m_folder.path()), {});
    ASSERT_EQ(result.outcome, InvoiceExporter::Outcome::Done) << result.error.toStdString();
    EXPECT_EQ(Entries(m_folder.path()), (QStringList{"Backup20240304235958.dat", "Backup20240304235958.dat.journal"}));
    EXPECT_EQ(result.rowsWritten, 1);
    EXPECT_EQ(result.rowsSkipped, 1);
}

// The register's values as stored reach the file as the import will read
// them, whichever way a row is written: a midnight time of day dropped, a
// Latin-1 letter as its one byte, a missing value as an empty field, a
// remark met again written again, a refused one left off each time, and a
// voided invoice left out while the bar still reaches 100.
TEST_F(InvoiceExporterTest, StoredValuesAreWrittenAsTheImportReadsThem)
{
    const QString insert = QStringLiteral(
        "INSERT INTO INVOICE(INV_TOPTYPE, INV_SUBTYPE, INV_NUMBER, INV_CODE, INV_VALUE, INV_DATE, INV_CHECKCODE, "
        "INV_STATUS, INV_CHECKBIT, INV_OPDATE, IS_AUTOSCAN, INV_BACKUP) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // A null text is a missing value.
    const auto row = [](const QString& number, const QString& date, const QString& checkBit, const QString& opDate,
                        const QString& remark) {
        const auto text = [](const QString& value) {
            return value.isNull() ? engine::Variant() : engine::Variant::FromText(value);
        };
        return StatementValues{engine::Variant::FromText("01"),  engine::Variant::FromText("04"),
                               engine::Variant::FromText(number), engine::Variant::FromText("144031900111"),
                               engine::Variant::FromText("10.50"), engine::Variant::FromText(date),
                               engine::Variant::FromText("1234"), engine::Variant::FromText("1"),
                               text(checkBit),                     engine::Variant::FromText(opDate),
                               engine::Variant::FromText("1"),     text(remark)};
    };
    const QList<StatementValues> rows = {
        row("00000001", "2024-03-05", "A", "2024-04-01", QStringLiteral("张三")),
        row("00000002", "2024-03-05", "A", "2024-04-01", QStringLiteral("张三")),
        row("00000003", "2024-03-05 00:00:00", QString(), "2024-04-01 09:30:00", QString()),
        row("00000004", "2024-03-05", QStringLiteral("\u00E9"), "2024-04-01", QString()),
        row("00000005", "2024-03-05", "A", "2024-04-01", QStringLiteral("a\tb")),
        row("00000006", "2024-03-05", "A", "2024-04-01", QStringLiteral("a\tb")),
        row("00000007", "2024-03-05", "A", "2024-04-01", QString()),
    };
    ASSERT_TRUE(m_database.Connection().ExecuteBatch(insert, rows));
    ASSERT_TRUE(m_database.Connection().Execute("UPDATE INVOICE SET INV_VOIDED = 1 WHERE INV_NUMBER = '00000007'"));

    QList<int> percents;
    const Clock::Fixed clock(QDateTime(QDate(2024, 6, 30), QTime(12, 0)));
    const auto result = InvoiceExporter::Export(m_database.Connection(), Target(),
                                                [&percents](int percent) { percents << percent; });
    ASSERT_EQ(result.outcome, InvoiceExporter::Outcome::Done) << result.error.toStdString();
    EXPECT_EQ(result.rowsWritten, 6);
    EXPECT_EQ(result.remarksLeftOut, 2);
    ASSERT_FALSE(percents.isEmpty());
    EXPECT_EQ(percents.last(), 100);
    const QByteArray remark = ",u:%E5%BC%A0%E4%B8%89";
    EXPECT_EQ(ReadBytes(result.path),
              "01,04,00000001,144031900111,10.50,2024-03-05,1234,1,A,2024-04-01,1" + remark + "\r\n"
              "01,04,00000002,144031900111,10.50,2024-03-05,1234,1,A,2024-04-01,1" + remark + "\r\n"
              "01,04,00000003,144031900111,10.50,2024-03-05,1234,1,,2024-04-01 09:30:00,1\r\n"
              "01,04,00000004,144031900111,10.50,2024-03-05,1234,1,\xE9,2024-04-01,1\r\n"
              "01,04,00000005,144031900111,10.50,2024-03-05,1234,1,A,2024-04-01,1\r\n"
              "01,04,00000006,144031900111,10.50,2024-03-05,1234,1,A,2024-04-01,1\r\n");
}

} // namespace
