#include "query/InvoiceQuery.h"
#include "query/QueryCondition.h"
#include "store/Statements.h"
#include "store/engine/Variant.h"
#include "tests/support/ProviderParameters.h"
#include "tests/support/TempInvoiceDatabase.h"

#include <QDate>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Outcome = InvoiceQuery::Outcome;

class InvoiceQueryTest : public ::testing::TestWithParam<engine::ProviderKind> {
protected:
    void SetUp() override
    {
        m_database = std::make_unique<TempInvoiceDatabase>(GetParam());
        ASSERT_TRUE(m_database->IsValid()) << m_database->Error().toStdString();
        // Three registered invoices, one of them without a remark, and one
        // whose status is not '1'.
        Store("A1", "0001", "2019-01-01", "1", "'差旅'");
        Store("A2", "0002", "2019-06-15", "1", "NULL");
        Store("A3", "0003", "2019-12-31", "1", "'会议'");
        Store("A4", "0004", "2019-06-15", "0", "''");
    }

    void Store(const char* code, const char* number, const char* date, const char* status, const char* backup)
    {
        m_database->Run(QStringLiteral("INSERT INTO INVOICE(INV_CODE, INV_NUMBER, INV_VALUE, INV_DATE, INV_OPDATE, "
                                       "INV_STATUS, INV_CHECKCODE, INV_BACKUP) VALUES('%1', '%2', '9.90', #%3#, "
                                       "#2024-06-30#, '%4', '123456', %5)")
                            .arg(code, number, date, status, backup));
    }

    static QStringList Codes(const QueryResultMap& rows)
    {
        QStringList codes;
        for (const auto& [number, row] : rows)
            codes << row.Code;
        codes.sort(); // compared as a set; the order has a test of its own
        return codes;
    }

    std::unique_ptr<TempInvoiceDatabase> m_database;
};

