/*
 * Imports backup files through the main window's menu and checks the prompt shown, the invoice
 * count and, in places, the stored rows. Files are built from Invoice and Line, or written by hand
 * in the older Windows program's forms, and placed in the scratch folder by WriteImportFile. The
 * tests cover each outcome message, checks of the file before the database is used, repeated
 * invoices, the progress bar, an export imported into a fresh database, and the clerk closing or
 * stopping the dialog during the pause SetImportPause sets.
 */
#include "tests/backup/BackupTestFiles.h"
#include "tests/backup/BackupWindowFixture.h"

#include "backup/BackupField.h"
#include "backup/BackupFileWriter.h"
#include "ui/CProgressDlg.h"
#include "tests/support/KitTestSupport.h"

#include <QDir>

#include <algorithm>

namespace {

using ImportTest = BackupWindowFixture;

// Prompts for a malformed file, a file with no invoice, a file whose invoices are all stored, a
// database failure, and a file that cannot be opened.
const QString kFormatError = QStringLiteral("备份文件格式有误，导入失败！");
const QString kNoLines = QStringLiteral("解析文件有误，未找到正确的发票信息！");
const QString kAllStored = QStringLiteral("文件中的发票信息都已存在，请勿重复导入！");
const QString kStoreFailed = QStringLiteral("操作数据库出错，请重新尝试！");
const QString kOpenFailed = QStringLiteral("打开备份文件失败！");

QString Imported(int count)
{
    return QStringLiteral("成功导入%1条数据！").arg(count);
}

// The success prompt when some lines were already stored: Imported(5, 3) for five new and three
// present.
QString Imported(int count, int duplicates)
{
    return QStringLiteral("成功导入%1条数据,有%2条数据在系统中已经存在！").arg(count).arg(duplicates);
}

// Lines for invoices from through to, inclusive: Lines(1, 3) is three lines, Lines(1, 1) one.
QByteArray Lines(int from, int to)
{
    QByteArray bytes;
    for (int n = from; n <= to; ++n)
        bytes += BackupWindowFixture::Line(BackupWindowFixture::Invoice(n));
    return bytes;
}

// The rows of a database, remarks included (backup files carry them); no
// remark and an empty one are the same to the clerk.
QList<QMap<QString, engine::Variant>> AllRows(const TempInvoiceDatabase& database)
{
    // Null and empty INV_BACKUP compare equal once removed; the who-and-when columns are dropped
    // because each database records its own importer and time.
    auto rows = database.ReadRows(QStringLiteral("select * from INVOICE order by INV_NUMBER"));
    for (auto& row : rows) {
        if (row.value(QStringLiteral("INV_BACKUP")).ToText().isEmpty())
            row.remove(QStringLiteral("INV_BACKUP"));
        // Who stored a row and when: the import records its own.
        for (const char* who : {"INV_OPUSER", "INV_OPDESK", "INV_OPDBUSER", "INV_OPTIME"})
            row.remove(QLatin1String(who));
    }
    return rows;
}

struct ImportCase {
    const char* name;
    // The table is emptied before each case, so storedFirst counts from zero.
    int storedFirst; // invoices 1..storedFirst are stored before the import
    QByteArray file;
    QString message;
    // Invoices in the table after the import.
    int rowsAfter;
};

TEST_F(ImportTest, EachOutcomeEndsWithItsMessage)
{
    QByteArray tenFields = Line(Invoice(2));
    // Removing the trailing ",1" before the CR LF turns the eleven-field line into ten fields, as
    // the first case's message states.
    tenFields.replace(",1\r\n", "\r\n");
    const ImportCase cases[] = {
        {"a ten-field second line rejects the whole file", 0, Lines(1, 1) + tenFields,
         kFormatError + QStringLiteral("\n第 2 行：只有 10 个字段，应有 11 个"), 0},
        {"an empty trailing line rejects the whole file", 0, Lines(1, 3) + "\r\n", kFormatError + QStringLiteral("\n第 4 行：空行"),
         0},
        {"an empty file holds no invoice", 0, QByteArray(), kNoLines, 0},
        {"every invoice stored already", 2, Lines(1, 2), kAllStored, 2},
        {"all new", 0, Lines(1, 3), Imported(3), 3},
        {"5 new and 3 stored", 3, Lines(1, 8), Imported(5, 3), 8},
    };
    for (const ImportCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the table so one case's stored rows do not change the next.
        ASSERT_TRUE(Database().Connection().Execute(QStringLiteral("Delete * from INVOICE")));
        for (int n = 1; n <= c.storedFirst; ++n)
            Store(Invoice(n));
        EXPECT_EQ(Import(WriteImportFile(c.file)), QStringList{c.message});
        EXPECT_EQ(CountInvoices(), c.rowsAfter);
        EXPECT_EQ(kit::test::FindWindow(QStringLiteral("CProgressDlg")), nullptr);
    }
    // None of the outcomes, not even the rejected ones, may have raised a database error.
    EXPECT_TRUE(Database().Messages().isEmpty()) << Database().Messages().join('\n').toStdString();
}

TEST_F(ImportTest, AFileThatCannotBeOpenedEndsWithItsMessage)
{
    const QString missing = QDir(ExportFolder()).filePath(QStringLiteral("missing.dat"));
    EXPECT_EQ(Import(missing), QStringList{kOpenFailed});

    // Another program is writing the file and holds it locked.
    const QString busy = WriteImportFile(Lines(1, 2));
    // Another writer holds the file open, so the import must report it cannot open it.
    BackupFileWriter other;
    ASSERT_TRUE(other.Open(busy));
    EXPECT_EQ(Import(busy), QStringList{kOpenFailed});
    other.Close();
    EXPECT_EQ(CountInvoices(), 0);
}

// The file is checked before the database is asked anything: the clerk
// learns which line to mend, not that the database failed.
TEST_F(ImportTest, AnInvalidValueNamesItsLineAndStoresNothingOfTheFile)
{
    QStringList badDate = Invoice(2);
    badDate[BackupDate] = QStringLiteral("2024-13-45");
    EXPECT_EQ(Import(WriteImportFile(Lines(1, 1) + Line(badDate) + Lines(3, 3))),
              QStringList{QStringLiteral("备份文件内容有误，导入失败，未导入任何数据！\n第 2 行：开票日期 2024-13-45 无效")});
    EXPECT_EQ(CountInvoices(), 0);
    EXPECT_TRUE(Database().Messages().isEmpty()) << Database().Messages().join('\n').toStdString();
}

TEST_F(ImportTest, TheSameInvoiceTwiceInOneFileIsNewOnlyOnce)
{
    EXPECT_EQ(Import(WriteImportFile(Lines(1, 2) + Lines(1, 1))),
              QStringList{Imported(2) + QStringLiteral("文件中有1行与前面的行是同一张发票，只导入一次。")});
    EXPECT_EQ(CountInvoices(), 2);
    EXPECT_TRUE(Database().Messages().isEmpty()) << Database().Messages().join('\n').toStdString();
}

TEST_F(ImportTest, ApostrophesAndOtherValuesArriveUnchanged)
{
    QStringList invoice = Invoice(1);
    // Quote, parenthesis, comment dashes and a format directive must be stored byte for byte.
    invoice[BackupCheckCode] = QStringLiteral("12'34 #5%s');--");
    EXPECT_EQ(Import(WriteImportFile(Line(invoice))), QStringList{Imported(1)});
    const auto rows = Database().ReadRows(QStringLiteral("select * from INVOICE"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.at(0).value("INV_CHECKCODE").ToText(), "12'34 #5%s');--");
}

// Files written by the Windows program: regional date forms, LF or CR LF,
// blanks around fields, bytes above 0x7F, no line end after the last line.
TEST_F(ImportTest, FilesOfTheWindowsProgramImport)
{
    const QByteArray file = "01,04,10000001,144031900111,10.00,2019/1/2,\xE9t\xE9,1,,2019/1/3,1\r\n"
                            " 01 , 04 , 10000002 , 144031900111 , 20.00 , 1/2/2019 , x , 1 , 7 , 1/3/2019 , 0 \n"
                            "01,04,10000003,144031900111,30.00,2019-01-02,y,1,,2019-01-03,1";
    EXPECT_EQ(Import(WriteImportFile(file)), QStringList{Imported(3)});
    const auto rows = Database().ReadRows(QStringLiteral("select * from INVOICE order by INV_NUMBER"));
    ASSERT_EQ(rows.size(), 3);
    for (const auto& row : rows) {
        EXPECT_EQ(row.value("INV_DATE").ToDateTime().date(), QDate(2019, 1, 2));
        EXPECT_EQ(row.value("INV_OPDATE").ToDateTime().date(), QDate(2019, 1, 3));
    }
    EXPECT_EQ(rows.at(0).value("INV_CHECKCODE").ToText(), QStringLiteral("ét\u00E9"));
    // Blanks around fields are trimmed: " 20.00 " is stored as "20.00".
    EXPECT_EQ(rows.at(1).value("INV_VALUE").ToText(), "20.00");
    EXPECT_EQ(rows.at(1).value("INV_CHECKBIT").ToText(), "7");
    EXPECT_EQ(rows.at(1).value("IS_AUTOSCAN").ToText(), "0");
}

TEST_F(ImportTest, AnEmptyDateFieldStoresNoDate)
{
    QStringList undated = Invoice(1);
    undated[BackupDate].clear();
    EXPECT_EQ(Import(WriteImportFile(Line(undated))), QStringList{Imported(1)});
    const auto rows = Database().ReadRows(QStringLiteral("select * from INVOICE"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows.at(0).value("INV_DATE").IsNull());
    // Only the invoice date is empty; the other date is still stored.
    EXPECT_TRUE(rows.at(0).value("INV_OPDATE").IsDate());
}

TEST_F(ImportTest, TheBarRisesBelowHalfWhileReadingThenReaches100)
{
    EXPECT_EQ(Import(WriteImportFile(Lines(1, 8))), QStringList{Imported(8)});
    const std::vector<int>& values = BarValues();
    ASSERT_GE(values.size(), 2u);
    EXPECT_EQ(values.back(), 100);
    // Every value but the final 100: strictly rising, ending between 45 and 49.
    const std::vector<int> reading(values.begin(), values.end() - 1);
    EXPECT_TRUE(std::is_sorted(reading.begin(), reading.end()));
    EXPECT_EQ(std::adjacent_find(reading.begin(), reading.end()), reading.end()) << "a value given twice";
    EXPECT_LT(reading.back(), 50);
    EXPECT_GE(reading.back(), 45);
}

TEST_F(ImportTest, AnExportedFileImportedIntoAFreshDatabaseGivesBackTheSameRows)
{
    // Stores three invoices covering remarks, missing dates and types, and unusual check codes,
    // then exports them and imports the file through a window of its own on a fresh database.
    StoreInvoicesOfEveryShape();
    ASSERT_EQ(Export(), QStringList{QStringLiteral("导出成功，共计导出3条数据！")});
    ASSERT_EQ(BackupFiles().size(), 1);

    TempInvoiceDatabase fresh;
    ASSERT_TRUE(fresh.IsValid()) << fresh.Error().toStdString();
    EXPECT_EQ(ImportThroughWindowOn(fresh, QDir(ExportFolder()).filePath(BackupFiles().at(0))),
              QStringList{Imported(3)});

    EXPECT_EQ(AllRows(fresh), AllRows(Database()));
    EXPECT_TRUE(fresh.Messages().isEmpty()) << fresh.Messages().join('\n').toStdString();
}

// With the program's one-second pause: the clerk closes the progress dialog
// and then the main window while the import waits. The import still stores
// its invoices and shows its message, and the command returns only then.
TEST_F(ImportTest, ClosingTheDialogAndTheWindowEarlyLetsTheImportFinish)
{
    // The one-second pause gives the callback time to close the dialog and then the main window
    // while the import waits.
    Window().SetImportPause(std::chrono::seconds(1));
    bool closedByClerk = false;
    kit::test::WhenWindowShown(QStringLiteral("CProgressDlg"), [&](HWND dialog) {
        kit::test::Click(dialog, QStringLiteral("closebtn"));
        kit::test::WaitForWindowGone(dialog);
        closedByClerk = kit::test::FindWindow(QStringLiteral("CProgressDlg")) == nullptr;
        Window().Close(1);
    });
    const QStringList prompts = Import(WriteImportFile(Lines(1, 2)));

    EXPECT_TRUE(closedByClerk);
    EXPECT_EQ(prompts, QStringList{Imported(2)});
    EXPECT_EQ(CountInvoices(), 2);
    // A null handle confirms the main window closed while the import ran.
    EXPECT_EQ(Window().GetHWND(), nullptr) << "the main window closed meanwhile";
}

// The clerk stops the import from its dialog, here during the pause between
// checking the file and storing it: nothing of the file is stored, and the
// message says so.
TEST_F(ImportTest, StoppingFromTheDialogStoresNothing)
{
    Window().SetImportPause(std::chrono::seconds(1));
    // Invoice 1 is stored first; after the stop the count stays 1, so invoices 2 to 5 of the file
    // were not stored.
    Store(Invoice(1));
    kit::test::WhenWindowShown(QStringLiteral("CProgressDlg"), [](HWND dialog) {
        kit::test::Click(dialog, QStringLiteral("stopbtn"));
    });
    const QStringList prompts = Import(WriteImportFile(Lines(1, 5)));

    EXPECT_EQ(prompts, QStringList{QStringLiteral("导入已停止，未导入任何数据。")});
    EXPECT_EQ(CountInvoices(), 1);
}

// Fully digital e-invoices carry no code: the empty code and the 20-digit
// number are their identity through export and import.
TEST_F(ImportTest, DigitalInvoicesWithoutACodeTravelThroughABackup)
{
    QStringList digital = Invoice(1);
    // An empty code with a 20-digit number; the second digital invoice differs only in its last
    // digit.
    digital[BackupCode].clear();
    digital[BackupNumber] = QStringLiteral("23442000000014209621");
    QStringList otherDigital = digital;
    otherDigital[BackupNumber] = QStringLiteral("23442000000014209622");
    Store(digital);
    Store(otherDigital);
    Store(Invoice(2));
    ASSERT_EQ(Export(), QStringList{QStringLiteral("导出成功，共计导出3条数据！")});
    ASSERT_EQ(BackupFiles().size(), 1);
    const QString file = QDir(ExportFolder()).filePath(BackupFiles().at(0));

    TempInvoiceDatabase fresh;
    ASSERT_TRUE(fresh.IsValid()) << fresh.Error().toStdString();
    // The second import reports every invoice stored, so the empty code with the number tells the
    // two digital invoices apart.
    EXPECT_EQ(ImportThroughWindowOn(fresh, file, 2), (QStringList{Imported(3), kAllStored}));

    EXPECT_EQ(AllRows(fresh), AllRows(Database()));
    EXPECT_EQ(fresh.ReadRows(QStringLiteral("select * from INVOICE where INV_CODE = ''")).size(), 2);
}

} // namespace
