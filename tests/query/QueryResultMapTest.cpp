#include "query/BlockVector.h"
#include "query/QueryResultMap.h"

#include <gtest/gtest.h>

#include <QString>

namespace {

// A run of values never crosses from one block into the next: it starts
// the next block instead, and what stood before it stays where it was.
TEST(BlockVector, ARunStaysInOneBlockAndNothingMoves)
{
    BlockVector<int, 4> values;
    values.push_back(1);
    values.push_back(2);
    values.push_back(3);
    const int* const first = &values[0];
    int* const run = values.Append(2); // would cross: starts the second block
    run[0] = 10;
    run[1] = 11;
    EXPECT_EQ(values.size(), 6u);
    EXPECT_EQ(&values[4], run);
    EXPECT_EQ(values[5], 11);
    EXPECT_EQ(&values[0], first);
    EXPECT_EQ(values[2], 3);
    values.Truncate(2);
    EXPECT_EQ(values.size(), 2u);
    EXPECT_EQ(values.back(), 2);
    values.push_back(7);
    EXPECT_EQ(values[2], 7);
    EXPECT_THROW(values.Append(5), std::length_error);
}

QString NumberOf(int i)
{
    return QStringLiteral("%1").arg(i, 8, 10, QLatin1Char('0'));
}

QString CheckCodeOf(int i)
{
    return QStringLiteral("%1").arg(i, 20, 10, QLatin1Char('7'));
}

// A result longer than a block of rows, whose numbers and check codes fill
// many blocks of characters: every text read back whole, found by its row
// number, erased and put in order across the blocks' edges.
TEST(QueryResultMapBlocks, RowsAndTextsAcrossBlocks)
{
    constexpr int kRows = 150000; // over two blocks of rows, many of characters
    QueryResultMap rows;
    for (int i = 0; i < kRows; ++i) {
        QueryResultMap::KeptRow row = QueryResultMap::EmptyRow();
        row.texts[QueryResultMap::Number] = rows.KeepChars(QByteArrayView(NumberOf(i).toLatin1()));
        row.texts[QueryResultMap::CheckCode] = rows.KeepChars(QStringView(CheckCodeOf(i)));
        // Days descending, so that ordering reverses the rows.
        row.invoiceDay = QDate(2024, 1, 1).addDays(-(i / 100));
        ASSERT_TRUE(rows.Append(2 * i, row));
    }
    ASSERT_EQ(rows.size(), size_t(kRows));
    for (const int i : {0, 1, 32767, 32768, 65535, 65536, 65537, 131071, 131072, kRows - 1}) {
        EXPECT_EQ(rows.View(size_t(i), QueryResultMap::Number), NumberOf(i)) << i;
        EXPECT_EQ(rows.View(size_t(i), QueryResultMap::CheckCode), CheckCodeOf(i)) << i;
        EXPECT_EQ(rows.IndexOf(2 * i), std::optional<size_t>(i)) << i;
        EXPECT_EQ(rows.IndexOf(2 * i + 1), std::nullopt) << i;
    }

    rows.Erase(65535); // the last row of the first block
    // Places after that erasure: the rows first added as 0, 65537, 131001.
    rows.Erase(std::vector<size_t>{0, 65536, 131000});
    ASSERT_EQ(rows.size(), size_t(kRows - 4));
    EXPECT_EQ(rows.View(0, QueryResultMap::Number), NumberOf(1));
    EXPECT_EQ(rows.View(65534, QueryResultMap::Number), NumberOf(65536));
    EXPECT_EQ(rows.IndexOf(2 * 65538), std::optional<size_t>(65535));
    for (const int gone : {0, 65535, 65537, 131001})
        EXPECT_EQ(rows.IndexOf(2 * gone), std::nullopt) << gone;

    rows.OrderByInvoiceDay();
    // The latest days were the first rows: now last, numbers ascending within a day.
    EXPECT_EQ(rows.View(rows.size() - 1, QueryResultMap::Number), NumberOf(99));
    EXPECT_EQ(rows.View(0, QueryResultMap::Number), NumberOf(149900));
    EXPECT_EQ(rows.View(0, QueryResultMap::CheckCode), CheckCodeOf(149900));
    for (size_t i = 0; i < rows.size(); ++i) {
        ASSERT_EQ(rows.RowNumber(i), int32_t(i));
        if (i > 0) {
            ASSERT_LE(rows.InvoiceDay(i - 1), rows.InvoiceDay(i)) << i;
        }
    }
}

// A number or check code longer than a block of characters (no invoice's,
// but a register file can hold anything) is kept and read back whole.
TEST(QueryResultMapBlocks, ATextLongerThanABlockIsKeptWhole)
{
    const QString longText(3 << 20, QLatin1Char('9'));
    QueryResultMap rows;
    QueryResultMap::KeptRow row = QueryResultMap::EmptyRow();
    row.texts[QueryResultMap::Number] = rows.KeepChars(QByteArrayView(longText.toLatin1()));
    row.texts[QueryResultMap::CheckCode] = rows.KeepChars(QStringView(longText));
    ASSERT_TRUE(rows.Append(0, row));
    row.texts[QueryResultMap::Number] = rows.KeepChars(QStringView(u"00000001"));
    row.texts[QueryResultMap::CheckCode] = rows.KeepChars(QStringView());
    ASSERT_TRUE(rows.Append(1, row));
    EXPECT_EQ(rows.View(0, QueryResultMap::Number), longText);
    EXPECT_EQ(rows.Text(0, QueryResultMap::CheckCode), longText);
    EXPECT_EQ(rows.View(1, QueryResultMap::Number), QStringLiteral("00000001"));
    EXPECT_TRUE(rows.View(1, QueryResultMap::CheckCode).isEmpty());
}

} // namespace
