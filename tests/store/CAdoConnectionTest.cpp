/*
 * Tests CAdoConnection on a fresh TempInvoiceDatabase for each case, once for each provider in
 * kBothProviders, plus two tests that use only the file database and wait for another writer's
 * lock. InsertRow and CountInvoices give every test the same invoice row and the same way of
 * counting. FailedOpenCases builds, for each binding, connection strings that must fail to open.
 * The tests follow a connection through open, execute, the one record set it reuses, batches,
 * close and reopen, and a worker thread, checking the return value, GetRecordCount and LastError
 * after each step.
 */
#include "store/CAdoConnection.h"
#include "store/Statements.h"
#include "tests/support/InvoiceValues.h"
#include "store/engine/Connection.h"
#include "store/engine/EngineError.h"
#include "tests/support/PostgreSqlServer.h"
#include "tests/support/ProviderParameters.h"
#include "tests/support/TempInvoiceDatabase.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringEncoder>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Only the code and number vary, so two calls with equal code and number collide on the unique
// index that the rejection and batch tests rely on.
QString InsertRow(const QString& code, const QString& number)
{
    return RegistrationText({QString(), QString(), code, number, QStringLiteral("10.00"),
                               QStringLiteral("2019-01-02"), QStringLiteral("123456"), QString(),
                               QStringLiteral("2019-03-04"), 0, QString()});
}

int CountInvoices(const TempInvoiceDatabase& database)
{
    return static_cast<int>(database.ReadRows(Statements::SelectAllInvoices).size());
}

// The connection's behaviour that both bindings share, each on a fresh database.
class CAdoConnectionTest : public ::testing::TestWithParam<engine::ProviderKind> {
protected:
    engine::ProviderKind Kind() const { return GetParam(); }
};

// serverSays stays empty where no server answers; every string contains the empty string, so the
// check that the error contains it then always passes.
struct FailedOpenCase {
    const char* name;
    QString connectionString;
    QString serverSays; // part of the server's own description, when a server answers
};

// Connection strings that cannot open, for the binding of `database`.
QList<FailedOpenCase> FailedOpenCases(const TempInvoiceDatabase& database)
{
    // For PostgreSQL a running server does the refusing: a wrong password for the clerk user, a
    // database that does not exist, a port where nothing listens, and a swapped provider name.
    if (database.Kind() == engine::ProviderKind::PostgreSql) {
        PostgreSqlServer& server = PostgreSqlServer::Instance();
        // The server-down case rewrites only the Port= part of a good string to a port taken from
        // FreePort, so the refusal comes from the port alone.
        return {
            {"wrong password",
             server.ConnectionString(database.DatabaseName(), PostgreSqlServer::ClerkUser, QStringLiteral("wrong")),
             QStringLiteral("password authentication failed")},
            {"missing database", server.ConnectionString(QStringLiteral("nosuchdb")),
             QStringLiteral("database \"nosuchdb\" does not exist")},
            {"server down",
             QString(server.ConnectionString(database.DatabaseName()))
                 .replace(QStringLiteral("Port=%1").arg(server.Port()),
                          QStringLiteral("Port=%1").arg(PostgreSqlServer::FreePort())),
             QStringLiteral("Connection refused")},
            {"unknown provider", QString(database.ConnectionString()).replace(
                                     QStringLiteral("PostgreSQL"), QStringLiteral("MSDASQL")), QString()},
        };
    }
    // 4096 bytes of 'x' give the file binding a path that exists but holds no database.
    QFile notADatabase(database.Directory() + QStringLiteral("/plain.txt"));
    if (notADatabase.open(QIODevice::WriteOnly))
        notADatabase.write(QByteArray(4096, 'x'));
    // Each file case changes one part of a good connection string: the path, the value after
    // Password=, or the provider name.
    return {
        {"missing file", Statements::ConnectionString(database.Directory() + QStringLiteral("/missing.ss")), QString()},
        {"wrong password", QString(Statements::ConnectionString(database.Path())).replace(
                               QStringLiteral("Password=wzqp"), QStringLiteral("Password=wzq")), QString()},
        {"not a database", Statements::ConnectionString(notADatabase.fileName()), QString()},
        {"unknown provider", QString(Statements::ConnectionString(database.Path())).replace(
                                 QStringLiteral("Microsoft.Jet.OLEDB.4.0"), QStringLiteral("Microsoft.ACE.OLEDB.12.0")),
         QString()},
    };
}

} // namespace

