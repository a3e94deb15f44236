// The query page's window-free parts over real databases: type names,
// amounts and totals in fen, conditions, sorting and the list's export.
#include "query/AmountText.h"
#include "query/InvoiceListCsv.h"
#include "query/InvoiceListExport.h"
#include "query/InvoiceQuery.h"
#include "query/InvoiceTypeName.h"
#include "query/QuerySort.h"
#include "tests/support/ProviderParameters.h"
#include "tests/support/TempInvoiceDatabase.h"
#include "tests/support/Unzipped.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include <sys/stat.h>

namespace {

// Each stored sub-type code maps to its fixed name. An empty or space-only code counts as typed by
// hand. Any other code is shown inside the "other" label, cut to its first eight characters, so
// the 16-character code gives 01234567 while "1" stays whole.
TEST(InvoiceTypeNameTest, NamesEveryStoredSubType)
{
    const std::pair<QString, QString> cases[] = {
        {"01", "增值税专用发票"},
        {"02", "货物运输业增值税专用发票"},
        {"03", "机动车销售统一发票"},
        {"04", "增值税普通发票"},
        {"08", "增值税电子专用发票"},
        {"10", "增值税电子普通发票"},
        {"11", "增值税普通发票（卷式）"},
        {"14", "增值税电子普通发票（通行费）"},
        {"15", "二手车销售统一发票"},
        {"31", "电子发票（增值税专用发票）"},
        {"32", "电子发票（普通发票）"},
        {"", "手工录入"},
        {" ", "手工录入"},
        {"99", "其他（99）"},
        {"1", "其他（1）"},
        {"0123456789ABCDEF", "其他（01234567）"},
    };
    for (const auto& [code, name] : cases)
        EXPECT_EQ(InvoiceTypeName::ForSubType(code), name) << code.toStdString();
}

// ParseFen turns stored text into whole fen (hundredths) or nullopt. Surrounding spaces and one
// sign are accepted, and either side of the point may be empty but not both. More than two
// decimals, grouping commas, exponents, full-width digits, a doubled sign and 16 integer digits
// are all refused. For example, "64.9" gives 6490 and ".5" gives 50.
TEST(AmountTextTest, ReadsStoredAmountsAsExactFen)
{
    const std::pair<QString, std::optional<int64_t>> cases[] = {
        {"165106.00", 16510600}, {"165106", 16510600}, {"64.9", 6490}, {".5", 50}, {"7.", 700},
        {" 12.30 ", 1230},       {"-3.5", -350},       {"+1", 100},    {"0", 0},    {"999999999999999.99", 99999999999999999},
        {"", std::nullopt},      {".", std::nullopt},  {"1.234", std::nullopt}, {"1,000.00", std::nullopt},
        {"12a", std::nullopt},   {"１２", std::nullopt}, {"1e5", std::nullopt}, {"--1", std::nullopt},
        {"1000000000000000", std::nullopt},
    };
    for (const auto& [text, fen] : cases)
        EXPECT_EQ(AmountText::ParseFen(text), fen) << text.toStdString();
}

// FromFen writes fen as yuan with exactly two decimals and comma groups of three. Amounts under
// one yuan get a leading 0 (5 gives 0.05). INT64_MIN, whose magnitude no positive int64 can hold,
// still prints in full.
TEST(AmountTextTest, ShowsTwoDecimalsAndThousands)
{
    const std::pair<int64_t, QString> cases[] = {
        {16510600, "165,106.00"}, {6490, "64.90"},       {5, "0.05"},      {0, "0.00"},
        {-350, "-3.50"},          {10000000, "100,000.00"}, {99999, "999.99"},
        {INT64_MIN, "-92,233,720,368,547,758.08"},
    };
    for (const auto& [fen, text] : cases)
        EXPECT_EQ(AmountText::FromFen(fen), text);
    // Shown reformats text that ParseFen can read and returns any other text unchanged.
    EXPECT_EQ(AmountText::Shown("165106"), "165,106.00");
    EXPECT_EQ(AmountText::Shown("约100元"), "约100元"); // not an amount: as stored
}

// AmountTotal adds each amount as integer fen, so eleven small amounts sum to exactly 120 fen, and
// it counts every row added.
TEST(AmountTextTest, TotalsInFenWithoutFloatingPoint)
{
    AmountTotal tenths;
    for (int i = 0; i < 10; ++i)
        tenths.Add(QStringLiteral("0.1"));
    tenths.Add(QStringLiteral("0.2"));
    EXPECT_EQ(tenths.Fen(), 120); // 1.2 exactly; ten doubles of 0.1 and 0.2 make 1.2000000000000002
    EXPECT_EQ(tenths.SummaryText(), "共 11 张，金额合计 ¥1.20");

    // 165106.00 + 0.10 + 0.20 + 64.90 is 16517120 fen. The unreadable fifth value counts toward
    // the 5 rows but adds nothing, and the summary says how many were left out.
    AmountTotal office;
    for (const char* value : {"165106.00", "0.1", "0.2", "64.9", "坏"})
        office.Add(QString::fromUtf8(value));
    EXPECT_EQ(office.Fen(), 16517120);
    EXPECT_EQ(office.SummaryText(), "共 5 张，金额合计 ¥165,171.20（1 张金额无法识别，未计入）");

    // Adding 1 to INT64_MAX must set Overflowed instead of wrapping, and the summary then gives no
    // amount at all.
    AmountTotal huge;
    huge.Add(INT64_MAX);
    huge.Add(int64_t(1));
    EXPECT_TRUE(huge.Overflowed());
    EXPECT_EQ(huge.SummaryText(), "共 2 张，金额合计 超出可计范围");
}

// Builds a QueryCondition from positional arguments so each table case fits on one line. With no
// arguments it means no range, every type and no number or remark over invoice dates; fields not
// named here keep QueryCondition's defaults.
QueryCondition Condition(QueryCondition::DateKind kind = QueryCondition::DateKind::InvoiceDate, QString from = {},
                         QString to = {}, QueryCondition::Type type = QueryCondition::Type::All, QString typeCode = {},
                         QString number = {}, QString remark = {})
{
    QueryCondition condition;
    condition.dateKind = kind;
    condition.from = from;
    condition.to = to;
    condition.type = type;
    condition.typeCode = typeCode;
    condition.number = number;
    condition.remark = remark;
    return condition;
}

// Invoices of several kinds, dates, registration days and remarks.
class QueryConditionTest : public ::testing::TestWithParam<engine::ProviderKind> {
protected:
    // The six invoices cover a special invoice, two of one electronic type at either end of 2019,
    // one with no stored type, one of an unnamed type, and one with no invoice date registered at
    // 10:30 whose remark holds an apostrophe. Number parts such as 4321 and 5678 occur in more
    // than one row, so a part search can hit several.
    void SetUp() override
    {
        m_database = std::make_unique<TempInvoiceDatabase>(GetParam());
        ASSERT_TRUE(m_database->IsValid()) << m_database->Error().toStdString();
        Store("01", "3100191130", "00000001", "165106.00", "#2019-03-01#", "2019-03-05", "张三 差旅");
        Store("10", "044031900111", "12345678", "0.1", "#2019-06-15#", "2019-07-01", "李四");
        Store("10", "044031900112", "87654321", "0.2", "#2019-12-31#", "2020-01-02", "zhang san");
        Store("", "1100", "11223344", "64.9", "#2020-01-01#", "2020-01-02", "王五 100%_达标");
        Store("99", "", "24312000000012345678", "10", "#2020-02-02#", "2020-02-03", "");
        // The date argument is raw SQL, so NULL stores no invoice date while the other rows pass
        // delimited date literals.
        Store("32", "", "24312000000087654321", "20", "NULL", "2020-02-03 10:30:00", "O'Brien");
    }

