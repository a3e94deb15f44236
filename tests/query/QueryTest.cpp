/*
 * Drives the query page of the main window through MainWindowFixture. Each test writes rows
 * straight into the INVOICE table with Store, runs Query with optional start and end dates, and
 * checks the list's columns, the window's QueryResult and the table. Voiding goes through VoidRow
 * or VoidSelection. It is checked by counting rows whose INV_VOIDED is 0, since voided rows stay
 * in the table. SetUp clicks the "query" tab first, so every helper acts on that page, and most
 * tests end by asserting that the database reported no error.
 */
#include "tests/support/MainWindowFixture.h"

#include "store/engine/Variant.h"
#include "ui/kit/CListUI.h"
#include "tests/support/KitTestSupport.h"

#include <QDate>

#include <memory>
#include <optional>

namespace {

// Query returns this when the end date lies before the start date; the list and QueryResult are
// then emptied.
const QString kReversedRange = QStringLiteral("日期有误，截止日期不能早于起始日期！");
// Query returns this when no row matches, including on an empty database.
const QString kNothingFound = QStringLiteral("未查询到符合条件的发票信息！");
// Invoices stored here carry no type: the list names them as typed by hand.
const QString kTypeName = QStringLiteral("手工录入");

// One row for Store to insert. The defaults fill what a test leaves out, so a brace list of code,
// number and date is enough. The brace order is code, number, date, status, backup, value, opDate,
// checkCode.
struct StoredInvoice {
    QString code;
    QString number;
    QString date; // yyyy-mm-dd, empty for none
    // The listing tests expect rows with status "1" to appear and rows stored with "0" or "2" to
    // be left out.
    QString status = QStringLiteral("1");
    // std::nullopt keeps INV_BACKUP out of the INSERT; such a row reads back with an empty remark.
    std::optional<QString> backup = QStringLiteral("差旅");
    QString value = QStringLiteral("100.00");
    // Written between # marks as a date literal without quoting, so it must be a well-formed
    // yyyy-mm-dd date.
    QString opDate = QStringLiteral("2024-06-30");
    QString checkCode = QStringLiteral("123456");
};

// A date as the database gives it back in this locale.
QString DateAsShown(const QString& isoDate)
{
    // Goes through engine::Variant so expected texts use the same locale form as the list. An
    // empty date gives an empty QString rather than the text of an invalid QDate.
    return isoDate.isEmpty() ? QString() : engine::Variant::FromDate(QDate::fromString(isoDate, Qt::ISODate)).ToText();
}

class QueryTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        ASSERT_TRUE(Click("query"));
    }

    void Store(const StoredInvoice& invoice)
    {
        // Wraps text in single quotes and doubles each quote inside it, so 44'03 becomes '44''03'.
        const auto quoted = [](const QString& text) {
            return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
        };
        QString columns = QStringLiteral("INV_CODE, INV_NUMBER, INV_VALUE, INV_OPDATE, INV_STATUS, INV_CHECKCODE");
        QString values = QStringList{quoted(invoice.code), quoted(invoice.number), quoted(invoice.value),
                                     QLatin1Char('#') + invoice.opDate + QLatin1Char('#'), quoted(invoice.status),
                                     quoted(invoice.checkCode)}
                             .join(QStringLiteral(", "));
        // INV_DATE and INV_BACKUP are named only when the invoice has them, so an undated or
        // remarkless row gets whatever the table gives an unnamed column.
        if (!invoice.date.isEmpty()) {
            columns += QStringLiteral(", INV_DATE");
            values += QStringLiteral(", #%1#").arg(invoice.date);
        }
        if (invoice.backup) {
            columns += QStringLiteral(", INV_BACKUP");
            values += QStringLiteral(", ") + quoted(*invoice.backup);
        }
        Database().Run(QStringLiteral("INSERT INTO INVOICE(%1) VALUES(%2)").arg(columns, values));
    }

    // Row i gets code "4403"+i, number "0000000"+i and date 2024-03-0(i+1). For example, i = 2
    // gives 44032, 00000002 and 2024-03-03. The date stays well formed only while count is at most
    // 9.
    void StoreNumbered(int count)
    {
        for (int i = 0; i < count; ++i)
            Store({QStringLiteral("4403%1").arg(i), QStringLiteral("0000000%1").arg(i), QStringLiteral("2024-03-0%1").arg(i + 1)});
    }

    int StoredCount(const QString& code)
    {
        // Counts unvoided rows with that code. The code is put into the SQL unescaped, so callers
        // pass apostrophes already doubled, as the void test does with "44''03".
        return static_cast<int>(
            Database()
                .ReadRows(QStringLiteral("select * from INVOICE where INV_CODE = '%1' and INV_VOIDED = 0").arg(code))
                .size());
    }

    void ExpectNoDatabaseMessage()
    {
        // Messages gathers the database's error reports; joining them puts any report into the
        // failure output.
        EXPECT_TRUE(Database().Messages().isEmpty()) << Database().Messages().join('\n').toStdString();
    }
};

