/*
 * Exercises QueryDesk against a temporary invoice database, with a ScriptedScreen answering for
 * the clerk and a DeskWorker for its background work. Each test stores rows through raw SQL, runs
 * Query to fill the list, then drives Sort, Void, Restore, EditRemark, LookUp or Export. It checks
 * the list model's columns, the summary line, what the screen recorded, and the rows left in the
 * database. Column 0 shows each row's key, which the tests use to follow rows through re-sorts and
 * removals. Query has to run before the actions that take keys, since those keys name rows of the
 * current list.
 */
#include "desk/QueryDesk.h"

#include "desk/DeskWorker.h"
#include "query/InvoiceChanges.h"
#include "store/engine/Variant.h"
#include "tests/desk/ScriptedScreen.h"
#include "tests/support/TempInvoiceDatabase.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QFile>

namespace {

// A fixed day for LookUp and Export, so their results do not depend on the clock; the export's
// suggested name carries it as 20241231.
const QDate kToday(2024, 12, 31);

// Members are built in declaration order, and m_desk takes the database connection, worker and
// screen, so it has to stay declared last.
class QueryDeskTest : public ::testing::Test {
protected:
    // Stops the test at once if the temporary database could not be made, printing the reason.
    void SetUp() override { ASSERT_TRUE(m_database.IsValid()) << m_database.Error().toStdString(); }

    void Store(const QString& code, const QString& number, const QString& value, const QString& date)
    {
        // Every row gets the same operation date 2024-06-30, status '1' and remark 差旅; the invoice
        // date goes between # marks as a date literal. The look-up test expects that operation
        // date back.
        m_database.Run(QStringLiteral("INSERT INTO INVOICE(INV_CODE, INV_NUMBER, INV_VALUE, INV_DATE, INV_OPDATE, "
                                      "INV_STATUS, INV_BACKUP) VALUES('%1', '%2', '%3', #%4#, #2024-06-30#, '1', '差旅')")
                           .arg(code, number, value, date));
    }
    // A, B, C by invoice date, with amounts that order them B, C, A.
    void StoreThree()
    {
        // After an unsorted query these three are listed with keys 0, 1 and 2 in this order.
        Store("4403001", "00000001", "900.5", "2024-03-01");
        Store("4403002", "00000002", "12", "2024-03-02");
        Store("4403003", "00000003", "100.00", "2024-03-03");
    }

    // One column of the list as shown, top to bottom.
    QStringList Column(int column) const
    {
        QStringList texts;
        // Read afresh on each call, so the texts reflect the latest Query, Sort or Void.
        const InvoiceListModel& list = m_desk.List();
        for (int row = 0; row < list.rowCount(); ++row)
            texts << list.data(list.index(row, column)).toString();
        return texts;
    }
    // Counts voided rows too, which shows that voiding marks rows rather than deleting them.
    int Stored() const { return int(m_database.ReadRows("select * from INVOICE").size()); }
    int Voided() const { return int(m_database.ReadRows("select * from INVOICE where INV_VOIDED = 1").size()); }
    QString ReasonOf(const QString& number) const
    {
        const auto rows = m_database.ReadRows(
            QStringLiteral("select INV_VOIDREASON from INVOICE where INV_NUMBER = '%1'").arg(number));
        // An empty text when no row has that number.
        return rows.isEmpty() ? QString() : rows[0].value("INV_VOIDREASON").ToText();
    }