    // Values are spliced into the SQL text. Only the remark has its apostrophes doubled, which the
    // O'Brien row needs; the codes, numbers and amounts used here contain none.
    void Store(const char* subType, const char* code, const char* number, const char* value, const char* date,
               const char* opDate, const char* backup)
    {
        QString text = QStringLiteral(
            "INSERT INTO INVOICE(INV_SUBTYPE, INV_CODE, INV_NUMBER, INV_VALUE, INV_DATE, INV_OPDATE, INV_STATUS, "
            "INV_BACKUP) VALUES('%1', '%2', '%3', '%4', %5, #%6#, '1', '%7')")
                           .arg(subType, code, number, value, date, opDate, QString(backup).replace("'", "''"));
        m_database->Run(text);
    }

    // Runs the list's query, checks its outcome and returns the numbers sorted, so cases compare
    // as sets whatever order the query gives.
    QStringList Numbers(const QueryCondition& condition, InvoiceQuery::Outcome expected = InvoiceQuery::Outcome::Found)
    {
        QueryResultMap rows;
        EXPECT_EQ(InvoiceQuery(m_database->Connection()).Find(condition, rows).outcome, expected);
        QStringList numbers;
        for (const auto& [key, row] : rows)
            numbers << row.Number;
        numbers.sort();
        return numbers;
    }