TEST_F(QueryTest, WithoutDatesEveryRegisteredInvoiceIsListedByDateInNineColumnsNumberedFromZero)
{
    Store({"144031900111", "00000001", "2024-03-01"});
    Store({"144031900112", "00000002", "2024-03-02", "0"});
    Store({"", "23442000000014209621", "2023-02-15", "1", QStringLiteral("张三 午餐"), "112", "2024-07-01", ""});
    Store({"144031900113", "00000003", "", "1"});
    Store({"144031900114", "00000004", "2024-03-04", "2"});
    Store({"144031900115", "00000005", "2024-01-31", "1", std::nullopt, "9.90", "2024-02-01", "654321"});

    // Six rows are stored but four are listed: 144031900112 (status "0") and 144031900114 (status
    // "2") are left out.
    EXPECT_EQ(Query(), "");
    ExpectNoDatabaseMessage();

    // By invoice date; the one stored without a date last.
    ASSERT_EQ(List().GetCount(), 4);
    EXPECT_EQ(Column(0), QStringList({"0", "1", "2", "3"}));
    // Sorted by invoice date ascending: 2023-02-15 (empty code), 2024-01-31, 2024-03-01, then the
    // undated 144031900113.
    EXPECT_EQ(Column(1), QStringList({"", "144031900115", "144031900111", "144031900113"}));
    EXPECT_EQ(Column(6), QStringList(4, kTypeName));

    // The stored value "112" is expected as "112.00", so the list shows amounts with two decimals.
    const QStringList digital = {"0", "", "23442000000014209621", "112.00", DateAsShown("2023-02-15"),
                               DateAsShown("2024-07-01"), kTypeName, "张三 午餐", ""};
    const QStringList second = {"1", "144031900115", "00000005", "9.90", DateAsShown("2024-01-31"),
                                DateAsShown("2024-02-01"), kTypeName, "", "654321"};
    for (int column = 0; column < 9; ++column) {
        EXPECT_EQ(List().GetItemAt(0)->GetText(column), digital.at(column)) << column;
        EXPECT_EQ(List().GetItemAt(1)->GetText(column), second.at(column)) << column;
    }
    EXPECT_EQ(List().GetItemAt(3)->GetText(4), ""); // stored without an invoice date

    const auto& result = Window().QueryResult();
    ASSERT_EQ(result.size(), 4u);
    EXPECT_EQ(result.at(1).Code, "144031900115");
    // A row stored with no backup reads back as an empty Backup in QueryResult.
    EXPECT_EQ(result.at(1).Backup, "");
    EXPECT_EQ(result.at(2).Backup, "差旅");
}

TEST_F(QueryTest, DateRangesIncludeBothEndsAndLeaveUndatedInvoicesOut)
{
    Store({"A", "1", "2024-02-29"});
    Store({"B", "2", "2024-03-01"});
    Store({"C", "3", "2024-03-15"});
    Store({"D", "4", "2024-03-31"});
    Store({"E", "5", "2024-04-01"});
    Store({"F", "6", ""});
    Store({"G", "7", "2024-03-15", "0"});

    struct Case {
        QString start;
        QString end;
        QStringList codes;
    };
    // Covers a start date alone, an end date alone, a single day, a whole month and loosely typed
    // dates. Neither the undated F nor G (status "0") appears in any case.
    const Case cases[] = {
        {"2024-03-01", "", {"B", "C", "D", "E"}},
        {"", "2024-03-01", {"A", "B"}},
        {"2024-03-15", "2024-03-15", {"C"}},
        {"2024-03-01", "2024-03-31", {"B", "C", "D"}},
        {"2024-3-2", "20240331", {"C", "D"}}, // the field shows other forms as yyyy-mm-dd
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.start + " .. " + c.end).toStdString());
        EXPECT_EQ(Query(c.start, c.end), "");
        EXPECT_EQ(Column(1), c.codes);
        QStringList numbers;
        for (int i = 0; i < c.codes.size(); ++i)
            numbers << QString::number(i);
        // Each query numbers its rows afresh from 0.
        EXPECT_EQ(Column(0), numbers);
    }
    ExpectNoDatabaseMessage();
}