// Runs every TEST_P of this suite once for each provider in kBothProviders, with names from
// ProviderName.
INSTANTIATE_TEST_SUITE_P(Providers, CAdoConnectionTest, kBothProviders, ProviderName);

TEST_P(CAdoConnectionTest, FailedOpenShowsOneMessageThenEveryOperationAnEmptyOne)
{
    // Created with Connect::No; each case below opens a CAdoConnection of its own.
    TempInvoiceDatabase database(Kind(), TempInvoiceDatabase::Connect::No);
    ASSERT_TRUE(database.IsValid()) << qPrintable(database.Error());

    for (const auto& c : FailedOpenCases(database)) {
        SCOPED_TRACE(c.name);
        CAdoConnection connection;
        // No data-link path is passed as the third argument, so only c.connectionString can be
        // tried.
        EXPECT_FALSE(connection.Open(QString(), QString(), QString(), -1, c.connectionString));
        const QString openError = connection.LastError();
        EXPECT_FALSE(openError.isEmpty());
        EXPECT_TRUE(openError.contains(c.serverSays)) << qPrintable(openError);
        // Checked in every case, file cases included, so no failure message may echo the clerk
        // password.
        EXPECT_FALSE(openError.contains(PostgreSqlServer::ClerkPassword)) << "no password is shown";

        // After a failed open every operation must fail quietly: a count of zero, an empty
        // LastError, a null record set, and nothing added to Messages.
        EXPECT_FALSE(connection.Execute(InsertRow(QStringLiteral("1"), QStringLiteral("1"))));
        EXPECT_EQ(connection.GetRecordCount(), 0);
        EXPECT_EQ(connection.LastError(), QString()) << "the engine's error has no description";
        EXPECT_FALSE(connection.OpenRecordset(Statements::SelectAllInvoices));
        EXPECT_FALSE(connection.Execute(Statements::SelectConfig));
        EXPECT_FALSE(connection.ExecuteBatch({InsertRow(QStringLiteral("1"), QStringLiteral("1"))}));
        EXPECT_EQ(connection.GetRecordset(), nullptr);
        EXPECT_TRUE(database.Messages().isEmpty()) << "the connection shows nothing itself";
    }
    // Trying to open the missing file must not create it.
    EXPECT_FALSE(QFileInfo::exists(database.Directory() + QStringLiteral("/missing.ss")));
}

TEST_P(CAdoConnectionTest, ExecuteCountsTheRowsItChangedAndReportsRejections)
{
    TempInvoiceDatabase database(Kind());
    ASSERT_TRUE(database.IsValid()) << qPrintable(database.Error());
    CAdoConnection& connection = database.Connection();

    // After Execute, GetRecordCount gives the rows changed: 1 for an insert, then 2 for the
    // update, which touches both rows.
    EXPECT_TRUE(connection.Execute(InsertRow(QStringLiteral("044001"), QStringLiteral("0001"))));
    EXPECT_EQ(connection.GetRecordCount(), 1);
    EXPECT_TRUE(connection.Execute(InsertRow(QStringLiteral("044001"), QStringLiteral("0002"))));
    EXPECT_TRUE(connection.Execute(QStringLiteral("update INVOICE set INV_STATUS = '0'")));
    EXPECT_EQ(connection.GetRecordCount(), 2);

    // A rejected statement sets the count back to 0 and puts the engine's message, which names the
    // table, into LastError.
    EXPECT_FALSE(connection.Execute(QStringLiteral("INSERT INTO NOSUCHTABLE VALUES('1')")));
    EXPECT_EQ(connection.GetRecordCount(), 0);
    EXPECT_TRUE(connection.LastError().contains(QStringLiteral("NOSUCHTABLE"), Qt::CaseInsensitive))
        << qPrintable(connection.LastError());
    // The same code and number again: the unique index refuses it.
    EXPECT_FALSE(connection.Execute(InsertRow(QStringLiteral("044001"), QStringLiteral("0001"))));
    // LastError must now hold the duplicate's refusal, not the message left by the previous
    // failure.
    EXPECT_FALSE(connection.LastError().contains(QStringLiteral("NOSUCHTABLE"), Qt::CaseInsensitive))
        << qPrintable(connection.LastError());
    // Two rows: the refused statements left nothing behind.
    EXPECT_EQ(CountInvoices(database), 2);
}