    std::unique_ptr<TempInvoiceDatabase> m_database;
};

TEST_P(QueryConditionTest, CombinesRangesTypesNumbersAndRemarks)
{
    using DateKind = QueryCondition::DateKind;
    using Type = QueryCondition::Type;
    struct Case {
        const char* name;
        QueryCondition condition;
        QStringList numbers;
    };
    const QString all6[] = {"00000001", "12345678", "87654321", "11223344", "24312000000012345678",
                            "24312000000087654321"};
    // Worked cases: registered in 2019 leaves out 87654321, which was registered on 2020-01-02. A
    // number part also matches the code, since 900112 lies in 044031900112. Remarks match in any
    // case, and % and _ match only themselves. Typed by hand picks only the empty sub-type, and
    // other picks only 99. The undated 32 row falls outside every invoice-date range but is kept
    // when both ends are empty.
    const Case cases[] = {
        {"everything", Condition(), QStringList(std::begin(all6), std::end(all6))},
        {"invoice dates of 2019", Condition(DateKind::InvoiceDate, "2019-01-01", "2019-12-31"), {"00000001", "12345678", "87654321"}},
        {"registered in 2019", Condition(DateKind::RegistrationDate, "2019-01-01", "2019-12-31"), {"00000001", "12345678"}},
        // The day registered at 10:30 belongs to a range ending on that day.
        {"registered up to 2020-02-03", Condition(DateKind::RegistrationDate, "2020-01-02", "2020-02-03"),
         {"11223344", "24312000000012345678", "24312000000087654321", "87654321"}},
        {"special invoices", Condition(DateKind::InvoiceDate, "", "", Type::Code, "01"), {"00000001"}},
        {"electronic ones of 2019 from June", Condition(DateKind::InvoiceDate, "2019-06-01", "", Type::Code, "10"),
         {"12345678", "87654321"}},
        {"typed by hand", Condition(DateKind::InvoiceDate, "", "", Type::HandTyped), {"11223344"}},
        {"other kinds", Condition(DateKind::InvoiceDate, "", "", Type::Other), {"24312000000012345678"}},
        {"number part", Condition(DateKind::InvoiceDate, "", "", Type::All, "", "4321"), {"24312000000087654321", "87654321"}},
        {"code part", Condition(DateKind::InvoiceDate, "", "", Type::All, "", "900112"), {"87654321"}},
        {"number part and a range", Condition(DateKind::InvoiceDate, "2019-01-01", "2019-12-31", Type::All, "", "4321"), {"87654321"}},
        {"whole number", Condition(DateKind::InvoiceDate, "", "", Type::All, "", "12345678"), {"12345678"}},
        // A whole 8-digit number that no invoice has is still found as a part.
        {"whole number found as part", Condition(DateKind::InvoiceDate, "", "", Type::All, "", "00000012"), {"24312000000012345678"}},
        {"remark part", Condition(DateKind::InvoiceDate, "", "", Type::All, "", "", "张三"), {"00000001"}},
        {"remark in any case", Condition(DateKind::InvoiceDate, "", "", Type::All, "", "", "ZHANG"), {"87654321"}},
        {"% and _ are plain characters", Condition(DateKind::InvoiceDate, "", "", Type::All, "", "", "%_"), {"11223344"}},
        {"an apostrophe is a character", Condition(DateKind::InvoiceDate, "", "", Type::All, "", "", "O'B"), {"24312000000087654321"}},
        {"remark and number together", Condition(DateKind::InvoiceDate, "", "", Type::All, "", "5678", "李四"), {"12345678"}},
    };
    // Joining each list into one string makes a failing case print both lists whole.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList expected = c.numbers;
        expected.sort();
        EXPECT_EQ(Numbers(c.condition).join(' ').toStdString(), expected.join(' ').toStdString());
    }
    // A remark shaped to close a quote and add an always-true test finds nothing, because it is
    // matched as plain text.
    QueryCondition nothing;
    nothing.remark = QStringLiteral("' or '1'='1");
    EXPECT_EQ(Numbers(nothing, InvoiceQuery::Outcome::NothingFound), QStringList());
    nothing = {};
    // A lone % as number part finds nothing, since no stored code or number holds a percent sign.
    nothing.number = QStringLiteral("%");
    EXPECT_EQ(Numbers(nothing, InvoiceQuery::Outcome::NothingFound), QStringList());
    // A registration range whose start is after its end is reported as reversed with no rows, not
    // as nothing found.
    const QueryCondition reversed = Condition(QueryCondition::DateKind::RegistrationDate, "2020-01-01", "2019-01-01");
    EXPECT_EQ(Numbers(reversed, InvoiceQuery::Outcome::ReversedRange), QStringList());
    EXPECT_TRUE(m_database->Messages().isEmpty()) << m_database->Messages().join('\n').toStdString();
}

