// The query page as a clerk uses it: type names, formatted amounts and the
// summary, search boxes with Enter and F5, both date kinds, header-click
// sorting with deletion, the list's export, and a window that grows and
// keeps its arrangement.
#include "tests/support/MainWindowFixture.h"

#include "ui/COriginalPreviewDlg.h"
#include "ui/kit/CComboUI.h"
#include "ui/kit/CPictureUI.h"
#include "vault/InvoiceVault.h"
#include "ui/kit/CListUI.h"
#include "ui/kit/DesktopServices.h"
#include "ui/kit/WindowWidget.h"
#include "tests/support/KitTestSupport.h"
#include "tests/support/Unzipped.h"

#include <QDir>
#include <QFile>
#include <QBuffer>
#include <QHeaderView>
#include <QImage>
#include <QSettings>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>

namespace {

// Each test starts on the query page with no saved window arrangement. The helpers write invoice
// rows straight into the database, then drive the list through real mouse and key events, so what
// is checked is what a clerk would see.
class QueryPageWindowTest : public MainWindowFixture {
protected:
    // Test mode is switched on before SettingsFile is asked for its path, so the path points into
    // the test folder and not the user's own configuration.
    void SetUp() override
    {
        // The window's arrangement goes to a test folder, emptied first.
        QStandardPaths::setTestModeEnabled(true);
        QFile::remove(SettingsFile());
        MainWindowFixture::SetUp();
        // A fatal failure here skips the test body, since every test reads controls that exist
        // only once the query page is showing.
        ASSERT_TRUE(Click("query"));
    }

    void TearDown() override
    {
        // The export test installs a picker whose lambda captures that test's locals by reference.
        // An empty picker replaces it before the window goes, so that lambda is not kept past
        // those locals.
        kit::SetSaveFilePicker({});
        MainWindowFixture::TearDown();
        // The file is removed only after the base TearDown has run, so nothing written up to and
        // during teardown reaches the next test.
        QFile::remove(SettingsFile());
    }

    static QString SettingsFile()
    {
        // With test mode on, AppConfigLocation resolves to a test directory, so SetUp, TearDown
        // and the damaged-setting check all name the same file.
        return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/window.ini");
    }

    // The seven values are spliced as text by a single multi-argument arg call, which replaces %1
    // to %7 in one pass. Both dates go inside #…# delimiters, and every row is stored with status
    // '1'.
    void Store(const char* subType, const char* code, const char* number, const char* value, const char* date,
               const char* opDate, const char* backup)
    {
        Database().Run(QStringLiteral("INSERT INTO INVOICE(INV_SUBTYPE, INV_CODE, INV_NUMBER, INV_VALUE, INV_DATE, "
                                      "INV_OPDATE, INV_STATUS, INV_BACKUP) VALUES('%1', '%2', '%3', '%4', #%5#, #%6#, "
                                      "'1', '%7')")
                           .arg(subType, code, number, value, date, opDate, backup));
    }

    // Three invoices whose amounts sort differently as text and as numbers.
    void StoreThree()
    {
        // Amounts 9.5, 1000 and 100 sort as 100, 1000, 9.5 when compared as text. The invoice
        // dates 2019-03-01, 2020-01-01 and 2019-12-31 list the rows as 00000001,
        // 24312000000087654321, 11223344.
        Store("01", "3100191130", "00000001", "9.5", "2019-03-01", "2019-03-05", "张三");
        // The empty subtype is what later shows as 手工录入 and is picked by the by-hand type choice.
        Store("", "1100", "11223344", "1000", "2020-01-01", "2020-01-02", "李四");
        Store("32", "", "24312000000087654321", "100", "2019-12-31", "2020-02-03", "王五");
    }

    QString Summary() const { return Text("querysummary"); }

    // Returns null if the list's widget is not a QTableView.
    QTableView* View() const { return qobject_cast<QTableView*>(List().PeekWidget()); }

    // A real click on a column header.
    void ClickHeader(int column)
    {
        // The point is the middle of the column in viewport coordinates. sectionViewportPosition
        // already allows for horizontal scrolling, and the click goes to the header's viewport,
        // which is where it receives mouse events.
        QHeaderView* header = View()->horizontalHeader();
        const QPoint middle(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                            header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, middle);
        kit::test::ProcessEvents();
    }