TEST_P(CAdoConnectionTest, RecordsetProtocol)
{
    TempInvoiceDatabase database(Kind());
    ASSERT_TRUE(database.IsValid()) << qPrintable(database.Error());
    CAdoConnection& connection = database.Connection();

    // A lookup on the empty table opens with no rows but still reports its 20 columns, and IsEOF
    // is true at once.
    ASSERT_TRUE(connection.OpenRecordset(Statements::SelectInvoiceByCodeAndNumber,
                                         {engine::Variant::FromText(QStringLiteral("2")),
                                          engine::Variant::FromText(QStringLiteral("1"))}));
    EXPECT_EQ(connection.GetRecordCount(), 0);
    EXPECT_EQ(connection.GetFieldCount(), 20);
    auto recordset = connection.GetRecordset();
    ASSERT_NE(recordset, nullptr);
    EXPECT_TRUE(recordset->IsEOF());
    // Closed here because the connection keeps one record set and refuses a new query while it is
    // open, as checked below.
    recordset->Close();

    ASSERT_TRUE(connection.Execute(InsertRow(QStringLiteral("A"), QStringLiteral("1"))));
    ASSERT_TRUE(connection.Execute(InsertRow(QStringLiteral("B"), QStringLiteral("2"))));
    ASSERT_TRUE(connection.OpenRecordset(Statements::SelectAllInvoices));
    EXPECT_EQ(connection.GetRecordCount(), 2);
    recordset = connection.GetRecordset();
    EXPECT_EQ(recordset->RecordCount(), 2);
    QStringList codes;
    // Rows come back in insert order, A then B, and the column is found by its lower-case name.
    for (; !recordset->IsEOF(); recordset->MoveNext())
        codes << recordset->Collect(QStringLiteral("inv_code")).ToText();
    EXPECT_EQ(codes, QStringList({QStringLiteral("A"), QStringLiteral("B")}));

    // Still open: the next query is refused with the engine's message.
    EXPECT_FALSE(connection.OpenRecordset(Statements::SelectConfig));
    EXPECT_FALSE(connection.LastError().isEmpty());
    recordset->Close();
    // Once closed, the same object reports adStateClosed and OpenRecordset can fill it again;
    // GetRecordset then returns that same pointer.
    EXPECT_EQ(recordset->State(), engine::adStateClosed);
    ASSERT_TRUE(connection.OpenRecordset(Statements::SelectConfig));
    EXPECT_EQ(connection.GetRecordset(), recordset) << "one record set object is reused";
    EXPECT_EQ(recordset->Collect(QStringLiteral("id")).ToText(), QStringLiteral("1"));
    recordset->Close();
}

TEST_P(CAdoConnectionTest, BatchIsAllOrNothing)
{
    TempInvoiceDatabase database(Kind());
    ASSERT_TRUE(database.IsValid()) << qPrintable(database.Error());
    CAdoConnection& connection = database.Connection();

    // An empty batch succeeds and stores nothing.
    EXPECT_TRUE(connection.ExecuteBatch({}));
    // The third statement carries 30 February, which the engine refuses, so the two inserts before
    // it are undone, the fourth never runs, and the count stays 0.
    EXPECT_FALSE(connection.ExecuteBatch({
        InsertRow(QStringLiteral("A"), QStringLiteral("1")),
        InsertRow(QStringLiteral("A"), QStringLiteral("2")),
        QStringLiteral("INSERT INTO INVOICE(INV_CODE, INV_DATE) VALUES('A', #2019-02-30#)"),
        InsertRow(QStringLiteral("A"), QStringLiteral("4")),
    }));
    EXPECT_FALSE(connection.LastError().isEmpty());
    EXPECT_EQ(CountInvoices(database), 0);

    // A failure inside the database (a duplicate) is rolled back as well.
    EXPECT_FALSE(connection.ExecuteBatch({
        InsertRow(QStringLiteral("B"), QStringLiteral("1")),
        InsertRow(QStringLiteral("B"), QStringLiteral("2")),
        InsertRow(QStringLiteral("B"), QStringLiteral("1")),
    }));
    // The second B/1 fails on the unique index; B/1 and B/2 are rolled back, so the count is still
    // 0.
    EXPECT_EQ(CountInvoices(database), 0);

    EXPECT_TRUE(connection.ExecuteBatch({
        InsertRow(QStringLiteral("C"), QStringLiteral("1")),
        InsertRow(QStringLiteral("C"), QStringLiteral("2")),
    }));
    // A batch of valid rows only commits both.
    EXPECT_EQ(CountInvoices(database), 2);
    // The connection is usable after a rolled back batch.
    EXPECT_TRUE(connection.Execute(InsertRow(QStringLiteral("D"), QStringLiteral("1"))));
}