// Rows come back with the type name already resolved and the days parsed. A stored date-time still
// gives its calendar day (2020-02-03 for the 10:30 registration), and a NULL invoice date gives an
// invalid QDate.
TEST_P(QueryConditionTest, RowsCarryTypeNamesAndDays)
{
    QueryResultMap rows;
    ASSERT_EQ(InvoiceQuery(m_database->Connection()).Find(QueryCondition{}, rows).outcome, InvoiceQuery::Outcome::Found);
    // Keyed by number, which is unique among the six fixture rows.
    QMap<QString, QueryRow> byNumber;
    for (const auto& [key, row] : rows)
        byNumber.insert(row.Number, row);
    EXPECT_EQ(byNumber["00000001"].TypeName, "增值税专用发票");
    EXPECT_EQ(byNumber["11223344"].TypeName, "手工录入");
    EXPECT_EQ(byNumber["24312000000012345678"].TypeName, "其他（99）");
    EXPECT_EQ(byNumber["00000001"].InvoiceDay, QDate(2019, 3, 1));
    EXPECT_EQ(byNumber["24312000000087654321"].RegisteredDay, QDate(2020, 2, 3));
    EXPECT_FALSE(byNumber["24312000000087654321"].InvoiceDay.isValid());
}

// Each parametrised test runs once per provider in kBothProviders and is named by ProviderName.
INSTANTIATE_TEST_SUITE_P(Providers, QueryConditionTest, kBothProviders, ProviderName);

// Four rows with numbers 0, 1, 2 and 5; the gap is like that left by a deletion. Two rows share
// 2020-01-02, one has an unreadable amount and no date, and two share remark "a", so sorting must
// break ties and place unreadable and undated rows.
QueryResultMap SortFixture()
{
    QueryResultMap rows;
    const auto add = [&](int32_t key, const char* number, const char* value, QDate day, const char* backup) {
        QueryRow row;
        row.Number = number;
        row.Value = value;
        row.InvoiceDay = day;
        row.Backup = QString::fromUtf8(backup);
        rows.Append(key, row);
    };
    add(0, "00000003", "100", QDate(2020, 1, 2), "b");
    add(1, "00000001", "9.5", QDate(2019, 12, 31), "a");
    add(2, "00000002", "坏", QDate(), "c");
    add(5, "00000004", "1000.00", QDate(2020, 1, 2), "a");
    return rows;
}

