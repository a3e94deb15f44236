/*
 * Tests engine::Connection and engine::Recordset directly: failed opens, the one-statement rule,
 * misuse of a record set, column lookup by name, transactions, how a unique-key refusal is
 * reported, two connections racing on one key, and a forward-only walk over many rows. The
 * EngineProvidersTest cases run once for each provider in kBothProviders, each against its own
 * TempInvoiceDatabase, while the other tests use the single-argument constructor. Failures show up
 * as EngineError exceptions, and ReadRows on the database checks what was actually stored.
 */
#include "store/Statements.h"
#include "store/engine/Connection.h"
#include "store/engine/EngineError.h"
#include "store/engine/Recordset.h"
#include "tests/support/ProviderParameters.h"
#include "tests/support/TempInvoiceDatabase.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <optional>
#include <chrono>
#include <thread>

using engine::Connection;
using engine::EngineError;

namespace {

// Returns the description of the EngineError the action throws, or a marker text when it throws
// none, so a test can tell no error apart from an empty description.
QString DescriptionOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const EngineError& error) {
        return error.Description();
    }
    return QStringLiteral("<no error>");
}

QString InsertInvoice(const QString& code, const QString& number)
{
    // Every row gets the same operation date through a date literal, so rows differ only by code
    // and number.
    return QStringLiteral("insert into invoice(INV_CODE, INV_NUMBER, INV_OPDATE) values('%1', '%2', #2024-05-06#)")
        .arg(code, number);
}

// What the engine does alike on both bindings.
class EngineProvidersTest : public ::testing::TestWithParam<engine::ProviderKind> {
protected:
    // Stops the test before its body runs if the database could not be made, and shows why.
    void SetUp() override { ASSERT_TRUE(database.IsValid()) << qPrintable(database.Error()); }

    TempInvoiceDatabase database{GetParam(), TempInvoiceDatabase::Connect::No};
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Providers, EngineProvidersTest, kBothProviders, ProviderName);