TEST_F(QueryTest, AReversedRangeIsRefusedAndEmptiesTheList)
{
    StoreNumbered(3);
    ASSERT_EQ(Query(), "");
    ASSERT_EQ(List().GetCount(), 3);

    // The list held three rows just before, so the refusal also clears a full list.
    EXPECT_EQ(Query("2024-03-02", "2024-03-01"), kReversedRange);
    EXPECT_EQ(List().GetCount(), 0);
    EXPECT_TRUE(Window().QueryResult().empty());
    ExpectNoDatabaseMessage();
}

TEST_F(QueryTest, NoMatchShowsItsPromptAndEmptiesTheList)
{
    EXPECT_EQ(Query(), kNothingFound); // empty database

    StoreNumbered(3);
    ASSERT_EQ(Query(), "");
    ASSERT_EQ(List().GetCount(), 3);
    EXPECT_EQ(Query("2025-01-01", ""), kNothingFound);
    EXPECT_EQ(List().GetCount(), 0);
    EXPECT_TRUE(Window().QueryResult().empty());
    ExpectNoDatabaseMessage();
}

TEST_F(QueryTest, VoidingAMiddleRowTakesTheInvoiceOutOfTheListAndLeavesAGap)
{
    StoreNumbered(5);
    // Dated 2024-03-09, it sorts last at list position 5, after 44030 to 44034.
    Store({"44'03", "0000'9", "2024-03-09"}); // apostrophes stay inside their literals
    ASSERT_EQ(Query(), "");

    // Column 0 keeps the old numbers, so a gap is left at 2.
    EXPECT_EQ(VoidRow(2), "");
    EXPECT_EQ(Column(0), QStringList({"0", "1", "3", "4", "5"}));
    EXPECT_EQ(StoredCount("44032"), 0);
    EXPECT_EQ(StoredCount("44031"), 1);

    // VoidRow takes a list position, not a row number. Position 4 now holds the row numbered 5,
    // the apostrophe invoice, which is why number 5 disappears.
    EXPECT_EQ(VoidRow(4), "");
    EXPECT_EQ(Column(0), QStringList({"0", "1", "3", "4"}));
    EXPECT_EQ(StoredCount("44''03"), 0);
    EXPECT_EQ(Database().ReadRows("select * from INVOICE where INV_VOIDED = 0").size(), 4);
    // Voiding marks rows rather than deleting them, so all six rows stay in the table.
    EXPECT_EQ(Database().ReadRows("select * from INVOICE").size(), 6); // kept, voided
    ExpectNoDatabaseMessage();

    // The next query numbers the rows afresh.
    ASSERT_EQ(Query(), "");
    EXPECT_EQ(Column(0), QStringList({"0", "1", "2", "3"}));
    EXPECT_EQ(Column(1), QStringList({"44030", "44031", "44033", "44034"}));
}

TEST_F(QueryTest, TwoStoredRowsWithTheSameCodeAndNumberAreVoidedTogetherButLeaveTheListOneByOne)
{
    // Dropping the unique index lets two rows share a code and number.
    Database().Run("drop index UX_INVOICE_CODE_NUMBER");
    Store({"144031900111", "00000001", "2024-03-01"});
    Store({"144031900222", "00000002", "2024-03-02"});
    Store({"144031900222", "00000002", "2024-03-03"});
    ASSERT_EQ(Query(), "");
    ASSERT_EQ(Column(1), QStringList({"144031900111", "144031900222", "144031900222"}));

    // Voiding the later of the two voids both stored rows, and takes the
    // row chosen from the list.
    EXPECT_EQ(VoidRow(2), "");
    // Both stored 144031900222 rows are voided, but only list position 2 (dated 2024-03-03) leaves
    // the list; the row dated 2024-03-02 stays.
    EXPECT_EQ(StoredCount("144031900222"), 0);
    EXPECT_EQ(Column(0), QStringList({"0", "1"}));
    EXPECT_EQ(Column(4), QStringList({DateAsShown("2024-03-01"), DateAsShown("2024-03-02")}));

    // The one left goes from the list; nothing is left to void.
    EXPECT_EQ(VoidRow(1), "");
    EXPECT_EQ(Column(0), QStringList({"0"}));
    EXPECT_EQ(StoredCount("144031900111"), 1);
    ExpectNoDatabaseMessage();
}