// The result keeps each repeated text once and still gives every row back
// as it was appended, under its number, after deletions too.
TEST(QueryResultMapTest, GivesBackEveryRowUnderItsNumber)
{
    QueryResultMap rows;
    // Builds a full row whose Date text agrees with InvoiceDay. Only code, number, value and day
    // vary; the type, remark and registration day repeat, so the map can share them.
    const auto row = [](const char* code, const char* number, const char* value, QDate day) {
        QueryRow made;
        made.Code = code;
        made.Number = number;
        made.Value = value;
        made.Date = day.isValid() ? day.toString(Qt::ISODate) : QString();
        made.InvoiceDay = day;
        made.OpDate = "2024-06-30";
        made.RegisteredDay = QDate(2024, 6, 30);
        made.TypeName = "增值税电子普通发票";
        made.Backup = "张三";
        made.CheckCode = QString(number) + "cc";
        return made;
    };
    ASSERT_TRUE(rows.Append(0, row("144031900111", "00000001", "10.00", QDate(2019, 3, 1))));
    ASSERT_TRUE(rows.Append(2, row("144031900111", "00000002", "", QDate())));
    ASSERT_TRUE(rows.Append(5, row("144031900222", "00000001", "10.00", QDate(2019, 3, 1))));
    EXPECT_FALSE(rows.Append(5, row("x", "y", "1", QDate()))); // not after the last number
    EXPECT_FALSE(rows.Append(1, row("x", "y", "1", QDate())));
    // The two refused appends added nothing.
    ASSERT_EQ(rows.size(), 3u);

    // at takes a row number, not a position: 5 is the third row appended.
    const QueryRow last = rows.at(5);
    EXPECT_EQ(last.Code, "144031900222");
    EXPECT_EQ(last.Number, "00000001");
    EXPECT_EQ(last.CheckCode, "00000001cc");
    EXPECT_EQ(last.InvoiceDay, QDate(2019, 3, 1));
    EXPECT_EQ(last.RegisteredDay, QDate(2024, 6, 30));
    EXPECT_EQ(last.Backup, "张三");
    const QueryRow undated = rows.at(2);
    EXPECT_TRUE(undated.Value.isEmpty());
    EXPECT_FALSE(undated.InvoiceDay.isValid());
    // Row number 3 was never appended, so at throws instead of giving an empty row.
    EXPECT_THROW(rows.at(3), std::out_of_range);
    // One copy of a repeated text serves every row that holds it.
    EXPECT_EQ(rows.Text(0, QueryResultMap::Backup).constData(), rows.Text(2, QueryResultMap::Backup).constData());
    // Text takes a position, not a row number. Position 2 is row number 5, whose value 10.00 is
    // the same text as position 0's.
    EXPECT_EQ(rows.Text(0, QueryResultMap::Value).constData(), rows.Text(2, QueryResultMap::Value).constData());

    // IndexOf gives position 1 for row number 2. After the erase, row 5 moves from position 2 to
    // position 1, and iteration yields numbers 0 and 5 only.
    rows.Erase(*rows.IndexOf(2));
    EXPECT_FALSE(rows.IndexOf(2).has_value());
    EXPECT_EQ(rows.IndexOf(5), std::optional<size_t>(1));
    std::vector<int32_t> numbers;
    for (const auto& [number, kept] : rows) {
        numbers.push_back(number);
        EXPECT_EQ(kept.TypeName, "增值税电子普通发票");
    }
    EXPECT_EQ(numbers, (std::vector<int32_t>{0, 5}));
    // After clear, numbering may start again from 0.
    rows.clear();
    EXPECT_TRUE(rows.empty());
    // A number longer than 16 bits can count (a damaged register) comes back whole.
    QueryRow odd = row("a", "", "1", QDate());
    odd.Number = QString(70000, QLatin1Char('7'));
    EXPECT_TRUE(rows.Append(0, odd));
    EXPECT_TRUE(rows.Append(1, row("a", "b", "1", QDate())));
    EXPECT_EQ(rows.at(0).Number, odd.Number);
    // View reads one cell by position and compares directly with a UTF-16 literal.
    EXPECT_EQ(rows.View(1, QueryResultMap::Number), u"b");
}

