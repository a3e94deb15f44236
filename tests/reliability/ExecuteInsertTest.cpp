/*
 * Checks how CAdoConnection::ExecuteInsert reports a unique-key refusal: it returns false with
 * alreadyStored set and shows nothing. Any other failure leaves alreadyStored false and puts the
 * engine's message in LastError. SetUp gives each test a fresh TempInvoiceDatabase for the
 * provider in the suite's parameter. Insert fixes the code and number, so two calls with the same
 * date collide on the key.
 */
#include "store/CAdoConnection.h"
#include "store/Statements.h"
#include "tests/support/InvoiceValues.h"
#include "tests/support/ProviderParameters.h"
#include "tests/support/TempInvoiceDatabase.h"

#include <gtest/gtest.h>

namespace {

QString Insert(const QString& date)
{
    return RegistrationText({"01", "10", "011001605111", "80100798", "64.9", date, "380258", "",
                               "2024-05-06", 1, ""});
}

class ExecuteInsertTest : public ::testing::TestWithParam<engine::ProviderKind> {
protected:
    void SetUp() override
    {
        m_database = std::make_unique<TempInvoiceDatabase>(GetParam());
        ASSERT_TRUE(m_database->IsValid()) << m_database->Error().toStdString();
    }

    std::unique_ptr<TempInvoiceDatabase> m_database;
};

TEST_P(ExecuteInsertTest, AUniqueKeyRefusalIsReportedInsteadOfShown)
{
    CAdoConnection& connection = m_database->Connection();
    // Starts true so the first check shows that a successful ExecuteInsert clears the flag rather
    // than leaving it untouched.
    bool alreadyStored = true;
    EXPECT_TRUE(connection.ExecuteInsert(Insert("2016-10-18"), alreadyStored));
    EXPECT_FALSE(alreadyStored);

    EXPECT_FALSE(connection.ExecuteInsert(Insert("2016-10-18"), alreadyStored));
    EXPECT_TRUE(alreadyStored);
    EXPECT_TRUE(m_database->Messages().isEmpty()) << m_database->Messages().join('\n').toStdString();

    // The connection goes on working; plain Execute still shows the refusal.
    EXPECT_FALSE(connection.Execute(Insert("2016-10-18")));
    EXPECT_FALSE(connection.LastError().isEmpty());
    // Only the first insert is kept; neither refusal added a row.
    EXPECT_EQ(m_database->ReadRows(QStringLiteral("select * from INVOICE")).size(), 1);
}

TEST_P(ExecuteInsertTest, OtherErrorsAreShownAsExecuteShowsThem)
{
    // Starts true so that the check below shows a failure that is not a key refusal clears the
    // flag.
    bool alreadyStored = true;
    // An empty date literal is refused by the engine, not by the unique key.
    EXPECT_FALSE(m_database->Connection().ExecuteInsert(Insert(QString()), alreadyStored));
    EXPECT_FALSE(alreadyStored);
    EXPECT_FALSE(m_database->Connection().LastError().isEmpty());
    EXPECT_TRUE(m_database->ReadRows(QStringLiteral("select * from INVOICE")).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Providers, ExecuteInsertTest, kBothProviders, ProviderName);

} // namespace