    TempInvoiceDatabase m_database;
    ScriptedScreen m_screen;
    DeskWorker m_worker;
    QueryDesk m_desk{m_database.Connection(), m_worker, m_screen};
};

TEST_F(QueryDeskTest, SortsByAColumnBothWaysAndASelectedRowKeepsItsKey)
{
    StoreThree();
    // A default condition lists every stored invoice, and a fresh query selects nothing.
    const QueryDesk::Outcome queried = m_desk.Query(QueryCondition());
    EXPECT_EQ(queried.select, std::vector<QueryDesk::RowKey>());
    EXPECT_EQ(Column(0), QStringList({"0", "1", "2"}));
    // Amounts are shown with two decimals: "900.5" becomes 900.50 and "12" becomes 12.00.
    EXPECT_EQ(Column(3), QStringList({"900.50", "12.00", "100.00"})); // amounts as shown
    // 900.50 + 12.00 + 100.00 = 1,012.50.
    EXPECT_EQ(m_desk.Summary(), QStringLiteral("共 3 张，金额合计 ¥1,012.50"));

    // By amount as numbers, the key of the selected row (1, "12.00") followed.
    QueryDesk::Outcome sorted = m_desk.Sort(3, {1});
    // Numeric order 12 < 100 < 900.5 gives keys 1, 2, 0; sorting the texts would have put "100.00"
    // before "12.00" and given 2, 1, 0.
    EXPECT_EQ(Column(0), QStringList({"1", "2", "0"}));
    ASSERT_EQ(sorted.select, std::vector<QueryDesk::RowKey>{1});
    // ShownRowOf maps a key to its shown row, and KeyAt maps a shown row back to its key.
    EXPECT_EQ(m_desk.List().ShownRowOf(1), 0);
    EXPECT_EQ(m_desk.List().KeyAt(2), 0);

    // Sorting the same column again flips it to descending: 900.5, 100, 12, so key 1 moves to the
    // bottom row.
    sorted = m_desk.Sort(3, {1});
    EXPECT_TRUE(m_desk.SortDescending());
    EXPECT_EQ(Column(0), QStringList({"0", "2", "1"}));
    EXPECT_EQ(m_desk.List().ShownRowOf(1), 2);
    // Several selected rows would scatter: none stays selected.
    EXPECT_EQ(m_desk.Sort(1, {0, 1}).select, std::vector<QueryDesk::RowKey>());

    // The next query keeps the order the clerk chose.
    m_desk.Query(QueryCondition());
    // The last sort, ascending by code on column 1, is applied again to the new result.
    EXPECT_EQ(Column(1), QStringList({"4403001", "4403002", "4403003"}));
    EXPECT_TRUE(m_screen.prompts.isEmpty());
}

TEST_F(QueryDeskTest, RefusedAndEmptyQueriesPromptAndListNothing)
{
    QueryCondition reversed;
    reversed.from = "2024-03-02";
    reversed.to = "2024-03-01";
    // A range whose end lies before its start is refused with a prompt, and nothing is listed.
    m_desk.Query(reversed);
    // The database is empty, so this query prompts that nothing was found.
    m_desk.Query(QueryCondition());
    EXPECT_EQ(m_screen.prompts, QStringList({QStringLiteral("日期有误，截止日期不能早于起始日期！"),
                                             QStringLiteral("未查询到符合条件的发票信息！")}));
    EXPECT_EQ(m_desk.List().rowCount(), 0);
    EXPECT_EQ(m_desk.Summary(), "");
}

TEST_F(QueryDeskTest, SelectedInvoicesAreVoidedWithAReasonInOneTransactionOrNotAtAll)
{
    StoreThree();
    m_desk.Query(QueryCondition());
    // By amount the shown keys are 1, 2, 0, so key 2 is above key 0.
    m_desk.Sort(3, {}); // keys 1, 2, 0 shown

    // Cancelled: nothing is voided.
    EXPECT_FALSE(m_desk.Void({0, 2}).todayCountChanged);
    ASSERT_EQ(m_screen.textRequests.size(), 1u);
    const DeskScreen::TextRequest& asked = m_screen.textRequests[0];
    // The invoices are named as keys 0 then 2, not in their shown order, where key 2 comes first.
    EXPECT_EQ(asked.text, QStringLiteral("作废所选的2张发票：00000001（金额 900.50）、00000003（金额 100.00）。"));
    EXPECT_EQ(asked.choices, InvoiceChanges::VoidReasons());
    EXPECT_TRUE(asked.destructive);
    // Two invoices need no typed count; the six-invoice test below does.
    EXPECT_EQ(asked.typedCount, 0);
    EXPECT_EQ(Voided(), 0);

    // "其他" needs the clerk's words: asked again, saying so.
    const int other = int(InvoiceChanges::VoidReasons().size()) - 1;
    m_screen.textAnswers = {DeskScreen::TextAnswer{other, QStringLiteral("  "), {}}};
    m_desk.Void({0, 2});
    // Three requests: the cancelled one, the one answered with blanks, and a repeat naming the
    // problem. The repeat has no scripted answer left, so it is cancelled.
    ASSERT_EQ(m_screen.textRequests.size(), 3u);
    EXPECT_EQ(m_screen.textRequests[2].problem, QStringLiteral("请填写作废原因。"));

    // The database refuses the second of the two: the first stays live too.
    m_database.Run("CREATE TRIGGER keep_third BEFORE UPDATE ON INVOICE WHEN CAST(OLD.INV_CODE AS INTEGER) = 4403003 "
                   "BEGIN SELECT RAISE(ABORT, \"kept\"); END");
    m_screen.textAnswers = {DeskScreen::TextAnswer{0, QString(), {}}};
    const QueryDesk::Outcome refused = m_desk.Void({0, 2});
    ASSERT_TRUE(refused.state);
    EXPECT_TRUE(refused.state->error);
    EXPECT_EQ(refused.state->text, QStringLiteral("作废失败，所选发票均未作废。"));
    EXPECT_FALSE(refused.todayCountChanged);
    EXPECT_EQ(Voided(), 0);
    // A refused void leaves the list as it was.
    EXPECT_EQ(Column(0), QStringList({"1", "2", "0"}));
    ASSERT_EQ(m_screen.errors.size(), 1u); // the engine's reason, once
    EXPECT_TRUE(m_screen.errors.first().contains(QStringLiteral("kept"))) << m_screen.errors.first().toStdString();

    m_database.Run("DROP TRIGGER keep_third");
    m_screen.textAnswers = {DeskScreen::TextAnswer{1, QStringLiteral("重复录入"), {}}};
    const QueryDesk::Outcome voided = m_desk.Void({0, 2});
    EXPECT_TRUE(voided.todayCountChanged);
    EXPECT_EQ(Stored(), 3); // nothing is deleted
    EXPECT_EQ(Voided(), 2);
    // The stored reason joins the chosen reason and the typed words with a full-width colon.
    EXPECT_EQ(ReasonOf("00000001"), QStringLiteral("登记错误：重复录入"));
    // Voided rows leave the list, and the remaining row keeps key 1.
    EXPECT_EQ(Column(0), QStringList({"1"})); // the rest keeps its key
    EXPECT_EQ(m_desk.Summary(), QStringLiteral("共 1 张，金额合计 ¥12.00"));
}

TEST_F(QueryDeskTest, VoidedInvoicesAreListedGreyedOnRequestUncountedAndCanBeRestored)
{
    StoreThree();
    m_desk.Query(QueryCondition());
    m_screen.textAnswers = {DeskScreen::TextAnswer{0, QString(), {}}};
    m_desk.Void({0});

    QueryCondition withVoided;
    withVoided.includeVoided = true;
    m_desk.Query(withVoided);
    ASSERT_EQ(m_desk.List().rowCount(), 3);
    // Only the two live invoices are counted: 12 + 100 = 112.
    EXPECT_EQ(m_desk.Summary(), QStringLiteral("共 2 张，金额合计 ¥112.00；另列出已作废 1 张，不计入"));
    const int voidedRow = m_desk.List().ShownRowOf(0);
    const QModelIndex voidedCell = m_desk.List().index(voidedRow, 1);
    EXPECT_TRUE(m_desk.List().data(voidedCell, Qt::ForegroundRole).isValid());
    EXPECT_TRUE(m_desk.List().data(voidedCell, Qt::ToolTipRole).toString().contains(QStringLiteral("重复报销")));
    EXPECT_FALSE(m_desk.List().data(m_desk.List().index(m_desk.List().ShownRowOf(1), 1), Qt::ForegroundRole).isValid());

    // The button restores only a selection of voided invoices alone.
    EXPECT_EQ(m_desk.ActionFor({0}), QueryDesk::SelectionAction::Restore);
    EXPECT_EQ(m_desk.ActionFor({0, 1}), QueryDesk::SelectionAction::Void);
    EXPECT_EQ(m_desk.ActionFor({}), QueryDesk::SelectionAction::None);

    // Restoring asks for a reason of its own, with no list.
    m_screen.textAnswers = {DeskScreen::TextAnswer{-1, QStringLiteral("误作废"), {}}};
    const QueryDesk::Outcome restored = m_desk.Restore({0});
    EXPECT_TRUE(m_screen.textRequests.back().choices.isEmpty());
    EXPECT_EQ(Voided(), 0);
    // The restored invoice stays selected by its key.
    ASSERT_EQ(restored.select, std::vector<QueryDesk::RowKey>{0});
    EXPECT_EQ(m_desk.Summary(), QStringLiteral("共 3 张，金额合计 ¥1,012.50"));
}

// A scan on the page tells a voided invoice from a reimbursed one.
TEST_F(QueryDeskTest, AScannedVoidedInvoiceIsToldAsVoided)
{
    Store("4200161350", "00015045", "165106.00", "2016-05-01");
    m_desk.Query(QueryCondition());
    m_screen.textAnswers = {DeskScreen::TextAnswer{0, QString(), {}}};
    m_desk.Void({0});
    const QueryDesk::Outcome looked =
        m_desk.LookUp("01,04,4200161350,00015045,165106.00,20160501,48114255542168294433,DBFE,", kToday);
    ASSERT_TRUE(looked.state);
    // The look-up text names the void and its reason in brackets.
    EXPECT_TRUE(looked.state->text.contains(QStringLiteral("作废（重复报销）"))) << looked.state->text.toStdString();
}

TEST_F(QueryDeskTest, VoidingMoreThanAHandfulAsksForTheCountTyped)
{
    for (int i = 1; i <= 6; ++i)
        Store(QStringLiteral("440300%1").arg(i), QStringLiteral("0000010%1").arg(i), "10", "2024-03-01");
    m_desk.Query(QueryCondition());
    // The first typed count, 5, does not match the six selected; the second matches once the
    // spaces are trimmed.
    m_screen.textAnswers = {DeskScreen::TextAnswer{0, QString(), QStringLiteral("5")},
                            DeskScreen::TextAnswer{0, QString(), QStringLiteral(" 6 ")}};
    m_desk.Void({0, 1, 2, 3, 4, 5});
    ASSERT_EQ(m_screen.textRequests.size(), 2u);
    // The count the clerk must type equals the number of selected invoices.
    EXPECT_EQ(m_screen.textRequests[0].typedCount, 6);
    EXPECT_EQ(m_screen.textRequests[1].problem, QStringLiteral("请输入所选的张数 6 以确认作废。"));
    EXPECT_EQ(Voided(), 6);
}

TEST_F(QueryDeskTest, ARemarkIsCorrectedAfterItsCheck)
{
    StoreThree();
    m_desk.Query(QueryCondition());
    // The first remark ends in a right-to-left override control character and is refused; the
    // second is accepted trimmed.
    m_screen.textAnswers = {DeskScreen::TextAnswer{-1, QStringLiteral("张三\u202e"), {}},
                            DeskScreen::TextAnswer{-1, QStringLiteral(" 张三 "), {}}};
    const QueryDesk::Outcome edited = m_desk.EditRemark({1});
    ASSERT_EQ(m_screen.textRequests.size(), 2u);
    // The request starts from the remark already stored.
    EXPECT_EQ(m_screen.textRequests[0].initial, QStringLiteral("差旅"));
    EXPECT_FALSE(m_screen.textRequests[1].problem.isEmpty());
    const auto rows = m_database.ReadRows("select INV_BACKUP from INVOICE where INV_NUMBER = '00000002'");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value("INV_BACKUP").ToText(), QStringLiteral("张三"));
    EXPECT_EQ(edited.select, std::vector<QueryDesk::RowKey>{1});
    // The listed row carries the new remark without another query.
    EXPECT_EQ(m_desk.List().RowOf(1)->Backup, QStringLiteral("张三"));