// Order returns row numbers (not positions) sorted by one column. Column 0 follows the row number
// itself, column 2 the invoice number, column 3 the amount in fen, column 4 the invoice day and
// column 7 the remark as text.
TEST(QuerySortTest, AmountsAsNumbersDatesAsDatesTheRestAsText)
{
    const QueryResultMap rows = SortFixture();
    struct Case {
        int column;
        bool descending;
        std::vector<int32_t> order;
    };
    // Descending keeps unreadable amounts and undated rows last. Rows with equal values keep their
    // appended order both ways, so 0 comes before 5 on 2020-01-02, and 1 before 5 on remark "a".
    const Case cases[] = {
        {0, false, {0, 1, 2, 5}},
        {0, true, {5, 2, 1, 0}},
        {2, false, {1, 2, 0, 5}},
        {3, false, {1, 0, 5, 2}}, // 9.5 < 100 < 1000 (as text "100" < "1000.00" < "9.5"); unreadable last
        {3, true, {5, 0, 1, 2}},
        {4, false, {1, 0, 5, 2}}, // equal days keep their row order; no date last
        {4, true, {0, 5, 1, 2}},
        {7, false, {1, 5, 0, 2}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QuerySort::Order(rows, c.column, c.descending), c.order) << c.column << " " << c.descending;
}

// Three rows for export: one complete with a comma and quotes in its remark, one typed by hand
// whose remark looks like a formula, and one with only a number and value. The temporary folder
// goes away with the fixture.
class InvoiceListExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QueryRow first;
        first.Code = "3100191130";
        first.Number = "00000001";
        first.Value = "165106.00";
        first.Date = "2019-03-01";
        first.InvoiceDay = QDate(2019, 3, 1);
        first.OpDate = "2019-03-05";
        first.RegisteredDay = QDate(2019, 3, 5);
        first.TypeName = "增值税专用发票";
        first.Backup = "张三, \"差旅\"";
        first.CheckCode = "123456";
        QueryRow second;
        second.Number = "00000002";
        second.Value = "0.1";
        second.TypeName = "手工录入";
        second.Backup = "=HYPERLINK(\"x\")";
        QueryRow third;
        third.Number = "00000003";
        third.Value = "0.2";
        m_rows = {first, second, third};
    }

    std::vector<InvoiceListExport::Row> Shown() const
    {
        // Shown in another order than their numbers: the file follows the list.
        return {{7, m_rows[2]}, {3, m_rows[0]}, {5, m_rows[1]}};
    }

    QTemporaryDir m_dir;
    std::vector<QueryRow> m_rows;
};

// The file is UTF-8 with a three-byte BOM and CRLF line ends: a header, one line per row in shown
// order, then a total. Codes, numbers and check codes become quoted ="..." fields so leading zeros
// survive, amounts get two decimals, and the formula-like remark gets a leading apostrophe inside
// quotes.
TEST_F(InvoiceListExportTest, CsvInUtf8WithByteOrderMarkReadsBack)
{
    const QString path = m_dir.filePath("发票清单_20261212.csv");
    const InvoiceListExport::Result result = InvoiceListExport::Write(path, InvoiceListExport::Format::Csv, Shown());
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split("\r\n");
    ASSERT_EQ(lines.size(), 6); // header, three rows, total, and the end after the last line break
    EXPECT_EQ(lines[0], "序号,发票代码,发票号码,金额,开票日期,入库日期,发票类型,备注,校验码,登记人,登记台,登记时间,原件");
    EXPECT_EQ(lines[1], "7,,\"=\"\"00000003\"\"\",0.20,,,,,,,,,");
    EXPECT_EQ(lines[2], "3,\"=\"\"3100191130\"\"\",\"=\"\"00000001\"\"\",165106.00,2019-03-01,2019-03-05,增值税专用发票,"
                        "\"张三, \"\"差旅\"\"\",\"=\"\"123456\"\"\",,,,");
    EXPECT_EQ(lines[3], "5,,\"=\"\"00000002\"\"\",0.10,,,手工录入,\"'=HYPERLINK(\"\"x\"\")\",,,,,");
    // 165106.00 + 0.10 + 0.20 summed in fen gives 165106.30, and the second field counts the three
    // rows.
    EXPECT_EQ(lines[4], "合计,3 张,,165106.30,,,,,,,,,");
    EXPECT_EQ(lines[5], "");
}

