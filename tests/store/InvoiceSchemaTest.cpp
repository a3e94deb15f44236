/*
 * Tests how the invoice schema is made and upgraded. The KESTRIN_INITDB tool runs as a separate
 * process against register files, data link files and PostgreSQL connection strings; its exit code
 * and output are checked, and the result is inspected with the sqlite3 and sqlcipher shells or
 * through the test server. Provider-parameterized tests check the created tables, the config row
 * and UpgradeInvoiceSchema through TempInvoiceDatabase, and ServerDatabase gives the server tests
 * an empty database that is dropped afterwards.
 */
#include "store/CAdoConnection.h"
#include "store/InvoiceSchema.h"
#include "store/Statements.h"
#include "store/engine/ConnectionString.h"
#include "tests/support/PostgreSqlServer.h"
#include "tests/support/ProviderParameters.h"
#include "tests/support/TempInvoiceDatabase.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QTemporaryDir>

using engine::ConnectionString;

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty bytes.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct ProgramRun {
    int exitCode = -1;
    QByteArray output;
};

// Runs a program with its output channels merged, feeds it the input and closes its standard input
// so a shell reading commands sees the end, then waits up to 60 seconds. A program that fails to
// start yields exit code -1 and no output; one that does not exit normally yields -1 with whatever
// it printed.
ProgramRun RunProgram(const QString& program, const QStringList& arguments, const QByteArray& input = {})
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted())
        return {};
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(60000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAll()};
}

} // namespace

TEST(InvoiceSchemaTest, DatabaseIsEncryptedAndReadableWithTheKey)
{
    QTemporaryDir directory;
    const QString path = directory.filePath(QStringLiteral("invoice.ss"));
    // The tool's only argument is the target path, and it must create the file there.
    const ProgramRun created = RunProgram(QStringLiteral(KESTRIN_INITDB), {path});
    ASSERT_EQ(created.exitCode, 0) << created.output.constData();

    const QByteArray bytes = ReadAll(path);
    ASSERT_GE(bytes.size(), 16);
    // A plain SQLite file starts with these 16 header bytes, including the trailing zero; the
    // created file must not.
    EXPECT_NE(bytes.left(16), QByteArray("SQLite format 3\0", 16));

    const QString sqlite = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    // If the plain sqlite3 shell is installed, it must fail to read the schema, and its output
    // must not list the invoice table.
    if (!sqlite.isEmpty()) {
        const ProgramRun plain = RunProgram(sqlite, {path, QStringLiteral("select name from sqlite_master;")});
        EXPECT_NE(plain.exitCode, 0) << plain.output.constData();
        EXPECT_FALSE(plain.output.contains("INVOICE"));
    }

    const QString sqlcipher = QStandardPaths::findExecutable(QStringLiteral("sqlcipher"));
    // Without the sqlcipher shell the keyed read cannot be checked, so the test is skipped after
    // the checks above.
    if (sqlcipher.isEmpty())
        GTEST_SKIP() << "the sqlcipher shell is not installed";
    const ProgramRun keyed = RunProgram(sqlcipher, {path},
                                 "PRAGMA key='wzqp';\n.tables\nselect id || '|' || url || '|' from config;\n");
    EXPECT_EQ(keyed.exitCode, 0) << keyed.output.constData();
    EXPECT_TRUE(keyed.output.contains("INVOICE")) << keyed.output.constData();
    EXPECT_TRUE(keyed.output.contains("config")) << keyed.output.constData();
    EXPECT_TRUE(keyed.output.contains("1||")) << keyed.output.constData();
}

