/*
 * Tests the backup import as the program drives it. Each case writes a file into the temporary
 * database's folder. InvoiceImporter::ReadFile then checks every line and returns 0 or an error
 * code, and only after a 0 does Store write the rows, so a refused check leaves the table empty.
 * Helpers build lines of eleven comma-separated fields from a numbered invoice, changing one field
 * where a case needs it. The fixture's Store puts rows in directly through ImportStatement to set
 * up invoices already in the system. Counts, problem texts and the result text from
 * ImportResultText are then compared with what the clerk would be shown.
 */
#include "backup/BackupField.h"
#include "backup/ImportResultText.h"
#include "backup/ImportStatement.h"
#include "store/Statements.h"
#include "backup/InvoiceExporter.h"
#include "backup/InvoiceImporter.h"
#include "store/engine/Connection.h"
#include "tests/backup/BackupTestFiles.h"
#include "tests/support/InsertDroppingTrigger.h"
#include "tests/support/TempInvoiceDatabase.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace {

// Eleven backup fields for invoice n. The number is 10000000 + n and the amount is 100 + n with
// ".50", so n = 3 gives number 10000003 and amount 103.50. Every other field is fixed, so two
// calls with the same n describe the same invoice.
QStringList Invoice(int n)
{
    return {"01", "04", QString::number(10000000 + n), "144031900111", QStringLiteral("%1.50").arg(100 + n),
            "2024-03-05", "12345678901234567890", "1", "", "2024-04-01", "1"};
}

// Joins the fields with commas, converts them to Latin-1 and ends the line with CRLF. Text outside
// Latin-1 cannot pass through toLatin1, so the UTF-8 case below builds its bytes with toUtf8
// instead.
QByteArray Line(const QStringList& fields)
{
    return fields.join(QLatin1Char(',')).toLatin1() + "\r\n";
}

// Lines for invoices from through to, both included; from greater than to gives empty bytes.
QByteArray Lines(int from, int to)
{
    QByteArray bytes;
    for (int n = from; n <= to; ++n)
        bytes += Line(Invoice(n));
    return bytes;
}

// Invoice n with one field replaced; field is an index such as BackupDate and must be below the
// eleven fields.
QStringList With(int n, int field, const QString& value)
{
    QStringList fields = Invoice(n);
    fields[field] = value;
    return fields;
}

class InvoiceImporterTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_database.IsValid()) << m_database.Error().toStdString(); }

    QString File(const QByteArray& bytes)
    {
        // The counter gives each call a new name (import1.dat, import2.dat, …), so a case never
        // reads an earlier case's file; a failed write is reported but the path is still returned.
        const QString path = QDir(m_database.Directory()).filePath(QStringLiteral("import%1.dat").arg(++m_files));
        EXPECT_TRUE(WriteBytes(path, bytes));
        return path;
    }

    // Reads every row to count them, so it reflects what a fresh read of the table sees.
    int Count() { return static_cast<int>(m_database.ReadRows("select * from INVOICE").size()); }

    void Store(const QStringList& fields, const QString& remark = QString())
    {
        // Values is called twice, once for the statement text and once for the bound values;
        // dereferencing assumes the fields pass the import's checks.
        ASSERT_TRUE(m_database.Connection().Execute(ImportStatement::For(*ImportStatement::Values(fields, remark)), *ImportStatement::Values(fields, remark)));
    }

    // Reads and stores as the program does; the code of the first step that
    // does not go on.
    int Import(InvoiceImporter& importer, const QString& path)
    {
        const int code = importer.ReadFile(path, {});
        // Store runs only after ReadFile returned 0, so a non-zero code always comes from the
        // first step that stopped.
        return code != 0 ? code : importer.Store();
    }

    TempInvoiceDatabase m_database;
    int m_files = 0;
};