TEST_F(QueryTest, WithoutASelectedRowVoidingCannotBeAsked)
{
    StoreNumbered(3);
    // The delete button is expected to be enabled only while a list row is selected.
    CControlUI* button = Control("querydeletebtn");
    EXPECT_FALSE(button->IsEnabled()); // empty list

    ASSERT_EQ(Query(), "");
    ASSERT_EQ(List().GetCurSel(), -1);
    EXPECT_FALSE(button->IsEnabled());
    // With no row selected, voiding asks no question (m_confirmQuestion stays empty) and takes
    // nothing from the list.
    EXPECT_EQ(VoidSelection(Answer::Confirm, true), "");
    EXPECT_EQ(m_confirmQuestion, "");
    EXPECT_EQ(List().GetCount(), 3);

    ASSERT_TRUE(kit::test::ClickListRow(&List(), 1));
    EXPECT_TRUE(button->IsEnabled());

    // Clearing empties the fields and the list; the result stays, but no row
    // can be chosen for deletion.
    ASSERT_TRUE(TypeInto("startdate", "2024-03-01"));
    ASSERT_TRUE(Click("queryclearbtn"));
    EXPECT_EQ(Text("startdate"), "");
    EXPECT_EQ(List().GetCount(), 0);
    // Clearing empties the visible list but keeps the three entries of QueryResult.
    EXPECT_EQ(Window().QueryResult().size(), 3u);
    EXPECT_FALSE(button->IsEnabled());

    EXPECT_EQ(Database().ReadRows("select * from INVOICE").size(), 3);
    ExpectNoDatabaseMessage();
}

TEST_F(QueryTest, VoidingAsksWhyNamingTheInvoiceAndCancelKeepsIt)
{
    StoreNumbered(3);
    ASSERT_EQ(Query(), "");

    // The question names the invoice's number and its value; 100.00 is Store's default value.
    EXPECT_EQ(VoidRow(1, Answer::Cancel), "");
    EXPECT_TRUE(m_confirmQuestion.contains("00000001")) << m_confirmQuestion.toStdString();
    EXPECT_TRUE(m_confirmQuestion.contains("100.00")) << m_confirmQuestion.toStdString();
    EXPECT_EQ(Column(0), QStringList({"0", "1", "2"}));
    EXPECT_EQ(StoredCount("44031"), 1);

    // The Del key asks the same question.
    EXPECT_EQ(VoidSelection(Answer::Cancel, true), "");
    EXPECT_TRUE(m_confirmQuestion.contains("00000001"));
    EXPECT_EQ(StoredCount("44031"), 1);
    // Confirming voids the still-selected row numbered 1 (44031); the rows numbered 0 and 2 stay.
    EXPECT_EQ(VoidSelection(Answer::Confirm, true), "");
    EXPECT_EQ(StoredCount("44031"), 0);
    EXPECT_EQ(Column(0), QStringList({"0", "2"}));
    ExpectNoDatabaseMessage();
}

TEST_F(QueryTest, SeveralSelectedRowsAreVoidedAtOnce)
{
    StoreNumbered(5);
    ASSERT_EQ(Query(), "");
    ASSERT_TRUE(kit::test::ClickListRow(&List(), 1));
    // The third argument adds the row to the selection instead of replacing it, giving {1, 3, 4}.
    ASSERT_TRUE(kit::test::ClickListRow(&List(), 3, true));
    ASSERT_TRUE(kit::test::ClickListRow(&List(), 4, true));
    ASSERT_EQ(List().GetSelectedIndexes(), (std::vector<int>{1, 3, 4}));

    EXPECT_EQ(VoidSelection(), "");
    // With several rows selected, the question gives their count.
    EXPECT_TRUE(m_confirmQuestion.contains(QStringLiteral("3张"))) << m_confirmQuestion.toStdString();
    EXPECT_EQ(Column(1), QStringList({"44030", "44032"}));
    EXPECT_EQ(Database().ReadRows("select * from INVOICE where INV_VOIDED = 0").size(), 2);
    // 44032 was not selected, so it stays stored.
    EXPECT_EQ(StoredCount("44032"), 1);
    ExpectNoDatabaseMessage();
}