TEST(InvoiceSchemaTest, ToolRefusesAnExistingFileAndLeavesItUntouched)
{
    QTemporaryDir directory;
    const QString path = directory.filePath(QStringLiteral("invoice.ss"));
    QFile existing(path);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("an earlier database");
    existing.close();

    // Both the tool and CreateInvoiceDatabase must refuse an existing file and leave its bytes as
    // they were.
    const ProgramRun refused = RunProgram(QStringLiteral(KESTRIN_INITDB), {path});
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_TRUE(refused.output.contains("已经存在")) << refused.output.constData();
    EXPECT_EQ(ReadAll(path), QByteArray("an earlier database"));

    QString error;
    EXPECT_FALSE(CreateInvoiceDatabase(path, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(ReadAll(path), QByteArray("an earlier database"));

    // A path whose folder does not exist is refused with some message, and no file appears there.
    const ProgramRun noFolder = RunProgram(QStringLiteral(KESTRIN_INITDB), {directory.filePath("none/invoice.ss")});
    EXPECT_NE(noFolder.exitCode, 0);
    EXPECT_FALSE(noFolder.output.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(directory.filePath("none/invoice.ss")));

    // Running with no argument at all is also a failure.
    EXPECT_NE(RunProgram(QStringLiteral(KESTRIN_INITDB), {}).exitCode, 0);
}

class InvoiceSchemaProvidersTest : public ::testing::TestWithParam<engine::ProviderKind> {};
INSTANTIATE_TEST_SUITE_P(Providers, InvoiceSchemaProvidersTest, kBothProviders, ProviderName);

TEST_P(InvoiceSchemaProvidersTest, TablesColumnsAndConfigRow)
{
    TempInvoiceDatabase database(GetParam(), TempInvoiceDatabase::Connect::No);
    ASSERT_TRUE(database.IsValid()) << qPrintable(database.Error());

    const auto config = database.ReadRows(Statements::SelectConfig);
    ASSERT_EQ(config.size(), 1);
    // The url of the single config row holds empty text, not NULL.
    EXPECT_FALSE(config.first().value(QStringLiteral("url")).IsNull());
    EXPECT_EQ(config.first().value(QStringLiteral("url")).ToText(), QString());

    database.Run(QStringLiteral("insert into invoice(INV_CODE, INV_NUMBER) values('1', '2')"));
    const auto rows = database.ReadRows(Statements::SelectAllInvoices);
    ASSERT_EQ(rows.size(), 1);
    // The expected names are listed alphabetically, and the row must have exactly these twenty
    // columns.
    EXPECT_EQ(rows.first().keys(),
              QStringList({"INV_BACKUP", "INV_CHECKBIT", "INV_CHECKCODE", "INV_CODE", "INV_DATE", "INV_NUMBER",
                           "INV_OPDATE", "INV_OPDBUSER", "INV_OPDESK", "INV_OPTIME", "INV_OPUSER", "INV_STATUS",
                           "INV_SUBTYPE", "INV_TOPTYPE", "INV_VALUE", "INV_VOIDBY", "INV_VOIDED", "INV_VOIDREASON",
                           "INV_VOIDTIME", "IS_AUTOSCAN"}));
}

TEST_P(InvoiceSchemaProvidersTest, UpgradeAddsTheNumberIndexOnceAndKeepsEveryRow)
{
    TempInvoiceDatabase database(GetParam());
    ASSERT_TRUE(database.IsValid()) << qPrintable(database.Error());
    // PostgreSQL folds the unquoted index name to lower case in pg_indexes, while SQLite keeps the
    // name as written in sqlite_master.
    const QString numberIndex = GetParam() == engine::ProviderKind::PostgreSql
        ? QStringLiteral("select indexname from pg_indexes where indexname = 'ix_invoice_number'")
        : QStringLiteral("select name from sqlite_master where type = 'index' and name = 'IX_INVOICE_NUMBER'");
    EXPECT_EQ(database.ReadRows(numberIndex).size(), 1) << "a new register has it";

    // A register of an earlier version: no index on the number, and rows.
    database.Run(QStringLiteral("drop index IX_INVOICE_NUMBER"));
    ASSERT_EQ(database.ReadRows(numberIndex).size(), 0);
    // Fifty rows alternating between codes B and A, with numbers 0 to 24 zero-padded to eight
    // digits, so each code and number pair appears once.
    for (int i = 0; i < 50; ++i)
        database.Run(QStringLiteral("insert into invoice(INV_CODE, INV_NUMBER, INV_STATUS) values('%1', '%2', '1')")
                         .arg(i % 2 ? QStringLiteral("A") : QStringLiteral("B"))
                         .arg(i / 2, 8, 10, QLatin1Char('0')));

    // Running the upgrade twice checks that it adds the index only once and that the second run
    // neither fails nor loses rows.
    for (int run = 0; run < 2; ++run) {
        QString error;
        EXPECT_TRUE(UpgradeInvoiceSchema(database.Connection(), &error)) << qPrintable(error);
        EXPECT_EQ(database.ReadRows(numberIndex).size(), 1);
        EXPECT_EQ(database.ReadRows(Statements::SelectAllInvoices).size(), 50);
    }
    // The upgrade must leave Messages empty here, and again below after it fails.
    EXPECT_TRUE(database.Messages().isEmpty()) << qPrintable(database.Messages().join('\n'));

    // A database that refuses is left as it is; the reason is returned and
    // nothing is shown.
    CAdoConnection closed;
    QString error;
    EXPECT_FALSE(UpgradeInvoiceSchema(closed, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(database.Messages().isEmpty()) << qPrintable(database.Messages().join('\n'));
}

namespace {

// A new, empty database on the test server, dropped at the end.
class ServerDatabase {
public:
    // The name is empty when the server could not create the database, and the reason is kept in
    // m_error; IsValid and the destructor depend on that.
    ServerDatabase()
        : m_name(PostgreSqlServer::Instance().CreateDatabase(&m_error))
    {
    }
    ~ServerDatabase()
    {
        if (!m_name.isEmpty())
            PostgreSqlServer::Instance().DropDatabase(m_name);
    }
    // Copying is deleted, so each database is dropped only once.
    ServerDatabase(const ServerDatabase&) = delete;
    ServerDatabase& operator=(const ServerDatabase&) = delete;

    bool IsValid() const { return !m_name.isEmpty(); }
    const QString& Error() const { return m_error; }
    QString ConnectionString() const { return PostgreSqlServer::Instance().ConnectionString(m_name); }
    QString Query(const QString& sql) const
    {
        QString output;
        // Returns whatever text Administer writes for the SQL, so tests compare results as plain
        // strings such as 1||.
        PostgreSqlServer::Instance().Administer(m_name, sql, &output);
        return output;
    }

private:
    // Declared before m_name, so it is already constructed when m_name's initializer writes into
    // it.
    QString m_error;
    QString m_name;
};

} // namespace

TEST(InvoiceSchemaServerTest, ToolCreatesTheSchemaInAnEmptyDatabaseOnceOnly)
{
    ServerDatabase database;
    ASSERT_TRUE(database.IsValid()) << qPrintable(database.Error());

    const ProgramRun created = RunProgram(QStringLiteral(KESTRIN_INITDB), {database.ConnectionString()});
    ASSERT_EQ(created.exitCode, 0) << created.output.constData();
    // The tool's output must not echo the password held in the connection string.
    EXPECT_FALSE(created.output.contains(PostgreSqlServer::ClerkPassword.toUtf8())) << "no password is shown";

    EXPECT_EQ(database.Query(QStringLiteral("select id || '|' || url || '|' from config")), QStringLiteral("1||"));
    const QString indexes = database.Query(QStringLiteral(
        "select indexdef from pg_indexes where tablename = 'invoice' order by indexname"));
    // indexdef is the server's own rendering of each definition, so names and columns appear in
    // lower case and the table is qualified with public.
    EXPECT_TRUE(indexes.contains(QStringLiteral("INDEX ix_invoice_date ON public.invoice USING btree (inv_date)")))
        << qPrintable(indexes);
    EXPECT_TRUE(indexes.contains(QStringLiteral("INDEX ix_invoice_number ON public.invoice USING btree (inv_number)")))
        << qPrintable(indexes);
    EXPECT_TRUE(indexes.contains(
        QStringLiteral("UNIQUE INDEX ux_invoice_code_number ON public.invoice USING btree (inv_code, inv_number)")))
        << qPrintable(indexes);
    EXPECT_EQ(database.Query(QStringLiteral("select data_type from information_schema.columns "
                                            "where table_name = 'invoice' and column_name = 'inv_date'")),
              QStringLiteral("timestamp without time zone"));

    // A second run finds the tables and leaves them and their rows alone.
    database.Query(QStringLiteral("update config set url = 'http://127.0.0.1/' where id = 1"));
    // The url was set first, so the check after the refused second run shows the existing row
    // survived; the message lists every table found.
    const ProgramRun again = RunProgram(QStringLiteral(KESTRIN_INITDB), {database.ConnectionString()});
    EXPECT_NE(again.exitCode, 0);
    EXPECT_TRUE(again.output.contains("already holds tables (config, invoice, journal, vault_file, vault_link)")) << again.output.constData();
    EXPECT_EQ(database.Query(QStringLiteral("select url from config")), QStringLiteral("http://127.0.0.1/"));
}

TEST(InvoiceSchemaServerTest, ToolReadsADataLinkFile)
{
    ServerDatabase database;
    ASSERT_TRUE(database.IsValid()) << qPrintable(database.Error());
    QTemporaryDir directory;
    const QString link = directory.filePath(QStringLiteral("invoice.udl"));
    QFile file(link);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The link file is written as UTF-16 little-endian with a byte order mark, CRLF line ends, a
    // section header and a comment line before the connection string, and the tool must still find
    // the string.
    file.write(QStringEncoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom)
                   .encode(QStringLiteral("[oledb]\r\n; one register for every desk\r\n") + database.ConnectionString()
                           + QStringLiteral("\r\n")));
    file.close();

    const ProgramRun created = RunProgram(QStringLiteral(KESTRIN_INITDB), {link});
    ASSERT_EQ(created.exitCode, 0) << created.output.constData();
    // The invoice table exists and is empty, which shows the schema was made through the link.
    EXPECT_EQ(database.Query(QStringLiteral("select count(*) from invoice")), QStringLiteral("0"));
}

TEST(InvoiceSchemaServerTest, ToolRefusals)
{
    ServerDatabase database;
    ASSERT_TRUE(database.IsValid()) << qPrintable(database.Error());
    // One database holds an unrelated table; the other stays empty, so the wrong-password case can
    // show it was not touched.
    database.Query(QStringLiteral("create table notes (line text)"));
    ServerDatabase untouched;
    ASSERT_TRUE(untouched.IsValid()) << qPrintable(untouched.Error());
    PostgreSqlServer& server = PostgreSqlServer::Instance();
    QTemporaryDir directory;

    // Each case pairs an argument with a piece of the tool's output, and every refusal must exit
    // with code 1.
    struct Case {
        const char* name;
        QString argument;
        QByteArray says;
    } cases[] = {
        {"a database with another table", database.ConnectionString(), "already holds tables (notes)"},
        {"wrong password",
         QString(untouched.ConnectionString()).replace(ConnectionString::QuoteValue(PostgreSqlServer::ClerkPassword),
                                                       QStringLiteral("wrong")),
         "password authentication failed"},
        {"missing database", server.ConnectionString(QStringLiteral("nosuchdb")), "does not exist"},
        {"another provider", QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") +
                                 directory.filePath(QStringLiteral("invoice.ss")),
         "只能指定 PostgreSQL"},
        {"missing data link file", directory.filePath(QStringLiteral("none.udl")), "none.udl"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun refused = RunProgram(QStringLiteral(KESTRIN_INITDB), {c.argument});
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_TRUE(refused.output.contains(c.says)) << refused.output.constData();
    }
    // Afterwards the first database still has only its notes table and the second has no tables at
    // all.
    EXPECT_EQ(database.Query(QStringLiteral("select count(*) from pg_tables where schemaname = 'public'")),
              QStringLiteral("1"));
    EXPECT_EQ(untouched.Query(QStringLiteral("select count(*) from pg_tables where schemaname = 'public'")),
              QStringLiteral("0"));
    // The temporary folder must hold no files, so the refused non-PostgreSQL provider made no
    // register; -1 marks a folder that could not be made.
    EXPECT_EQ(directory.isValid() ? QDir(directory.path()).entryList(QDir::Files).size() : -1, 0)
        << "nothing was made for the other provider";
}