// Every line is checked before anything is stored; the first bad one is
// named with its field and why, and nothing of the file is stored.
TEST_F(InvoiceImporterTest, TheFirstBadLineIsNamedAndNothingIsStored)
{
    // Puts a NUL byte between "12" and "34" in the check code; the explicit length of 8 keeps the
    // NUL, where a C string would end at it.
    QByteArray nul = Line(With(2, BackupCheckCode, "12"));
    nul.replace("12,1,", QByteArray("12\0" "34,1,", 8));
    QByteArray huge = "01,04,10000003,144031900111," + QByteArray(10 * 1024 * 1024, '9') + ",2024-03-05,1,1,,2024-04-01,1\r\n";
    QByteArray tenFields = Line(Invoice(2));
    // Dropping the final ",1" leaves ten fields.
    tenFields.replace(",1\r\n", "\r\n");
    // Taken from today's real date, so the accepted range named in the problem moves with the day
    // the test runs: tomorrow passes, the day after does not.
    const QString tomorrow = QDate::currentDate().addDays(1).toString(Qt::ISODate);
    const QString tooLate = QDate::currentDate().addDays(2).toString(Qt::ISODate);
    struct Case {
        const char* name;
        QByteArray file;
        int code;
        QString problem;
    };
    const Case cases[] = {
        {"a month 13", Lines(1, 11) + Line(With(12, BackupDate, "2019/13/45")), InvoiceImporter::kBadValue,
         QStringLiteral("第 12 行：开票日期 2019/13/45 无效")},
        {"29 February of a common year", Line(With(1, BackupOpDate, "2023-02-29")) + Lines(2, 2),
         InvoiceImporter::kBadValue, QStringLiteral("第 1 行：登记日期 2023-02-29 无效")},
        {"a NUL byte", Lines(1, 1) + nul, InvoiceImporter::kBadValue,
         QStringLiteral("第 2 行：校验码 12\\x0034 含有控制字符")},
        {"a 10 MB line", Lines(1, 2) + huge + Lines(4, 4), InvoiceImporter::kBadValue,
         QStringLiteral("第 3 行：行的长度超过 16384 个字符")},
        {"a field over 64 characters", Line(With(1, BackupCheckBit, QString(65, 'A'))), InvoiceImporter::kBadValue,
         QStringLiteral("第 1 行：校验位 AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA… 超过 64 个字符")},
        {"a letter in the number", Line(With(1, BackupNumber, "1000000O")), InvoiceImporter::kBadValue,
         QStringLiteral("第 1 行：发票号码 1000000O 应为 8 位或 20 位数字")},
        {"a code of 11 digits", Line(With(1, BackupCode, "14403190011")), InvoiceImporter::kBadValue,
         QStringLiteral("第 1 行：发票代码 14403190011 应为 10 位或 12 位数字")},
        {"an invoice date after tomorrow", Line(With(1, BackupDate, tooLate)), InvoiceImporter::kBadValue,
         QStringLiteral("第 1 行：开票日期 %1 不在 1994-01-01 到 %2 之间").arg(tooLate, tomorrow)},
        {"three decimals", Line(With(1, BackupValue, "1.005")), InvoiceImporter::kBadValue,
         QStringLiteral("第 1 行：金额 1.005 不是有效的金额")},
        {"no code for an 8-digit number", Line(With(1, BackupCode, "")), InvoiceImporter::kBadValue,
         QStringLiteral("第 1 行：发票代码为空")},
        {"an amount that is no number", Line(With(1, BackupValue, "O'Neil');--")), InvoiceImporter::kBadValue,
         QStringLiteral("第 1 行：金额 O'Neil');-- 不是有效的金额")},
        {"a scan mark of 2", Line(With(1, BackupAutoScan, "2")), InvoiceImporter::kBadValue,
         QStringLiteral("第 1 行：扫描标记 2 应为 0 或 1")},
        {"a broken remark", Line(Invoice(1)).replace("\r\n", ",u:%E4%B8\r\n"), InvoiceImporter::kBadValue,
         QStringLiteral("第 1 行：备注不是有效的 UTF-8 文字")},
        {"a registration date in the year 99", Line(With(1, BackupOpDate, "0099-01-01")), InvoiceImporter::kBadValue,
         QStringLiteral("第 1 行：登记日期 0099-01-01 早于 1994-01-01")},
        {"Chinese in a file saved as UTF-8",
         "\xEF\xBB\xBF" + Lines(1, 1) + QStringLiteral("01,04,10000002,144031900111,1.00,2024-03-05,中文,1,,2024-04-01,1\r\n").toUtf8(),
         InvoiceImporter::kBadValue, QStringLiteral("第 2 行：校验码 中文 含有汉字等无法写入备份文件的字符")},
        {"ten fields", Lines(1, 1) + tenFields, InvoiceImporter::kFormatError,
         QStringLiteral("第 2 行：只有 10 个字段，应有 11 个")},
        {"an empty last line", Lines(1, 3) + "\r\n", InvoiceImporter::kFormatError, QStringLiteral("第 4 行：空行")},
    };
    // A fresh importer for each case, over the same database; Count staying 0 after every case
    // shows no case stored anything.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InvoiceImporter importer(m_database.Connection());
        EXPECT_EQ(Import(importer, File(c.file)), c.code);
        EXPECT_EQ(importer.Problem(), c.problem);
        // The problem must form the end of the text the clerk is shown.
        EXPECT_TRUE(ImportResultText::For(c.code, 0, 0, 0, importer.Problem()).endsWith(c.problem));
        EXPECT_EQ(Count(), 0);
    }
    // The database logged nothing, so every refusal came from the importer's own checks and not
    // from a failed statement.
    EXPECT_TRUE(m_database.Messages().isEmpty()) << m_database.Messages().join('\n').toStdString();
}