    // Several selected: which one is not guessed.
    m_desk.EditRemark({0, 1});
    EXPECT_EQ(m_screen.prompts.back(), QStringLiteral("请选择一张发票再修改备注。"));
}

TEST_F(QueryDeskTest, AScannedInvoiceGoesToTheTopSelectedAndAnUnknownOneSelectsNothing)
{
    StoreThree();
    Store("4200161350", "00015045", "165106.00", "2016-05-01");
    m_desk.Query(QueryCondition());
    m_desk.Sort(2, {}); // a sort the look-up undoes
    // Sorting column 2 twice leaves it descending, the state the look-up resets.
    m_desk.Sort(2, {});

    const QueryDesk::Outcome found =
        m_desk.LookUp("01,04,4200161350,00015045,165106.00,20160501,48114255542168294433,DBFE,", kToday);
    ASSERT_TRUE(found.state);
    // The date is formatted the way engine::Variant formats the stored operation date.
    EXPECT_EQ(found.state->text, QStringLiteral("该发票已于【%1】报销入库")
                                     .arg(engine::Variant::FromDate(QDate(2024, 6, 30)).ToText()));
    EXPECT_EQ(found.select, std::vector<QueryDesk::RowKey>{0});
    EXPECT_EQ(m_desk.SortColumn(), -1);
    // The found invoice is moved to the top, the rest keep their stored order, and keys are
    // numbered afresh from the top.
    EXPECT_EQ(Column(2), QStringList({"00015045", "00000001", "00000002", "00000003"}));
    EXPECT_EQ(Column(0), QStringList({"0", "1", "2", "3"}));

    // A well-formed payload for an invoice that is not stored gives no error, selects nothing and
    // leaves the list alone.
    const QueryDesk::Outcome unknown = m_desk.LookUp("01,04,4200161350,00015046,1.00,20160501,1", kToday);
    EXPECT_EQ(unknown.state->text, QStringLiteral("该发票尚未报销入库"));
    EXPECT_FALSE(unknown.state->error);
    EXPECT_EQ(unknown.select, std::vector<QueryDesk::RowKey>());
    EXPECT_EQ(m_desk.List().rowCount(), 4);

    const QueryDesk::Outcome rejected = m_desk.LookUp("01,04,4200161350", kToday);
    EXPECT_TRUE(rejected.state->error);
    // An unreadable payload yields no selection at all, which differs from the empty selection of
    // an unknown invoice.
    EXPECT_FALSE(rejected.select);
    EXPECT_EQ(Stored(), 4);
}

