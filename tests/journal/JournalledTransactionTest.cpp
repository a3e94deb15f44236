#include "store/CAdoConnection.h"
#include "store/DeskIdentity.h"
#include "store/Journal.h"
#include "store/JournalledTransaction.h"
#include "tests/support/ProviderParameters.h"
#include "tests/support/TempInvoiceDatabase.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// More entries than the appender keeps waiting: some of them are written
// before the commit, and must go with a rollback too.
constexpr int kEntries = 60;

class JournalledTransactionTest : public ::testing::TestWithParam<engine::ProviderKind> {
protected:
    void SetUp() override
    {
        m_database = std::make_unique<TempInvoiceDatabase>(GetParam());
        ASSERT_TRUE(m_database->IsValid()) << qPrintable(m_database->Error());
    }
    CAdoConnection& Connection() { return m_database->Connection(); }

    Journal::Head Head()
    {
        QString error;
        const std::optional<Journal::Head> head = Journal::ReadHead(Connection(), &error);
        EXPECT_TRUE(head) << qPrintable(error);
        return head.value_or(Journal::Head{});
    }

    // Begins, appends `kEntries` export entries and leaves the transaction
    // open for the caller.
    void AppendEntries(JournalledTransaction& transaction)
    {
        const std::optional<QString> failure = transaction.Begin();
        ASSERT_FALSE(failure) << qPrintable(*failure);
        for (int i = 0; i < kEntries; ++i) {
            QString error;
            ASSERT_TRUE(transaction.Journal().Append(Journal::Kind::Exported, QString(), QString(), QString(),
                                                     QStringLiteral("backup-%1.txt（1 张）").arg(i), QString(), &error))
                << qPrintable(error);
        }
    }

    std::unique_ptr<TempInvoiceDatabase> m_database;
};

TEST_P(JournalledTransactionTest, LeavingWithoutCommitRollsBackEveryEntry)
{
    const Journal::Head before = Head();
    {
        JournalledTransaction transaction(Connection(), DeskIdentity::Current(Connection()));
        AppendEntries(transaction);
        EXPECT_EQ(transaction.Journal().Last().seq, before.seq + kEntries);
    }
    // Read on the same connection: a transaction still open would show its own entries.
    const Journal::Head after = Head();
    EXPECT_EQ(after.seq, before.seq);
    EXPECT_EQ(after.hash, before.hash);
    // And the register takes the next change.
    JournalledTransaction next(Connection(), DeskIdentity::Current(Connection()));
    const std::optional<QString> failure = next.Begin();
    EXPECT_FALSE(failure) << qPrintable(failure.value_or(QString()));
}

TEST_P(JournalledTransactionTest, CommitStoresTheEntriesChainedToTheHead)
{
    const Journal::Head before = Head();
    Journal::Head last;
    {
        JournalledTransaction transaction(Connection(), DeskIdentity::Current(Connection()));
        AppendEntries(transaction);
        const std::optional<QString> failure = transaction.Commit();
        ASSERT_FALSE(failure) << qPrintable(*failure);
        last = transaction.Journal().Last();
    }
    const Journal::Head after = Head();
    EXPECT_EQ(after.seq, before.seq + kEntries);
    EXPECT_EQ(after.hash, last.hash);
    const Journal::Verification verification = Journal::Verify(Connection(), std::nullopt);
    EXPECT_TRUE(verification.ok) << qPrintable(verification.problem);
    EXPECT_EQ(verification.entries, after.seq);
}

// A connection that is not open fails without a description: still a failure.
TEST_P(JournalledTransactionTest, BeginOnAClosedConnectionFails)
{
    Connection().Close();
    JournalledTransaction transaction(Connection(), DeskIdentity::Current(Connection()));
    EXPECT_TRUE(transaction.Begin().has_value());
    EXPECT_FALSE(transaction.Busy());
}

INSTANTIATE_TEST_SUITE_P(Providers, JournalledTransactionTest, kBothProviders, ProviderName);

} // namespace