    // Only rows with INV_VOIDED 0 are counted, so a voided invoice reads 0 here whether or not its
    // row remains in the table.
    int StoredCount(const QString& number)
    {
        return static_cast<int>(
            Database()
                .ReadRows(QStringLiteral("select * from INVOICE where INV_NUMBER = '%1' and INV_VOIDED = 0").arg(number))
                .size());
    }
};

TEST_F(QueryPageWindowTest, TypesAmountsAndTheSummaryFollowTheListAndItsDeletions)
{
    StoreThree();
    // Subtype 99 is not one of the named kinds, so it is shown as 其他（99）, carrying its code.
    Store("99", "", "99999999", "0.2", "2019-05-05", "2019-05-06", "");
    ASSERT_EQ(Query(), "");
    // By invoice date.
    EXPECT_EQ(Column(2), QStringList({"00000001", "99999999", "24312000000087654321", "11223344"}));
    EXPECT_EQ(Column(6), QStringList({"增值税专用发票", "其他（99）", "电子发票（普通发票）", "手工录入"}));
    // Amounts always show two decimals and a thousands separator.
    EXPECT_EQ(Column(3), QStringList({"9.50", "0.20", "100.00", "1,000.00"}));
    const QModelIndex amount = View()->model()->index(0, 3);
    EXPECT_EQ(View()->model()->data(amount, Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    // The whole text shows on hover, however narrow the column.
    EXPECT_EQ(View()->model()->data(View()->model()->index(2, 2), Qt::ToolTipRole).toString(), "24312000000087654321");
    // 9.50 + 0.20 + 100.00 + 1,000.00 = 1,109.70.
    EXPECT_EQ(Summary(), "共 4 张，金额合计 ¥1,109.70");

    // Row 3 is 11223344 at 1,000.00, so the total drops to 109.70, and the database no longer
    // counts it.
    EXPECT_EQ(VoidRow(3), "");
    EXPECT_EQ(Summary(), "共 3 张，金额合计 ¥109.70");
    EXPECT_EQ(StoredCount("11223344"), 0);

    // A filter: the summary is over what is listed.
    QTest::mouseClick(View()->viewport(), Qt::LeftButton); // nothing selected needed
    // 00001 appears only in 00000001. The zeros in 24312000000087654321 are followed by 8, not 1.
    ASSERT_TRUE(TypeInto("searchnumber", "00001"));
    kit::test::PressKey(Hwnd(), VK_F5);
    EXPECT_EQ(Column(2), QStringList({"00000001"}));
    EXPECT_EQ(Summary(), "共 1 张，金额合计 ¥9.50");

    ASSERT_TRUE(Click("queryclearbtn"));
    // Clearing empties the list, and the summary goes blank rather than reading zero.
    EXPECT_EQ(Summary(), "");
    EXPECT_EQ(Text("searchnumber"), "");
}

TEST_F(QueryPageWindowTest, HeaderClicksSortAndVoidingTakesTheInvoiceShown)
{
    StoreThree();
    ASSERT_EQ(Query(), "");
    // Sorted as text, the amounts would read 1,000.00, 100.00, 9.50; they are compared as numbers
    // instead.
    EXPECT_EQ(Column(3), QStringList({"9.50", "100.00", "1,000.00"})); // by invoice date
    ClickHeader(7); // remarks as text: 张三, 李四, 王五
    EXPECT_EQ(Column(0), QStringList({"0", "2", "1"})); // row numbers travel with their rows
    ClickHeader(3);
    EXPECT_EQ(Column(3), QStringList({"9.50", "100.00", "1,000.00"}));
    // A second click on the same header reverses the order.
    ClickHeader(3);
    EXPECT_EQ(Column(3), QStringList({"1,000.00", "100.00", "9.50"}));
    ClickHeader(4); // invoice dates as dates
    // The order is the same as the initial invoice-date order, so the dates are compared as dates.
    EXPECT_EQ(Column(2), QStringList({"00000001", "24312000000087654321", "11223344"}));
    // A click on a different column sorts ascending again, which puts 9.50 first.
    ClickHeader(3);

    // The first row shown is the 9.50 invoice, stored second to last.
    EXPECT_EQ(VoidRow(0), "");
    EXPECT_EQ(StoredCount("00000001"), 0);
    EXPECT_EQ(StoredCount("11223344"), 1);
    EXPECT_EQ(StoredCount("24312000000087654321"), 1);
    EXPECT_EQ(Column(3), QStringList({"100.00", "1,000.00"}));
    EXPECT_EQ(Column(0), QStringList({"1", "2"}));
    // At this point row 1 is the 1,000.00 invoice, 11223344.
    EXPECT_EQ(VoidRow(1), "");
    EXPECT_EQ(StoredCount("11223344"), 0);
    EXPECT_EQ(StoredCount("24312000000087654321"), 1);
    EXPECT_EQ(Summary(), "共 1 张，金额合计 ¥100.00");
}

TEST_F(QueryPageWindowTest, SearchBoxesRunOnEnterAndOnF5)
{
    StoreThree();
    ASSERT_TRUE(TypeInto("searchnumber", "4321"));
    // 4321 matches only the end of 24312000000087654321.
    kit::test::TypeText(Hwnd(), "\n");
    EXPECT_EQ(Column(2), QStringList({"24312000000087654321"}));

    ASSERT_TRUE(Click("queryclearbtn"));
    ASSERT_TRUE(TypeInto("searchremark", "李"));
    kit::test::PressKey(Hwnd(), VK_F5); // the focus is still in the box
    EXPECT_EQ(Column(2), QStringList({"11223344"}));
    EXPECT_EQ(Text("searchremark"), "李"); // F5 typed nothing into it
}

TEST_F(QueryPageWindowTest, DateKindAndTypeChoicesFilter)
{
    StoreThree();
    auto* kind = static_cast<CComboUI*>(Control("datekind")->GetInterface("Combo"));
    auto* type = static_cast<CComboUI*>(Control("invoicetype")->GetInterface("Combo"));
    // The two kinds are invoice date and registration date; index 1 is registration.
    ASSERT_EQ(kind->GetCount(), 2);
    ASSERT_EQ(type->GetCount(), 14); // all, the eleven named kinds, by hand, other

    ASSERT_TRUE(Click("queryclearbtn"));
    ASSERT_TRUE(TypeInto("startdate", "2020-01-01"));
    ASSERT_TRUE(TypeInto("enddate", "2020-12-31"));
    ASSERT_EQ(ClickAnsweringPrompt("querybtn"), "");
    // Only 11223344 has a 2020 invoice date.
    EXPECT_EQ(Column(2), QStringList({"11223344"})); // by invoice date
    // Chosen with the keyboard, as a clerk may: the registration date.
    ASSERT_TRUE(kit::test::FocusControl(Control("datekind")));
    QTest::keyClick(Control("datekind")->PeekWidget(), Qt::Key_Down);
    EXPECT_EQ(kind->GetCurSel(), 1);
    ASSERT_EQ(ClickAnsweringPrompt("querybtn"), "");
    // Both registration dates, 2020-01-02 and 2020-02-03, fall in 2020. The rows are still listed
    // by invoice date, which puts 2019-12-31 first.
    EXPECT_EQ(Column(2), QStringList({"24312000000087654321", "11223344"}));

    type->SelectItem(12); // typed by hand
    ASSERT_EQ(ClickAnsweringPrompt("querybtn"), "");
    EXPECT_EQ(Column(2), QStringList({"11223344"}));
    EXPECT_EQ(type->GetItemText(12), "手工录入");
}

TEST_F(QueryPageWindowTest, ExportWritesTheListInItsShownOrder)
{
    StoreThree();
    ASSERT_EQ(Query(), "");
    ClickHeader(3);
    // Two clicks give a descending amount sort, which the export must follow.
    ClickHeader(3); // by amount, largest first

    QString suggested;
    QString chosen = QDir(Database().Directory()).filePath("list.csv");
    // The picker records the starting path the window suggests and answers with whatever chosen
    // holds at the time of the call.
    kit::SetSaveFilePicker([&](HWND, const QString&, const QString& start, const QString&) {
        suggested = start;
        return chosen;
    });
    const QString prompt = ClickAnsweringPrompt("exportlistbtn");
    EXPECT_TRUE(prompt.startsWith("已导出 3 张发票")) << prompt.toStdString();
    EXPECT_TRUE(QFileInfo(suggested).fileName().startsWith("发票清单_" + QDate::currentDate().toString("yyyyMMdd")));
    EXPECT_TRUE(suggested.endsWith(".xlsx"));
    QFile csv(chosen);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(csv.readAll().mid(3)).split("\r\n");
    ASSERT_GE(lines.size(), 5);
    // Code and number are written as ="…" formulas so a spreadsheet keeps their leading zeros. The
    // amount carries no thousands separator.
    EXPECT_TRUE(lines[1].startsWith("2,\"=\"\"1100\"\"\",\"=\"\"11223344\"\"\",1000.00,")) << lines[1].toStdString();
    EXPECT_TRUE(lines[3].startsWith("0,\"=\"\"3100191130\"\"\",\"=\"\"00000001\"\"\",9.50,")) << lines[3].toStdString();
    // 1000.00 + 100.00 + 9.50 = 1109.50, over 3 invoices.
    EXPECT_EQ(lines[4], "合计,3 张,,1109.50,,,,,,,,,");

    // A name without an ending becomes a workbook; the dialog opens in the
    // folder used last time.
    chosen = QDir(Database().Directory()).filePath("清单");
    EXPECT_TRUE(ClickAnsweringPrompt("exportlistbtn").startsWith("已导出 3 张发票"));
    // The first export chose a file in the database directory, so the second dialog starts there.
    EXPECT_EQ(QFileInfo(suggested).absolutePath(), QFileInfo(Database().Directory()).absoluteFilePath());
    const QString sheet = Unzipped(chosen + ".xlsx", "xl/worksheets/sheet1.xml");
    // Cell D2 is the first data row's amount column. It holds 1000 as a number, because the
    // largest amount comes first.
    EXPECT_TRUE(sheet.contains("<c r=\"D2\" s=\"") && sheet.contains("<v>1000</v>")) << sheet.left(600).toStdString();

    // Nothing listed: nothing to choose.
    ASSERT_TRUE(Click("queryclearbtn"));
    EXPECT_EQ(ClickAnsweringPrompt("exportlistbtn"), "列表中没有发票，请先查询。");
}

TEST_F(QueryPageWindowTest, ADoubleClickOrF3ShowsTheRowsKeptOriginal)
{
    StoreThree();
    // A scan of the fully digital invoice, kept as a picture.
    QImage scan(300, 200, QImage::Format_RGB32);
    scan.fill(Qt::darkGreen);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(scan.save(&buffer, "PNG"));
    VaultFile file;
    // The vault keys the file by the SHA-256 of its bytes. Link then ties that key to the 20-digit
    // number with an empty code.
    file.sha256 = InvoiceVault::Sha256Of(png);
    file.name = QStringLiteral("扫描.png");
    file.type = InvoiceVault::TypeOf(file.name);
    file.size = png.size();
    file.time = QStringLiteral("2020-02-03 10:00:00");
    bool alreadyKept = false;
    QString error;
    InvoiceVault vault(Database().Connection());
    ASSERT_TRUE(vault.Keep(file, png, alreadyKept, error)) << error.toStdString();
    ASSERT_TRUE(vault.Link(file.sha256, QString(), QStringLiteral("24312000000087654321"), error));

    ASSERT_EQ(Query(), "");
    // Only the middle row, 24312000000087654321, has a kept file. The column also reports that no
    // XML is among its files.
    EXPECT_EQ(Column(12), QStringList({"", "有（缺少XML）", ""}));

    QSize shown;
    bool listShown = true;
    // Reads the picture's size and whether the file list is visible, then closes the dialog so
    // that the modal call returns to the test.
    const auto look = [&](HWND dlg) {
        auto* preview = static_cast<COriginalPreviewDlg*>(CWindowWnd::FromHandle(dlg));
        if (auto* picture = dynamic_cast<CPictureUI*>(preview->FindControl(QStringLiteral("picturePage"))))
            shown = picture->GetImage().size();
        listShown = preview->FindControl(QStringLiteral("listFiles"))->IsVisible();
        kit::test::Click(dlg, QStringLiteral("ButtonClose"));
    };
    // The handler is registered before the click because the modal dialog blocks until it is
    // closed.
    kit::test::WhenModalWindowShown(QStringLiteral("COriginalPreviewDlg"), look);
    const QRect second = View()->visualRect(View()->model()->index(1, 2));
    // A double click is a click, then the second press.
    QTest::mouseClick(View()->viewport(), Qt::LeftButton, Qt::NoModifier, second.center());
    QTest::mouseDClick(View()->viewport(), Qt::LeftButton, Qt::NoModifier, second.center());
    kit::test::ProcessEvents();
    EXPECT_EQ(shown, QSize(300, 200));
    EXPECT_FALSE(listShown) << "one file needs no list";

    // F3 opens the selected row's; a row without files says so.
    shown = QSize();
    kit::test::WhenModalWindowShown(QStringLiteral("COriginalPreviewDlg"), look);
    // The second row is still selected from the double click.
    kit::test::PressKey(Hwnd(), VK_F3);
    kit::test::ProcessEvents();
    EXPECT_EQ(shown, QSize(300, 200));
    // Row 0 is 00000001, which has no kept files.
    ASSERT_TRUE(kit::test::ClickListRow(&List(), 0));
    kit::test::PressKey(Hwnd(), VK_F3);
    kit::test::ProcessEvents();
    EXPECT_TRUE(Text("queryState").contains(QStringLiteral("没有保存原件"))) << Text("queryState").toStdString();
}

TEST_F(QueryPageWindowTest, TheWindowGrowsAndKeepsItsArrangement)
{
    const QRect listBefore = List().GetPos();
    Window().ResizeClient(1200, 760);
    kit::test::ProcessEvents(50);
    EXPECT_GT(List().GetPos().width(), listBefore.width() + 300);
    EXPECT_GT(List().GetPos().height(), listBefore.height() + 100);
    // Never smaller than the layout was drawn for.
    Window().ResizeClient(500, 300);
    kit::test::ProcessEvents(50);
    EXPECT_GE(Window().GetHWND()->width(), 800);
    EXPECT_GE(Window().GetHWND()->height(), 572);

    Window().ResizeClient(1000, 700);
    // The width and size saved here are what RestorePlacement must bring back after both are
    // changed.
    List().SetColumnWidth(2, 260);
    Window().SavePlacement();
    List().SetColumnWidth(2, 60);
    Window().ResizeClient(820, 600);
    Window().RestorePlacement();
    kit::test::ProcessEvents(50);
    EXPECT_EQ(List().GetColumnWidth(2), 260);
    EXPECT_EQ(Window().GetHWND()->size(), QSize(1000, 700));

    // A damaged setting is ignored.
    {
        // The block ends before RestorePlacement, so the QSettings destructor writes the values to
        // the file first.
        QSettings settings(SettingsFile(), QSettings::IniFormat);
        settings.setValue("query/columnWidths", QStringList({"x", "-5"}));
        settings.setValue("main/geometry", QByteArray("garbage"));
    }
    Window().RestorePlacement();
    // The unusable widths and geometry leave the column at 260.
    EXPECT_EQ(List().GetColumnWidth(2), 260);

    Window().ResizeClient(800, 572);
    kit::test::ProcessEvents(50);
    const QSize normal = Window().GetHWND()->size();
    ASSERT_TRUE(Click("maxbtn"));
    kit::test::ProcessEvents(50);
    EXPECT_TRUE(Window().IsMaximized());
    // Maximizing changes the size. Maximizing again must return exactly to the 800×572 size taken
    // before.
    EXPECT_NE(Window().GetHWND()->size(), normal); // the screen's free area
    ASSERT_TRUE(Click("maxbtn"));
    kit::test::ProcessEvents(50);
    EXPECT_FALSE(Window().IsMaximized());
    EXPECT_EQ(Window().GetHWND()->size(), normal);
}

} // namespace