TEST_P(CAdoConnectionTest, DataLinkFileGivesTheConnectionString)
{
    TempInvoiceDatabase database(Kind(), TempInvoiceDatabase::Connect::No);
    ASSERT_TRUE(database.IsValid()) << qPrintable(database.Error());
    // Laid out as a data-link file: an [oledb] section, a comment line, then the connection string
    // on a line of its own.
    const QString text = QStringLiteral("[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n")
        + database.ConnectionString() + QStringLiteral("\r\n");

    struct Case {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"UTF-16 with BOM", QStringEncoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom).encode(text)},
        {"UTF-8", text.toUtf8()},
    };
    // Both encodings must be read: little-endian UTF-16 with a byte-order mark, and plain UTF-8.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString link = database.Directory() + QStringLiteral("/kestrin.udl");
        QFile file(link);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes);
        file.close();

        CAdoConnection connection;
        // The fifth argument names a provider that does not exist, so a successful open shows that
        // the string came from the file given as the third argument.
        ASSERT_TRUE(connection.Open(QString(), QString(), link, -1, QStringLiteral("Provider=nothing")));
        EXPECT_TRUE(connection.OpenRecordset(Statements::SelectConfig));
    }

    // A path at which no file exists: the given string is used.
    CAdoConnection connection;
    // With no file at the data-link path the fifth argument is used, and opening shows no message.
    EXPECT_TRUE(connection.Open(QString(), QString(), database.Directory() + QStringLiteral("/none.udl"), -1,
                                database.ConnectionString()));
    EXPECT_TRUE(database.Messages().isEmpty()) << qPrintable(database.Messages().join(QLatin1Char('\n')));
}

TEST_P(CAdoConnectionTest, CloseAndOpenAgain)
{
    TempInvoiceDatabase database(Kind());
    ASSERT_TRUE(database.IsValid()) << qPrintable(database.Error());
    CAdoConnection& connection = database.Connection();
    ASSERT_TRUE(connection.OpenRecordset(Statements::SelectConfig));
    // Close drops the record set, so GetRecordset is null and Execute fails until the next Open.
    connection.Close();
    EXPECT_EQ(connection.GetRecordset(), nullptr);
    EXPECT_FALSE(connection.Execute(InsertRow(QStringLiteral("A"), QStringLiteral("1"))));
    ASSERT_TRUE(connection.Open(QString(), QString(), QString(), -1, database.ConnectionString()));
    EXPECT_TRUE(connection.Execute(InsertRow(QStringLiteral("A"), QStringLiteral("1"))));
    // Opening an open connection again starts over on the new database.
    ASSERT_TRUE(connection.Open(QString(), QString(), QString(), -1, database.ConnectionString()));
    // One row, inserted before the second Open, shows that the reopened connection reached the
    // same database and the row was kept.
    EXPECT_TRUE(connection.OpenRecordset(Statements::SelectAllInvoices));
    EXPECT_EQ(connection.GetRecordCount(), 1);
}