// A backup opened and saved again in an editor that adds a byte order mark
// is still the same backup.
TEST_F(InvoiceImporterTest, AByteOrderMarkAtTheStartIsSkipped)
{
    InvoiceImporter importer(m_database.Connection());
    EXPECT_EQ(Import(importer, File("\xEF\xBB\xBF" + Lines(1, 3))), InvoiceImporter::kStored) << importer.Problem().toStdString();
    EXPECT_EQ(importer.NewInvoices(), 3);
    // Each row's first field reads "01", so the byte order mark was not kept as part of the first
    // line.
    const auto rows = m_database.ReadRows("select INV_TOPTYPE from INVOICE");
    ASSERT_EQ(rows.size(), 3);
    for (const auto& row : rows)
        EXPECT_EQ(row.value("INV_TOPTYPE").ToText(), "01");
}

// A huge file is refused before it is read: time and memory stay bounded.
TEST_F(InvoiceImporterTest, AFileLargerThanAnyRegisterIsRefusedUnread)
{
    const QString path = File(Lines(1, 1));
    // Grows the file to one byte over the limit; LinesRead staying 0 shows the refusal came from
    // the size alone.
    ASSERT_TRUE(QFile::resize(path, InvoiceImporter::kMaxFileSize + 1));
    InvoiceImporter importer(m_database.Connection());
    EXPECT_EQ(importer.ReadFile(path, {}), InvoiceImporter::kBadValue);
    EXPECT_EQ(importer.Problem(), QStringLiteral("文件有 257 MB，超过 256 MB，不是发票的备份文件"));
    EXPECT_EQ(importer.LinesRead(), 0);
}

TEST_F(InvoiceImporterTest, ValuesTheWindowsProgramWroteStillPass)
{
    // Older forms that must still pass: slash and month-first dates, a registration time with
    // AM/PM, non-ASCII Latin-1 bytes in a check code, a negative amount without decimals, and a
    // third line whose empty type and code go with a 20-digit number.
    const QByteArray file = "01,04,10000001,144031900111,10.00,2019/1/2,\xE9t\xE9,1,,2019/1/3 14:05,1\r\n"
                            "01,04,10000002,144031900111,-20,1/2/2019,12'34 #5%s,1,7,1/3/2019 2:05:09 PM,0\r\n"
                            ",,23442000000014209621,,30.00,,,1,,2019-01-03,1\r\n";
    InvoiceImporter importer(m_database.Connection());
    EXPECT_EQ(Import(importer, File(file)), InvoiceImporter::kStored) << importer.Problem().toStdString();
    EXPECT_EQ(Count(), 3);
}

// Repeats within the file are told as repeats, not as invoices already in
// the system.
TEST_F(InvoiceImporterTest, RepeatsWithinTheFileAreToldApartFromStoredInvoices)
{
    Store(Invoice(1));
    InvoiceImporter importer(m_database.Connection());
    EXPECT_EQ(Import(importer, File(Lines(1, 3) + Lines(2, 3) + Lines(3, 3))), InvoiceImporter::kStored);
    EXPECT_EQ(importer.NewInvoices(), 2);
    EXPECT_EQ(importer.Duplicates(), 1);
    EXPECT_EQ(importer.Repeats(), 3);
    EXPECT_EQ(Count(), 3);
    EXPECT_EQ(ImportResultText::For(InvoiceImporter::kStored, 2, 1, 3),
              QStringLiteral("成功导入2条数据,有1条数据在系统中已经存在！文件中有3行与前面的行是同一张发票，只导入一次。"));
}

TEST_F(InvoiceImporterTest, ChineseRemarksSurviveAnExportAndAnImport)
{
    Store(Invoice(1), QStringLiteral("张三 午餐,含税 100%"));
    Store(Invoice(2));
    Store(Invoice(3), QStringLiteral("李四"));
    const QString path = QDir(m_database.Directory()).filePath("Backup20240305140709.dat");
    const InvoiceExporter::Result exported = InvoiceExporter::Export(m_database.Connection(), path, {});
    ASSERT_EQ(exported.outcome, InvoiceExporter::Outcome::Done) << exported.error.toStdString();
    ASSERT_EQ(exported.rowsWritten, 3);
    // Three CRLF-ended lines split on '\n' give four pieces, the last one empty.
    const QList<QByteArray> lines = ReadBytes(path).split('\n');
    ASSERT_EQ(lines.size(), 4);
    // The split piece keeps its "\r", so only the "\n" is dropped from the expected line.
    EXPECT_EQ(lines.at(1), Line(Invoice(2)).chopped(1)) << "no remark: the eleven fields alone";

    TempInvoiceDatabase fresh;
    ASSERT_TRUE(fresh.IsValid());
    InvoiceImporter importer(fresh.Connection());
    ASSERT_EQ(Import(importer, path), InvoiceImporter::kStored) << importer.Problem().toStdString();
    const auto rows = fresh.ReadRows("select * from INVOICE order by INV_NUMBER");
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows.at(0).value("INV_BACKUP").ToText(), QStringLiteral("张三 午餐,含税 100%"));
    EXPECT_TRUE(rows.at(1).value("INV_BACKUP").IsNull());
    EXPECT_EQ(rows.at(2).value("INV_BACKUP").ToText(), QStringLiteral("李四"));
}

