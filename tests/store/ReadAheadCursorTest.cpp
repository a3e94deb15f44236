#include "store/engine/EngineError.h"
#include "store/engine/ReadAheadCursor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>

namespace {

using engine::ReadAheadCursor;
using engine::RowCursor;

// Rows 0, 1, 2… of one text each ("row 7"), failing at a row when asked to;
// it notes when it is stepped after it was let go.
class CountingCursor : public RowCursor {
public:
    CountingCursor(int rows, std::optional<int> failAt, std::atomic<bool>& destroyed)
        : m_rows(rows), m_failAt(failAt), m_destroyed(destroyed)
    {
    }
    ~CountingCursor() override { m_destroyed = true; }

    const QStringList& Columns() const override { return m_columns; }
    bool Next(std::vector<engine::Variant>& row) override
    {
        if (m_destroyed)
            ADD_FAILURE() << "stepped after it was let go";
        if (m_failAt && m_next == *m_failAt)
            throw engine::EngineError(QStringLiteral("disk I/O error"));
        if (m_next == m_rows)
            return false;
        row = {engine::Variant::FromText(QStringLiteral("row %1").arg(m_next++))};
        return true;
    }

private:
    QStringList m_columns{QStringLiteral("TEXT")};
    int m_rows;
    std::optional<int> m_failAt;
    int m_next = 0;
    std::atomic<bool>& m_destroyed;
};

// Every row in order, across batches of any fill; a failure thrown where it
// happened, after the rows before it.
TEST(ReadAheadCursorTest, HandsEveryRowOverInOrderThenTheFailure)
{
    struct Case {
        int rows;
        std::optional<int> failAt;
    };
    for (const Case c : {Case{0, {}}, Case{1, {}}, Case{256, {}}, Case{257, {}}, Case{5000, {}}, Case{0, 0},
                         Case{300, 255}, Case{3000, 2999}}) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows, failing at " << c.failAt.value_or(-1));
        std::atomic<bool> destroyed = false;
        ReadAheadCursor cursor(std::make_unique<CountingCursor>(c.rows, c.failAt, destroyed));
        EXPECT_EQ(cursor.Columns(), QStringList{QStringLiteral("TEXT")});
        RowCursor::StoredRow row;
        int read = 0;
        bool failed = false;
        try {
            while (cursor.NextStored(row)) {
                ASSERT_EQ(row.Decoded(row.values.at(0)).ToText(), QStringLiteral("row %1").arg(read));
                ++read;
            }
        } catch (const engine::EngineError& error) {
            failed = true;
            EXPECT_EQ(error.Description(), QStringLiteral("disk I/O error"));
        }
        EXPECT_EQ(read, c.failAt.value_or(c.rows));
        EXPECT_EQ(failed, c.failAt.has_value());
        EXPECT_FALSE(cursor.NextStored(row)) << "nothing after the end or the failure";
    }
}

// A reader that stops early lets the cursor go at once: the reading thread
// stops between rows, and the cursor it read is let go after it.
TEST(ReadAheadCursorTest, StopsWhenLetGoEarly)
{
    std::atomic<bool> destroyed = false;
    {
        ReadAheadCursor cursor(std::make_unique<CountingCursor>(1000000, std::nullopt, destroyed));
        std::vector<engine::Variant> row;
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(cursor.Next(row));
            EXPECT_EQ(row.at(0).ToText(), QStringLiteral("row %1").arg(i));
        }
    }
    EXPECT_TRUE(destroyed);
}

} // namespace