TEST_P(CAdoConnectionTest, UsableFromAWorkerThreadWhileTheMainThreadWaits)
{
    TempInvoiceDatabase database(Kind());
    ASSERT_TRUE(database.IsValid()) << qPrintable(database.Error());
    CAdoConnection& connection = database.Connection();

    // The start values are the opposite of the expected results, so each check shows the worker
    // really set them: rejected goes from true to false, found from -1 to 50.
    bool batchStored = false;
    bool rejected = true;
    int found = -1;
    std::thread worker([&] {
        QStringList batch;
        for (int i = 0; i < 50; ++i)
            batch << InsertRow(QStringLiteral("W"), QString::number(i));
        // All 50 rows share code W but have distinct numbers, so none collides on the unique
        // index.
        batchStored = connection.ExecuteBatch(batch);
        rejected = connection.Execute(QStringLiteral("not a statement"));
        if (connection.OpenRecordset(Statements::SelectAllInvoices)) {
            auto recordset = connection.GetRecordset();
            found = 0;
            for (; !recordset->IsEOF(); recordset->MoveNext())
                ++found;
            recordset->Close();
        }
    });
    // The main thread blocks here and reads the results only after the worker has finished with
    // the connection.
    worker.join();

    EXPECT_TRUE(batchStored);
    EXPECT_FALSE(rejected);
    EXPECT_EQ(found, 50);
    // The error from the worker's bad statement is still in LastError on the main thread, and the
    // connection still opens queries there because the worker closed its record set.
    EXPECT_FALSE(connection.LastError().isEmpty()) << "the worker's error is kept";
    EXPECT_TRUE(connection.OpenRecordset(Statements::SelectConfig));
}

TEST(CAdoConnectionFileTest, ASecondConnectionWaitsForTheWriteLock)
{
    TempInvoiceDatabase database;
    ASSERT_TRUE(database.IsValid()) << qPrintable(database.Error());

    // Another program holds the write lock for a while.
    engine::Connection other;
    other.Open(database.ConnectionString());
    // The open transaction and its insert hold the write lock until the thread commits, 500 ms
    // later.
    other.BeginTrans();
    other.Execute(InsertRow(QStringLiteral("OTHER"), QStringLiteral("1")));
    std::atomic<bool> released = false;
    std::thread holder([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        released = true;
        other.CommitTrans();
    });

    // Execute must wait for that commit and then succeed, rather than fail at once on the lock.
    const bool stored = database.Connection().Execute(InsertRow(QStringLiteral("MINE"), QStringLiteral("1")));
    // Read as soon as Execute returns; true means the insert finished only after the other
    // connection began to release the lock.
    const bool afterRelease = released;
    holder.join();

    EXPECT_TRUE(stored) << qPrintable(database.Messages().join(QLatin1Char('\n')));
    EXPECT_TRUE(afterRelease) << "the insert can only have succeeded after the lock was released";
    EXPECT_EQ(CountInvoices(database), 2);
}

TEST(CAdoConnectionFileTest, WaitsForALockHeldByAnotherProcess)
{
    // The lock must be held by a separate process through the sqlcipher command-line shell;
    // without it the test is skipped.
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlcipher"));
    if (shell.isEmpty())
        GTEST_SKIP() << "the sqlcipher shell is not installed";
    TempInvoiceDatabase database;
    ASSERT_TRUE(database.IsValid()) << qPrintable(database.Error());

    // The shell takes the write lock, says so, holds it for a second, commits.
    QProcess other;
    other.setProcessChannelMode(QProcess::MergedChannels);
    other.start(shell, {database.Path()});
    ASSERT_TRUE(other.waitForStarted());
    // The shell applies the key, takes the write lock at once with BEGIN IMMEDIATE, prints locked,
    // sleeps a second and commits; closing its input lets it exit after COMMIT.
    other.write("PRAGMA key='wzqp';\n"
                "BEGIN IMMEDIATE;\n"
                "INSERT INTO INVOICE(INV_CODE, INV_NUMBER) VALUES('OTHER', '1');\n"
                ".print locked\n"
                ".shell sleep 1\n"
                "COMMIT;\n");
    other.closeWriteChannel();
    QByteArray output;
    // Reads until "locked" appears or 10 s pass without output, so the insert below starts only
    // while the shell holds the lock.
    while (!output.contains("locked") && other.waitForReadyRead(10000))
        output += other.readAll();
    ASSERT_TRUE(output.contains("locked")) << output.constData();

    EXPECT_TRUE(database.Connection().Execute(InsertRow(QStringLiteral("MINE"), QStringLiteral("1"))))
        << qPrintable(database.Messages().join(QLatin1Char('\n')));
    ASSERT_TRUE(other.waitForFinished(10000));
    EXPECT_EQ(other.exitCode(), 0) << (output + other.readAll()).constData();
    // Both the shell's row and this connection's row are stored.
    EXPECT_EQ(CountInvoices(database), 2);
}