TEST_P(InvoiceQueryTest, ListsTheRegisteredInvoicesOfARange)
{
    struct Case {
        const char* name;
        QString from;
        QString to;
        Outcome outcome;
        QStringList codes;
    };
    const Case cases[] = {
        {"open range", "", "", Outcome::Found, {"A1", "A2", "A3"}},
        {"from only", "2019-06-15", "", Outcome::Found, {"A2", "A3"}},
        {"to only", "", "2019-06-15", Outcome::Found, {"A1", "A2"}},
        {"one day", "2019-06-15", "2019-06-15", Outcome::Found, {"A2"}},
        {"both ends included", "2019-01-01", "2019-12-31", Outcome::Found, {"A1", "A2", "A3"}},
        {"nothing in range", "2020-01-01", "2020-12-31", Outcome::NothingFound, {}},
        {"reversed", "2019-12-31", "2019-01-01", Outcome::ReversedRange, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A result of an earlier query is replaced, whatever the outcome.
        QueryResultMap rows;
        rows.Append(7, QueryRow{});
        const InvoiceQuery::Result result = InvoiceQuery(m_database->Connection()).Find(c.from, c.to, rows);
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(Codes(rows), c.codes);
        int32_t expectedNumber = 0;
        for (const auto& [number, row] : rows)
            EXPECT_EQ(number, expectedNumber++);
    }
    EXPECT_TRUE(m_database->Messages().isEmpty()) << m_database->Messages().join('\n').toStdString();
}

// Stored out of order (a later date first, numbers of one day reversed, an
// imported date with a time of day, one without a date): listed by invoice
// day, then number, the undated last on both databases,
// whatever order the rows went in, with and without a range.
TEST_P(InvoiceQueryTest, ListsByInvoiceDateThenNumber)
{
    Store("C1", "0300", "2019-06-15", "1", "NULL");
    Store("C2", "0100", "2019-06-15", "1", "NULL");
    Store("C3", "0200", "2018-03-01", "1", "NULL");
    Store("C4", "0001", "2019-06-15 08:30:00", "1", "NULL");
    m_database->Run(QStringLiteral("INSERT INTO INVOICE(INV_CODE, INV_NUMBER, INV_STATUS) VALUES('C5', '0000', '1')"));
    const auto listed = [this](const QString& from, const QString& to) {
        QueryResultMap rows;
        InvoiceQuery(m_database->Connection()).Find(from, to, rows);
        QStringList codes;
        for (const auto& [number, row] : rows)
            codes << row.Code;
        return codes;
    };
    EXPECT_EQ(listed("", ""), QStringList({"C3", "A1", "C4", "A2", "C2", "C1", "A3", "C5"})) << "no date: last";
    EXPECT_EQ(listed("2019-06-15", "2019-06-15"), QStringList({"C4", "A2", "C2", "C1"}));
}

TEST_P(InvoiceQueryTest, RowsCarryTheListedTexts)
{
    QueryResultMap rows;
    ASSERT_EQ(InvoiceQuery(m_database->Connection()).Find("2019-06-15", "2019-06-15", rows).outcome, Outcome::Found);
    ASSERT_EQ(rows.size(), 1u);
    const QueryRow row = rows.Row(0);
    EXPECT_EQ(row.Code, "A2");
    EXPECT_EQ(row.Number, "0002");
    EXPECT_EQ(row.Value, "9.90");
    EXPECT_EQ(row.Date, engine::Variant::FromDate(QDate(2019, 6, 15)).ToText());
    EXPECT_EQ(row.OpDate, engine::Variant::FromDate(QDate(2024, 6, 30)).ToText());
    EXPECT_EQ(row.TypeName, QStringLiteral("手工录入")); // no type stored: typed by hand
    EXPECT_EQ(row.Backup, QString()); // no remark: empty, nothing carried over
    EXPECT_EQ(row.CheckCode, "123456");
}

// The window's list takes each cell as stored and keeps what repeats; the
// command line's rows are read value by value. Both give the same texts and
// days for rows that repeat or not: NULLs, a time of day, no date, texts
// beyond ASCII, a fully digital invoice, a voided one listed with the rest.
TEST_P(InvoiceQueryTest, TheListReadsWhatTheRowsByValueRead)
{
    m_database->Run(QStringLiteral(
        "INSERT INTO INVOICE(INV_SUBTYPE, INV_CODE, INV_NUMBER, INV_VALUE, INV_DATE, INV_OPDATE, INV_STATUS, "
        "INV_CHECKCODE, INV_BACKUP, INV_OPUSER, INV_OPDESK, INV_OPTIME) VALUES('32', NULL, '24440000000000000001', "
        "'1,234.50', #2019-06-15 08:30:00#, #2024-06-30#, '1', NULL, '报销人 张三', '王会计', '财务一台', "
        "'2024-06-30 09:00:00')"));
    m_database->Run(QStringLiteral(
        "INSERT INTO INVOICE(INV_SUBTYPE, INV_CODE, INV_NUMBER, INV_VALUE, INV_STATUS, INV_BACKUP, INV_OPUSER) "
        "VALUES('01', 'A1', '№0009', '-3.00', '1', '报销人 张三', '王会计')"));
    m_database->Run(QStringLiteral(
        "INSERT INTO INVOICE(INV_SUBTYPE, INV_CODE, INV_NUMBER, INV_VALUE, INV_DATE, INV_STATUS, INV_VOIDED, "
        "INV_VOIDTIME, INV_VOIDBY, INV_VOIDREASON) VALUES('04', 'A1', '0010', '9.90', #2019-06-15#, '1', 1, "
        "'2024-07-01 10:00:00', '李出纳', '重复报销')"));
    QueryCondition condition;
    condition.inInvoiceDayOrder = true;
    condition.includeVoided = true;
    QueryResultMap listed;
    ASSERT_EQ(InvoiceQuery(m_database->Connection()).Find(condition, listed).outcome, Outcome::Found);
    QueryResultMap byValue;
    InvoiceQuery(m_database->Connection()).Stream(condition, [&byValue](int32_t rowNumber, const QueryRow& row) {
        return byValue.Append(rowNumber, row);
    });
    byValue.OrderByInvoiceDay();
    ASSERT_EQ(listed.size(), 6u);
    ASSERT_EQ(byValue.size(), listed.size());
    for (size_t i = 0; i < listed.size(); ++i) {
        SCOPED_TRACE(listed.Text(i, QueryResultMap::Number).toStdString());
        for (int column = 0; column < QueryResultMap::ColumnCount; ++column) {
            const auto field = static_cast<QueryResultMap::Column>(column);
            EXPECT_EQ(listed.Text(i, field), byValue.Text(i, field)) << "column " << column;
        }
        EXPECT_EQ(listed.InvoiceDay(i), byValue.InvoiceDay(i));
        EXPECT_EQ(listed.RegisteredDay(i), byValue.RegisteredDay(i));
        EXPECT_EQ(listed.IsVoided(i), byValue.IsVoided(i));
    }
    EXPECT_EQ(listed.Text(2, QueryResultMap::VoidReason), QStringLiteral("重复报销"));
    EXPECT_EQ(listed.Text(5, QueryResultMap::Number), QStringLiteral("№0009"));
    EXPECT_TRUE(m_database->Messages().isEmpty()) << m_database->Messages().join('\n').toStdString();
}

// The clerk's order in memory, for days of some years and for days ages
// apart (no register's, but a file can hold them): by day, the undated
// last, then by number and code, rows alike kept as they came.
TEST(QueryResultMapOrder, ByDayThenNumberAndCodeHoweverFarApartTheDays)
{
    for (const QDate& far : {QDate(2019, 6, 16), QDate(9999, 12, 31)}) {
        QueryResultMap rows;
        const auto add = [&rows](const char* code, const char* number, const QDate& day, const char* remark) {
            QueryRow row;
            row.Code = QLatin1String(code);
            row.Number = QLatin1String(number);
            row.InvoiceDay = day;
            row.Backup = QLatin1String(remark);
            rows.Append(static_cast<int32_t>(rows.size()), row);
        };
        add("B", "0200", far, "far");
        add("B", "0100", QDate(2019, 6, 15), "first");
        add("A", "0100", QDate(2019, 6, 15), "");
        add("B", "0001", QDate(), "undated");
        add("A", "0300", QDate(2019, 6, 14), "");
        add("B", "0100", QDate(2019, 6, 15), "second");
        rows.OrderByInvoiceDay();
        QStringList order;
        for (const auto& [rowNumber, row] : rows)
            order << QString::number(rowNumber) + row.Code + row.Number + row.Backup;
        EXPECT_EQ(order, QStringList({"0A0300", "1A0100", "2B0100first", "3B0100second", "4B0200far", "5B0001undated"}))
            << far.toString(Qt::ISODate).toStdString();
    }
}

TEST(InvoiceQueryWithoutDatabase, QueryFailsAndIsReported)
{
    CAdoConnection closed;
    InvoiceQuery query(closed);
    QueryResultMap rows;
    rows.Append(0, QueryRow{});
    const InvoiceQuery::Result found = query.Find("", "", rows);
    EXPECT_EQ(found.outcome, Outcome::QueryFailed);
    EXPECT_TRUE(rows.empty());
}

INSTANTIATE_TEST_SUITE_P(Providers, InvoiceQueryTest, kBothProviders, ProviderName);

} // namespace