// Another program holds the file's write lock for the whole import: the
// import waits once, stores nothing and says so once; a line-by-line import
// would have waited and complained once per line.
TEST_F(InvoiceImporterTest, ALockHeldElsewhereCostsOneWaitAndOneMessage)
{
    engine::Connection other;
    other.Open(m_database.ConnectionString());
    // A second connection takes an exclusive transaction before anything is read, so Store meets
    // the lock for every row.
    other.Run("BEGIN EXCLUSIVE");
    const QString path = File(Lines(1, 200));

    InvoiceImporter importer(m_database.Connection());
    // ReadFile returns 0 while the lock is held; only Store meets it.
    ASSERT_EQ(importer.ReadFile(path, {}), 0);
    QElapsedTimer clock;
    clock.start();
    const int code = importer.Store();
    const qint64 waited = clock.elapsed();
    // The wait is recorded and printed, not checked against any bound.
    RecordProperty("held_lock_wait_ms", static_cast<int>(waited));
    std::printf("import against a held lock: 200 lines, one wait of %lld ms\n", static_cast<long long>(waited));

    EXPECT_EQ(code, InvoiceImporter::kBusy);
    EXPECT_TRUE(m_database.Messages().isEmpty()) << "the import tells it in its own words, once";
    EXPECT_TRUE(ImportResultText::For(code, 0, 0).contains(QStringLiteral("另一个程序正在使用发票库")));
    // ROLLBACK lets go of the lock before Count reads the table.
    other.Run("ROLLBACK");
    EXPECT_EQ(Count(), 0);

    // Once the other program lets go, the same file imports.
    InvoiceImporter again(m_database.Connection());
    EXPECT_EQ(Import(again, path), InvoiceImporter::kStored);
    EXPECT_EQ(Count(), 200);
}

// A trigger that drops one row without an error: the import must not count
// it as stored, and stores nothing of the file.
TEST_F(InvoiceImporterTest, ARowTheDatabaseDropsSilentlyStoresNothingOfTheFile)
{
    const QString path = File(Lines(1, 3));
    // Runs against both providers, each with a database of its own and a trigger that drops
    // inserts of number 10000002 without an error.
    for (const engine::ProviderKind kind : {engine::ProviderKind::SqlCipher, engine::ProviderKind::PostgreSql}) {
        TempInvoiceDatabase database(kind);
        ASSERT_TRUE(database.IsValid()) << database.Error().toStdString();
        QString error;
        ASSERT_TRUE(DropInsertsOfNumber(database, QStringLiteral("10000002"), error)) << error.toStdString();
        InvoiceImporter importer(database.Connection());
        const int code = importer.ReadFile(path, {});
        // Store must notice that fewer rows were stored than lines were read, fail with
        // kStoreFailed and keep the other two out as well.
        EXPECT_EQ(code != 0 ? code : importer.Store(), InvoiceImporter::kStoreFailed);
        EXPECT_EQ(database.ReadRows("select * from INVOICE").size(), 0);
        EXPECT_FALSE(importer.Error().isEmpty()) << "the database's own error";
    }
}

// A statement the database refuses part-way undoes the whole import.
TEST_F(InvoiceImporterTest, ARefusalPartWayStoresNothingOfTheFile)
{
    // Only the third line has a remark, and the register has lost that column.
    m_database.Run("DROP TABLE INVOICE");
    // The table is recreated without INV_BACKUP, so only the remarked third line's statement is
    // refused.
    m_database.Run("CREATE TABLE INVOICE (INV_TOPTYPE TEXT, INV_SUBTYPE TEXT, INV_CODE TEXT, INV_NUMBER TEXT, "
                   "INV_VALUE TEXT, INV_DATE DATETIME, INV_CHECKCODE TEXT, INV_CHECKBIT TEXT, "
                   "INV_OPDATE DATETIME, INV_STATUS TEXT, IS_AUTOSCAN TEXT)");
    const QByteArray remarked = Line(Invoice(3)).replace("\r\n", ",u:a\r\n");
    InvoiceImporter importer(m_database.Connection());
    EXPECT_EQ(Import(importer, File(Lines(1, 2) + remarked + Lines(4, 5))), InvoiceImporter::kStoreFailed);
    EXPECT_EQ(Count(), 0);
    EXPECT_FALSE(importer.Error().isEmpty()) << "the database's own error";
}

} // namespace
