/*
 * Checks the office-key path for the invoice database from outside and inside. The outside check
 * runs the init program as a child process, with the key fed on standard input. The inside check
 * rekeys an existing file with the program's built-in key. Each case opens the file the way
 * start-up does and compares which key or data link file succeeds. The init program must exit
 * nonzero and leave nothing behind on bad input.
 */
#include "store/CAdoConnection.h"
#include "store/InvoiceDatabaseKey.h"
#include "store/Statements.h"
#include "tests/support/MessageBoxCapture.h"
#include "tests/support/TempInvoiceDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The key holds non-ASCII letters, a semicolon and both kinds of quote, so DataLinkText and the
// init program's UTF-8 input reading must carry it whole.
const QString kOfficeKey = QStringLiteral("Büro-Schlüssel; 'quoted' \"too\"");

struct ProgramRun {
    int exitCode = -1;
    QByteArray output;
};

// Merged channels put standard error into output. Closing the write channel after the key gives
// the child end of input, which the empty-input case relies on.
ProgramRun RunInitDb(const QStringList& arguments, const QByteArray& input)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(KESTRIN_INITDB), arguments);
    if (!process.waitForStarted())
        return {};
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(60000);
    // A run that never started returns the defaults, exit code -1 and no output. A crash also
    // gives -1, so only a normal exit can count as success.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAll()};
}

// Opens as start-up does: the data link file when it exists, else the
// program's own string with its built-in key. The engine's error, if any.
QString OpenAsStartUp(const QString& dataLinkFile, const QString& databasePath, bool* opened = nullptr)
{
    CAdoConnection connection;
    // Both steps must succeed. A connection that opens but cannot read the config table still
    // counts as not opened.
    const bool ok = connection.Open(QString(), QString(), dataLinkFile, -1, Statements::ConnectionString(databasePath))
        && connection.OpenRecordset(Statements::SelectConfig);
    if (opened)
        *opened = ok;
    return connection.LastError();
}

TEST(OfficeKeyTest, AFileMadeWithAnOfficeKeyOpensWithItsDataLinkFileAndNotWithout)
{
    QTemporaryDir folder;
    const QString database = folder.filePath("invoice.ss");
    const QString dataLink = folder.filePath("invoice.udl");
    // The arguments are the mode, the database path and the data link path. The key comes on
    // standard input, ended by a newline.
    const ProgramRun made = RunInitDb({"--key", database, dataLink}, kOfficeKey.toUtf8() + "\n");
    ASSERT_EQ(made.exitCode, 0) << made.output.constData();
    EXPECT_FALSE(made.output.contains(kOfficeKey.toUtf8())) << "the key is never echoed";
    // Masking with every group and other bit must leave no permission at all.
    EXPECT_EQ(QFile::permissions(dataLink) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFileDevice::Permissions()) << "only its owner may read the key";

    bool opened = false;
    EXPECT_EQ(OpenAsStartUp(dataLink, database, &opened), QString());
    EXPECT_TRUE(opened);
    // Without the data link file the program's built-in key does not open it.
    const QString refused = OpenAsStartUp(QString(), database, &opened);
    EXPECT_FALSE(opened);
    EXPECT_TRUE(refused.contains("Not a valid password")) << refused.toStdString();

    // A relative name in the data link file is taken beside the file itself.
    QTemporaryDir elsewhere;
    // The database moves to another folder, and the new data link file names only "office.ss".
    // With an empty database path, the open can succeed only if that name is taken relative to the
    // data link file's folder.
    QFile::rename(database, elsewhere.filePath("office.ss"));
    QFile link(elsewhere.filePath("invoice.udl"));
    ASSERT_TRUE(link.open(QIODevice::WriteOnly));
    link.write(InvoiceDatabaseKey::DataLinkText("office.ss", kOfficeKey).toUtf8());
    link.close();
    EXPECT_EQ(OpenAsStartUp(link.fileName(), QString(), &opened), QString());
    EXPECT_TRUE(opened);
}

TEST(OfficeKeyTest, InitDbRefusesShortKeysExistingFilesAndKeysOnTheCommandLine)
{
    QTemporaryDir folder;
    const QString database = folder.filePath("invoice.ss");
    // A short key, no key at all, and an extra fourth argument must each give a nonzero exit.
    EXPECT_NE(RunInitDb({"--key", database}, "short\n").exitCode, 0);
    EXPECT_NE(RunInitDb({"--key", database}, QByteArray()).exitCode, 0);
    EXPECT_FALSE(QFileInfo::exists(database));
    EXPECT_NE(RunInitDb({"--key", database, folder.filePath("a.udl"), "extra"}, "long enough key\n").exitCode, 0);

    const QString dataLink = folder.filePath("invoice.udl");
    // An empty data link file already sits at the target path. The init program must then fail
    // without creating the database.
    ASSERT_TRUE(QFile(dataLink).open(QIODevice::WriteOnly));
    EXPECT_NE(RunInitDb({"--key", database, dataLink}, "long enough key\n").exitCode, 0);
    EXPECT_FALSE(QFileInfo::exists(database)) << "nothing made when the data link file cannot be written";
}

// The program's existing files (built-in key) get an office key in place;
// the rows stay, the old key stops working.
TEST(OfficeKeyTest, RekeyKeepsTheRowsAndChangesWhichKeyOpensTheFile)
{
    TempInvoiceDatabase database;
    ASSERT_TRUE(database.IsValid()) << database.Error().toStdString();
    database.Run("insert into invoice(INV_CODE, INV_NUMBER, INV_BACKUP) values('144031900111', '10000001', '张三')");
    // The test's own connection is closed before Rekey rewrites the file in place.
    database.Connection().Close();

    QString error;
    // A wrong old key and an empty new key both fail, and the wrong key also fills in the error
    // text. Only the built-in key with a real new key succeeds.
    EXPECT_FALSE(InvoiceDatabaseKey::Rekey(database.Path(), "wrong key", kOfficeKey, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(InvoiceDatabaseKey::Rekey(database.Path(), Statements::DatabasePassword, QString(), &error));
    ASSERT_TRUE(InvoiceDatabaseKey::Rekey(database.Path(), Statements::DatabasePassword, kOfficeKey, &error))
        << error.toStdString();

    bool opened = false;
    OpenAsStartUp(QString(), database.Path(), &opened);
    EXPECT_FALSE(opened) << "the built-in key no longer opens it";

    const QString dataLink = QDir(database.Directory()).filePath("invoice.udl");
    QFile link(dataLink);
    ASSERT_TRUE(link.open(QIODevice::WriteOnly));
    link.write(InvoiceDatabaseKey::DataLinkText(database.Path(), kOfficeKey).toUtf8());
    link.close();
    MessageBoxCapture messages;
    CAdoConnection connection;
    // The connection string is empty, so everything comes from the data link file.
    ASSERT_TRUE(connection.Open(QString(), QString(), dataLink, -1, QString()));
    ASSERT_TRUE(connection.OpenRecordset("select * from invoice"));
    const auto rows = connection.GetRecordset();
    ASSERT_FALSE(rows->IsEOF());
    EXPECT_EQ(rows->Collect("INV_BACKUP").ToText(), QStringLiteral("张三"));
    rows->Close();
    // No message box was raised while opening and reading through the new key.
    EXPECT_TRUE(messages.Messages().isEmpty());
}

} // namespace