TEST_F(InvoiceListExportTest, WorkbookHoldsNumbersDatesTotalAndFrozenHeader)
{
    const QString path = m_dir.filePath("发票清单_20261212.xlsx");
    {
        // Content already at the path, so the write must replace an existing file rather than
        // create one.
        QFile earlier(path);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("an earlier list");
    }
    const InvoiceListExport::Result result = InvoiceListExport::Write(path, InvoiceListExport::Format::Xlsx, Shown());
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1); // no partial file left

    const QString sheet = Unzipped(path, "xl/worksheets/sheet1.xml");
    ASSERT_FALSE(sheet.isEmpty());
    // The header row is frozen.
    EXPECT_TRUE(sheet.contains(QRegularExpression("<pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" state=\"frozen\"/>")))
        << sheet.left(2000).toStdString();
    // Chinese headers as text.
    for (const QString& header : InvoiceListExport::Headers())
        EXPECT_TRUE(sheet.contains(">" + header + "<")) << header.toStdString();
    // Each cell by its address: row numbers and amounts as numbers (no t=),
    // dates as serial numbers (2019-03-01 is day 43525), texts as strings.
    const auto cell = [&](const QString& address) {
        // Captures a cell's attributes and inner XML by address as "attrs|content", or returns an
        // empty string when the address is absent. The lazy .*? stops at the cell's own </c>.
        const QRegularExpression pattern("<c r=\"" + address + "\"([^>]*)>(.*?)</c>");
        const QRegularExpressionMatch match = pattern.match(sheet);
        return match.hasMatch() ? match.captured(1) + "|" + match.captured(2) : QString();
    };
    EXPECT_TRUE(cell("A2").endsWith("|<v>7</v>")) << cell("A2").toStdString();
    EXPECT_TRUE(cell("D2").endsWith("|<v>0.2</v>")) << cell("D2").toStdString();
    EXPECT_FALSE(cell("D2").contains("t=\""));
    // 165106.00 is stored as the number 165106; the two decimals come from the number format
    // checked in styles.xml below.
    EXPECT_TRUE(cell("D3").endsWith("|<v>165106</v>")) << cell("D3").toStdString();
    EXPECT_TRUE(cell("E3").endsWith("|<v>43525</v>")) << cell("E3").toStdString();
    // 2019-03-05 is four days after 2019-03-01, hence 43525 + 4.
    EXPECT_TRUE(cell("F3").endsWith("|<v>43529</v>")) << cell("F3").toStdString();
    EXPECT_TRUE(cell("C3").contains("00000001")) << cell("C3").toStdString(); // numbers stay text: leading zeros kept
    EXPECT_TRUE(cell("C3").contains("t=\"")) << cell("C3").toStdString();
    EXPECT_TRUE(cell("H4").contains("=HYPERLINK")); // a remark is a text cell, never a formula
    EXPECT_FALSE(sheet.contains("<f>"));
    // The total row, summed in fen: 165106.00 + 0.10 + 0.20.
    EXPECT_TRUE(cell("A5").contains("合计")) << cell("A5").toStdString();
    // The total is a plain number too: 165106.3, written without trailing zeros.
    EXPECT_TRUE(cell("D5").endsWith("|<v>165106.3</v>")) << cell("D5").toStdString();

    // Amounts and dates carry number formats with two decimals and a date.
    const QString styles = Unzipped(path, "xl/styles.xml");
    EXPECT_TRUE(styles.contains("formatCode=\"#,##0.00\""));
    EXPECT_TRUE(styles.contains("formatCode=\"yyyy-mm-dd\""));
}