TEST_F(QueryTest, AScanOnThisPageLooksTheInvoiceUpAndStoresNothing)
{
    StoreNumbered(3);
    Store({"4200161350", "00015045", "2016-05-01"});
    ASSERT_EQ(Query(), "");

    // The window takes the focus so the scanner's keys reach it rather than a field.
    kit::test::FocusWindow(Hwnd());
    Scan("01,04,4200161350,00015045,165106.00,20160501,48114255542168294433,DBFE,");
    // The query page reports in queryState, using the stored INV_OPDATE, which is Store's default
    // 2024-06-30. The invoice is row 0 because of its 2016 date, and the scan selects that row.
    EXPECT_EQ(Text("queryState"), QStringLiteral("该发票已于【%1】报销入库").arg(DateAsShown("2024-06-30")));
    EXPECT_EQ(Column(1).value(0), "4200161350");
    EXPECT_EQ(Column(2).value(0), "00015045");
    EXPECT_EQ(List().GetCount(), 4);
    EXPECT_EQ(List().GetCurSel(), 0);

    // Typed into a date field, the scan is taken back out of it.
    ASSERT_TRUE(TypeInto("startdate", "2024-03-01"));
    // A pause after typing separates the clerk's keys from the scanner's burst that follows.
    kit::test::ProcessEvents(300);
    // Number 00015046 is not stored, so the page reports it as not yet registered, and the date
    // field keeps the text the clerk typed.
    kit::test::TypeText(Hwnd(), "01,04,4200161350,00015046,1.00,20160501,1\n");
    EXPECT_EQ(Text("queryState"), QStringLiteral("该发票尚未报销入库"));
    EXPECT_EQ(Text("startdate"), "2024-03-01");

    kit::test::FocusWindow(Hwnd());
    // A cut-off payload fails to parse. Nothing is stored, and the registration state stays empty
    // because this page reports only in queryState.
    Scan("01,04,4200161350");
    EXPECT_EQ(Text("queryState"), QStringLiteral("二维码格式有误，解析失败！"));
    EXPECT_EQ(Database().ReadRows("select * from INVOICE").size(), 4);
    EXPECT_EQ(Window().State(), "");
    ExpectNoDatabaseMessage();
}

TEST_F(QueryTest, AFailedVoidKeepsTheRowAndTheInvoice)
{
    StoreNumbered(3);
    ASSERT_EQ(Query(), "");
    // The trigger aborts every UPDATE on INVOICE; a test that expects voiding to fail under it
    // relies on voiding being an update.
    Database().Run("CREATE TRIGGER keep_invoices BEFORE UPDATE ON INVOICE BEGIN SELECT RAISE(ABORT, \"kept\"); END");

    EXPECT_EQ(VoidRow(1), "");
    // The failure is reported once. VoidRow still returns an empty prompt, and the list, the
    // result and the stored row all stay.
    EXPECT_EQ(Database().Messages().size(), 1);
    EXPECT_EQ(Column(0), QStringList({"0", "1", "2"}));
    EXPECT_EQ(Window().QueryResult().size(), 3u);
    EXPECT_EQ(StoredCount("44031"), 1);
}

TEST_F(QueryTest, AnErrorWhileReadingRowsIsShownOnceAndLeavesNoResult)
{
    StoreNumbered(2);
    ASSERT_EQ(Query(), "");
    ASSERT_EQ(List().GetCount(), 2);

    // A table without the remark column: reading the first row fails. It is
    // made through the window's own connection, which then knows the new
    // columns.
    CAdoConnection& connection = Database().Connection();
    ASSERT_TRUE(connection.Execute("drop table INVOICE"));
    ASSERT_TRUE(connection.Execute("CREATE TABLE INVOICE (INV_CODE TEXT, INV_NUMBER TEXT, INV_VALUE TEXT, "
                                   "INV_DATE DATETIME, INV_CHECKCODE TEXT, INV_OPDATE DATETIME, INV_STATUS TEXT)"));
    // This row lacks the remark column, so reading it fails.
    ASSERT_TRUE(connection.Execute("INSERT INTO INVOICE(INV_CODE, INV_NUMBER, INV_STATUS) VALUES('1', '2', '1')"));

    EXPECT_EQ(Query(), "");
    // One report only; the earlier two-row result is replaced by nothing.
    EXPECT_EQ(Database().Messages().size(), 1);
    EXPECT_EQ(List().GetCount(), 0);
    EXPECT_TRUE(Window().QueryResult().empty());
}

// A fully digital e-invoice has no code; it is listed and voided by its
// empty code and 20-digit number like any other.
TEST_F(QueryTest, DigitalInvoicesWithoutACodeAreListedAndVoided)
{
    Store({"", "23442000000014209621", "2023-02-15"});
    Store({"", "23442000000014209622", "2023-02-16"});
    ASSERT_EQ(Query("2023-02-01", "2023-02-28"), "");
    EXPECT_EQ(Column(1), QStringList({"", ""}));
    EXPECT_EQ(Column(2), QStringList({"23442000000014209621", "23442000000014209622"}));

    EXPECT_EQ(VoidRow(0), "");
    EXPECT_EQ(Column(2), QStringList({"23442000000014209622"}));
    // StoredCount("") counts the rows with an empty code; one of the two is voided.
    EXPECT_EQ(StoredCount(""), 1);
    ExpectNoDatabaseMessage();
}

} // namespace