TEST_F(QueryDeskTest, ExportWritesTheShownRowsInTheirOrder)
{
    // With nothing listed, Export prompts and does not open the picker.
    m_desk.Export(kToday);
    EXPECT_EQ(m_screen.prompts, QStringList{QStringLiteral("列表中没有发票，请先查询。")});

    StoreThree();
    m_desk.Query(QueryCondition());
    m_desk.Sort(3, {});
    m_screen.saveFile = m_database.Directory() + "/list.csv";
    m_desk.Export(kToday);
    ASSERT_EQ(m_screen.suggestedSaves.size(), 1);
    EXPECT_TRUE(m_screen.suggestedSaves[0].endsWith(QStringLiteral("发票清单_20241231.xlsx")));
    EXPECT_TRUE(m_screen.prompts.last().startsWith(QStringLiteral("已导出 3 张发票到："))) << m_screen.prompts.last().toStdString();

    QFile file(m_screen.saveFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Lines end with CRLF.
    const QStringList lines = QString::fromUtf8(file.readAll()).split("\r\n", Qt::SkipEmptyParts);
    // A header, three invoices and the total line.
    ASSERT_EQ(lines.size(), 5);
    // Code and number are written as quoted ="…" formulas, so a spreadsheet keeps them as text
    // with their leading zeros; rows follow the shown order by amount.
    EXPECT_TRUE(lines[1].startsWith(R"(1,"=""4403002""","=""00000002""",12.00,)")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith("2,")) << lines[2].toStdString();
    EXPECT_TRUE(lines[3].startsWith("0,")) << lines[3].toStdString();
    // The total is the sum of the shown rows, 1012.50, written without a thousands separator.
    EXPECT_EQ(lines[4], QStringLiteral("合计,3 张,,1012.50,,,,,,,,,"));

    // Cancelled: nothing written, nothing said.
    m_screen.saveFile.clear();
    // An empty path from the picker means the clerk cancelled, so no prompt may be added.
    const qsizetype said = m_screen.prompts.size();
    m_desk.Export(kToday);
    EXPECT_EQ(m_screen.prompts.size(), said);
}

} // namespace