TEST(EngineConnectionTest, OpenFailuresCarryADescription)
{
    TempInvoiceDatabase database(TempInvoiceDatabase::Connect::No);
    ASSERT_TRUE(database.IsValid()) << qPrintable(database.Error());
    // A path in the database's own folder that is never created, so the open must fail without
    // making the file.
    const QString missing = database.Directory() + QStringLiteral("/missing.ss");

    struct Case {
        const char* name;
        QString connectionString;
    } cases[] = {
        {"unknown provider", QStringLiteral("Provider=MSDASQL;Data Source=") + database.Path()},
        {"no provider", QStringLiteral("Data Source=") + database.Path()},
        {"missing file", Statements::ConnectionString(missing)},
        {"wrong password",
         QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1;Jet OLEDB:Database Password=wrong")
             .arg(database.Path())},
        {"no password", QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + database.Path()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Connection connection;
        const QString description = DescriptionOf([&] { connection.Open(c.connectionString); });
        EXPECT_FALSE(description.isEmpty());
        EXPECT_NE(description, QStringLiteral("<no error>"));
        EXPECT_EQ(connection.State(), engine::adStateClosed);
    }
    // Checked after all cases, because the missing-file case is the one that could have made it.
    EXPECT_FALSE(QFileInfo::exists(missing)) << "an open must never create a database";
}

TEST_P(EngineProvidersTest, AStatementIsOneStatement)
{
    Connection connection;
    connection.Open(database.ConnectionString());

    // Refused: two statements joined by a semicolon, a ? or $1 marker with no value to bind, and
    // blank text. A single trailing semicolon followed by spaces is accepted.
    EXPECT_THROW(connection.Execute(QStringLiteral("select * from config; DROP TABLE INVOICE")), EngineError);
    EXPECT_THROW(connection.Execute(QStringLiteral("select * from config where id = ?")), EngineError);
    EXPECT_THROW(connection.Execute(QStringLiteral("select * from config where url = $1 or url = 'x'")), EngineError);
    EXPECT_THROW(connection.Execute(QStringLiteral("   ")), EngineError);
    connection.Execute(QStringLiteral("select * from config;  "));
    // Shows that the DROP in the refused text never ran and that the config row is still there.
    EXPECT_EQ(database.ReadRows(QStringLiteral("Select * from invoice")).size(), 0);
    EXPECT_EQ(database.ReadRows(QStringLiteral("Select * from config")).size(), 1);
}

TEST(EngineConnectionTest, RecordsetRefusesMisuse)
{
    TempInvoiceDatabase database(TempInvoiceDatabase::Connect::No);
    ASSERT_TRUE(database.IsValid()) << qPrintable(database.Error());
    auto connection = std::make_shared<Connection>();
    connection->Open(database.ConnectionString());

    engine::Recordset recordset;
    // Asking for end of file before Open throws rather than answering.
    EXPECT_THROW(recordset.IsEOF(), EngineError);
    recordset.Open(Statements::SelectConfig, connection);
    // Opening a set that is already open throws, and the first open stays usable, as the next line
    // reads its ID.
    EXPECT_THROW(recordset.Open(Statements::SelectConfig, connection), EngineError);
    EXPECT_EQ(recordset.Collect(QStringLiteral("ID")).ToText(), QStringLiteral("1"));
    EXPECT_THROW(recordset.Collect(QStringLiteral("nothing")), EngineError);
    recordset.MoveNext();
    EXPECT_TRUE(recordset.IsEOF());
    // Past the last row, reading a column or moving again throws; Close may be called twice.
    EXPECT_THROW(recordset.Collect(QStringLiteral("id")), EngineError);
    EXPECT_THROW(recordset.MoveNext(), EngineError);
    recordset.Close();
    recordset.Close();
    EXPECT_EQ(recordset.State(), engine::adStateClosed);
}

TEST(EngineConnectionTest, ColumnsAreFoundByNameInEachResultOfARecordset)
{
    TempInvoiceDatabase database(TempInvoiceDatabase::Connect::No);
    ASSERT_TRUE(database.IsValid()) << qPrintable(database.Error());
    auto connection = std::make_shared<Connection>();
    connection->Open(database.ConnectionString());
    connection->Execute(QStringLiteral("update config set url = 'http://127.0.0.1/' where id = 1"));

    engine::Recordset recordset;
    recordset.Open(QStringLiteral("select url, id from config"), connection);
    // The select names the column id; asking for ID still finds it, so lookup ignores case.
    EXPECT_EQ(recordset.Collect(QStringLiteral("ID")).ToText(), QStringLiteral("1"));
    EXPECT_EQ(recordset.Collect(QStringLiteral("url")).ToText(), QStringLiteral("http://127.0.0.1/"));
    recordset.Close();

    // The same names, now at other places.
    recordset.Open(QStringLiteral("select url as id, id as URL from config"), connection);
    // Lookup follows the names of this result, not the previous one, so ID now yields the url
    // value and url, in any case, yields the id.
    EXPECT_EQ(recordset.Collect(QStringLiteral("ID")).ToText(), QStringLiteral("http://127.0.0.1/"));
    EXPECT_EQ(recordset.Collect(QStringLiteral("url")).ToText(), QStringLiteral("1"));
    EXPECT_EQ(recordset.Collect(QStringLiteral("Url")).ToText(), QStringLiteral("1"));
    recordset.Close();
}

TEST_P(EngineProvidersTest, TransactionRollsBackEveryStatement)
{
    Connection connection;
    connection.Open(database.ConnectionString());
    connection.BeginTrans();
    connection.Execute(QStringLiteral("insert into invoice(INV_CODE, INV_NUMBER) values('1', '1')"));
    connection.Execute(QStringLiteral("insert into invoice(INV_CODE, INV_NUMBER) values('1', '2')"));
    connection.RollbackTrans();
    EXPECT_EQ(database.ReadRows(QStringLiteral("select * from invoice")).size(), 0);
}

TEST_P(EngineProvidersTest, UniqueKeyRefusalIsToldApartFromOtherErrors)
{
    Connection connection;
    connection.Open(database.ConnectionString());
    connection.Execute(InsertInvoice(QStringLiteral("A"), QStringLiteral("1")));

    using Kind = EngineError::Kind;
    struct Case {
        const char* name;
        QString statement;
        std::optional<Kind> refusal; // none: the row is stored
    } cases[] = {
        {"same code and number", InsertInvoice(QStringLiteral("A"), QStringLiteral("1")), Kind::UniqueViolation},
        {"same number, other code", InsertInvoice(QStringLiteral("B"), QStringLiteral("1")), std::nullopt},
        {"no such table", QStringLiteral("insert into nosuchtable values('1')"), Kind::Other},
        {"not a date", QStringLiteral("insert into invoice(INV_DATE) values(#2019-02-30#)"), Kind::Other},
        {"syntax", QStringLiteral("insert invoice"), Kind::Other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<Kind> refusal;
        try {
            connection.Execute(c.statement);
        } catch (const EngineError& error) {
            refusal = error.GetKind();
            // IsUniqueViolation must agree with GetKind for every error, not just for duplicates.
            EXPECT_EQ(error.IsUniqueViolation(), error.GetKind() == Kind::UniqueViolation);
            EXPECT_FALSE(error.Description().isEmpty());
        }
        // Comparing the optionals also catches a statement that was meant to fail but stored a
        // row, and the reverse.
        EXPECT_EQ(refusal, c.refusal);
    }
    // Only the first insert and the other-code insert are stored.
    EXPECT_EQ(database.ReadRows(QStringLiteral("select * from invoice")).size(), 2);
}

// Two desks storing the same invoice at once: the second insert waits for
// the first one's transaction, then is refused as a duplicate when that one
// committed, or stored when it was rolled back.
TEST_P(EngineProvidersTest, AnInsertRacingAnUncommittedDuplicateWaitsForItsOutcome)
{
    struct Case {
        const char* name;
        bool holderCommits;
    } cases[] = {{"the first commits", true}, {"the first rolls back", false}};
    // Each case uses its own invoice number, so the row the first case committed cannot collide
    // with the second case.
    int serial = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString number = QString::number(++serial);
        Connection holder;
        holder.Open(database.ConnectionString());
        holder.BeginTrans();
        holder.Execute(InsertInvoice(QStringLiteral("RACE"), number));
        std::atomic<bool> ended = false;
        std::thread first([&] {
            // The holder keeps its transaction open for 400 ms; ended is set before it commits or
            // rolls back, so a true value read after the racing insert returns shows that insert
            // waited.
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            ended = true;
            if (c.holderCommits)
                holder.CommitTrans();
            else
                holder.RollbackTrans();
        });

        Connection mine;
        mine.Open(database.ConnectionString());
        QString outcome = QStringLiteral("stored");
        try {
            // This insert is expected to block on the holder's uncommitted row until the other
            // thread ends that transaction.
            mine.Execute(InsertInvoice(QStringLiteral("RACE"), number));
        } catch (const EngineError& error) {
            // Any other error keeps its description as the outcome, so a failed expectation shows
            // it.
            outcome = error.IsUniqueViolation() ? QStringLiteral("duplicate") : error.Description();
        }
        const bool afterTheFirst = ended;
        first.join();

        EXPECT_EQ(outcome, c.holderCommits ? QStringLiteral("duplicate") : QStringLiteral("stored"));
        EXPECT_TRUE(afterTheFirst) << "the second insert cannot end before the first transaction";
        // One row either way: the holder's when it committed, this connection's when it rolled
        // back.
        EXPECT_EQ(database.ReadRows(QStringLiteral("select * from invoice where INV_NUMBER = '%1'").arg(number)).size(),
                  1);
    }
}

// A forward-only record set reads its rows as it walks them. It steps a
// statement of its own: the same text run meanwhile on the connection, a
// write in between, or the connection closed under it does not disturb the
// rows still to come.
TEST_P(EngineProvidersTest, AForwardOnlyRecordsetWalksEveryRowOnce)
{
    auto connection = std::make_shared<Connection>();
    connection->Open(database.ConnectionString());
    for (int i = 0; i < 300; ++i)
        connection->Execute(InsertInvoice(QStringLiteral("C%1").arg(i % 7), QStringLiteral("%1").arg(i, 8, 10, QLatin1Char('0'))));
    const QString select = QStringLiteral("select INV_NUMBER, INV_CODE, INV_OPDATE from INVOICE order by INV_NUMBER");

    engine::Recordset recordset;
    // A server-side, forward-only, read-only set reads rows as it walks them, so its row count is
    // not known and RecordCount reports -1.
    recordset.SetCursorLocation(engine::adUseServer);
    recordset.Open(select, connection, engine::adOpenForwardOnly, engine::adLockReadOnly);
    EXPECT_EQ(recordset.RecordCount(), -1);
    EXPECT_EQ(recordset.FieldCount(), 3);
    // ColumnOrdinal ignores case; it throws for a name the result lacks, and Collect throws for
    // ordinal 7 because the set has only three columns.
    const int number = recordset.ColumnOrdinal(QStringLiteral("inv_number"));
    EXPECT_THROW(recordset.ColumnOrdinal(QStringLiteral("nothing")), EngineError);
    EXPECT_THROW(recordset.Collect(7), EngineError);

    QStringList numbers;
    for (; !recordset.IsEOF(); recordset.MoveNext()) {
        numbers << recordset.Collect(number).ToText();
        EXPECT_TRUE(recordset.Collect(QStringLiteral("INV_OPDATE")).IsDate());
        // At row 100 the connection runs the same select to its end and updates a row; the set's
        // own statement keeps its place and still yields every row that remains.
        if (numbers.size() == 100) {
            // The same statement to its end, and a write, on the same connection.
            EXPECT_EQ(connection->Run(select).Rows.size(), 300u);
            connection->Execute(QStringLiteral("update INVOICE set INV_BACKUP = 'x' where INV_NUMBER = '00000000'"));
        }
        // Only the SQLCipher binding is closed partway, at row 200, leaving 100 rows to read.
        if (numbers.size() == 200 && GetParam() == engine::ProviderKind::SqlCipher)
            connection->Close(); // the file's rows are still read to the end
    }
    ASSERT_EQ(numbers.size(), 300);
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ(numbers.at(i), QStringLiteral("%1").arg(i, 8, 10, QLatin1Char('0')));
    EXPECT_THROW(recordset.MoveNext(), EngineError);
    recordset.Close();

    // A statement the database refuses fails where the set is opened.
    if (connection->State() == engine::adStateClosed)
        connection->Open(database.ConnectionString());
    EXPECT_THROW(recordset.Open(QStringLiteral("select nothing from INVOICE"), connection, engine::adOpenForwardOnly),
                 EngineError);
    EXPECT_EQ(recordset.State(), engine::adStateClosed);
}