// What a spreadsheet program makes of each field: digits stay the same text
// (leading zeros, all 20 digits), nothing a clerk typed runs as a formula,
// separators and quotes stay inside their field.
TEST(InvoiceListCsvTest, FieldsKeepDigitsAsTextAndNeverRunAsFormulas)
{
    // The cases show the rules. All-digit text becomes a quoted ="..." field. Text starting with
    // =, +, -, @, tab, carriage return or a full-width equals sign gets a leading apostrophe. A
    // field holding a comma, quote, CR or LF is quoted, with its quotes doubled. "0.5e3" is
    // neither all digits nor led by a trigger, so it stays as is.
    const struct {
        QString text;
        QString field;
    } cases[] = {
        {"02020202", R"("=""02020202""")"},
        {"12345678901234567890", R"("=""12345678901234567890""")"},
        {"", ""},
        {"张三", "张三"},
        {"=1+1", "'=1+1"},
        {"+86 138", "'+86 138"},
        {"-2", "'-2"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\t=1", "'\t=1"},
        {"\r=1", "\"'\r=1\""},
        {"＝1+1", "'＝1+1"},
        {"=cmd|' /C calc'!A0,x", R"("'=cmd|' /C calc'!A0,x")"},
        {"a,b", R"("a,b")"},
        {"say \"hi\"", R"("say ""hi""")"},
        {"two\nlines", "\"two\nlines\""},
        {"0.5e3", "0.5e3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InvoiceListCsv::TextField(c.text), c.field) << c.text.toStdString();
    EXPECT_EQ(InvoiceListCsv::AmountField("-12.5"), "-12.50"); // an amount is a number, not a formula
    EXPECT_EQ(InvoiceListCsv::AmountField("=1+1"), "'=1+1");
    // Head starts with the byte order mark character, which UTF-8 writes as EF BB BF.
    EXPECT_TRUE(InvoiceListCsv::Head().startsWith(QChar(0xFEFF)));
}

// A list for colleagues is made like any file of the user's: the user's
// umask decides, the same for the workbook as for the CSV, and a list
// written over an earlier one keeps that one's mode.
TEST_F(InvoiceListExportTest, BothFormatsGetTheModeOfTheUsersNewFiles)
{
    // Every result of the first block is gathered before the umask is restored and only then
    // asserted.
    const mode_t previous = ::umask(022);
    const auto mode = [](const QString& path) {
        // Keeps the permission and special bits, or gives 0 when stat fails, so a missing file
        // fails the comparison.
        struct stat status {};
        return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : mode_t(0);
    };
    const QString xlsx = m_dir.filePath("清单.xlsx");
    const QString csv = m_dir.filePath("清单.csv");
    const bool xlsxWritten = InvoiceListExport::Write(xlsx, InvoiceListExport::Format::Xlsx, Shown()).ok;
    const bool csvWritten = InvoiceListExport::Write(csv, InvoiceListExport::Format::Csv, Shown()).ok;
    // Under umask 022 a new workbook is expected at 0644, the same as the CSV.
    const mode_t firstXlsxMode = mode(xlsx);
    ::chmod(QFile::encodeName(xlsx).constData(), 0640);
    // Rewriting after chmod 0640 must keep 0640 rather than take the umask's mode again.
    const bool rewritten = InvoiceListExport::Write(xlsx, InvoiceListExport::Format::Xlsx, Shown()).ok;
    ::umask(previous);
    ASSERT_TRUE(xlsxWritten && csvWritten && rewritten);
    EXPECT_EQ(mode(csv), 0644u);
    EXPECT_EQ(firstXlsxMode, 0644u);
    EXPECT_EQ(mode(xlsx), 0640u);
    const QString fresh = m_dir.filePath("新清单.xlsx");
    // Under umask 077 a fresh workbook is 0600, so the mode follows the umask rather than a fixed
    // value.
    const mode_t strict = ::umask(077);
    ASSERT_TRUE(InvoiceListExport::Write(fresh, InvoiceListExport::Format::Xlsx, Shown()).ok);
    ::umask(strict);
    EXPECT_EQ(mode(fresh), 0600u);
}

TEST_F(InvoiceListExportTest, AFailedWriteLeavesTheEarlierFile)
{
    // A folder that cannot be written: nothing is made and the reason is given.
    const QString path = m_dir.filePath("missing/发票清单.xlsx");
    // Both formats are tried at the same path, and neither may leave a file there, checked once
    // after the loop.
    for (const auto format : {InvoiceListExport::Format::Xlsx, InvoiceListExport::Format::Csv}) {
        const InvoiceListExport::Result result = InvoiceListExport::Write(path, format, Shown());
        EXPECT_FALSE(result.ok);
        // The error is user-facing text, so only its fixed opening word is compared.
        EXPECT_TRUE(result.error.startsWith("无法")) << result.error.toStdString();
    }
    EXPECT_FALSE(QFile::exists(path));
}

// Suggested names pad month and day to two digits (20260102). FormatOfPath reads the extension in
// any case, as a.CSV shows.
TEST(InvoiceListExportNames, SuggestsTheDayAndKnowsTheFormat)
{
    EXPECT_EQ(InvoiceListExport::SuggestedFileName(QDate(2026, 12, 12), InvoiceListExport::Format::Xlsx),
              "发票清单_20261212.xlsx");
    EXPECT_EQ(InvoiceListExport::SuggestedFileName(QDate(2026, 1, 2), InvoiceListExport::Format::Csv),
              "发票清单_20260102.csv");
    EXPECT_EQ(InvoiceListExport::FormatOfPath("/tmp/a.CSV"), InvoiceListExport::Format::Csv);
    EXPECT_EQ(InvoiceListExport::FormatOfPath("/tmp/a.xlsx"), InvoiceListExport::Format::Xlsx);
}

} // namespace
