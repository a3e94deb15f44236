/*
 * Tests the command-line tool's journal. verify must name each kind of tampering made through the
 * sqlcipher shell, and a wholly rewritten chain must pass on its own but fail against a head saved
 * at export. The tests also cover void, restore, remark and journal listing, and check that
 * killing the tool mid-transaction leaves a database that still verifies and holds no partial
 * change. The JournalCliTest fixture registers three invoices, exports them to get exactly one
 * .journal head file, then registers a fourth, so the database runs ahead of that head. Tamper
 * tests work on file copies so each starts from the same register. KillInTheMiddle times a SIGKILL
 * by watching SQLite's rollback journal file.
 */
#include "backup/InvoiceExporter.h"
#include "backup/InvoiceImporter.h"
#include "registration/InvoiceRegistrar.h"
#include "store/Journal.h"
#include "store/Statements.h"
#include "tests/einvoice/InvoiceFixtures.h"
#include "tests/support/InvoiceValues.h"
#include "tests/support/TempInvoiceDatabase.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include "tests/support/CliRun.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

const QString kCode = QStringLiteral("144031900111");

QString Number(int n)
{
    // Eight digits, zero-padded: 3 gives "00000003" and 99 gives "00000099", as the expected
    // messages spell them.
    return QStringLiteral("%1").arg(n, 8, 10, QLatin1Char('0'));
}

CliRun Verify(const QString& database, const QString& head = QString())
{
    // Without `head` the chain is checked only against itself; with it, it is also compared with
    // the head file written at export.
    QStringList arguments = {QStringLiteral("--database"), database, QStringLiteral("journal"), QStringLiteral("verify")};
    if (!head.isEmpty())
        arguments << QStringLiteral("--head") << head;
    return RunCli(arguments);
}

// Runs SQL on a register through the sqlcipher shell, as someone with the
// key and no regard for the program would. Returns the shell's error output.
QString Tamper(const QString& database, const QString& sql)
{
    // Returns the shell's standard error. An empty string means the SQL was accepted; a rejected
    // statement leaves its message there.
    QProcess shell;
    shell.start(QStringLiteral("sqlcipher"), {database});
    // If the shell cannot start, a non-empty text is returned so callers asserting an empty result
    // fail.
    if (!shell.waitForStarted(10000))
        return QStringLiteral("no sqlcipher shell");
    shell.write(QStringLiteral("PRAGMA key = '%1';\n%2\n").arg(Statements::DatabasePassword, sql).toUtf8());
    // Closing standard input ends the shell once the script has been read.
    shell.closeWriteChannel();
    shell.waitForFinished(60000);
    return QString::fromUtf8(shell.readAllStandardError());
}

InvoiceRecord Invoice(int n)
{
    InvoiceRecord invoice;
    invoice.TopType = QStringLiteral("01");
    invoice.SubType = QStringLiteral("04");
    invoice.Code = kCode;
    invoice.Number = Number(n);
    // The value is "<n>.50": invoice 2 holds "2.50", the text the rewrite test replaces.
    invoice.Value = QStringLiteral("%1.50").arg(n);
    invoice.Date = QStringLiteral("2024-03-05");
    invoice.CheckCode = QStringLiteral("12345678901234567890");
    return invoice;
}

class JournalCliTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_database.IsValid()) << qPrintable(m_database.Error());
        // Each registration is asserted as Stored, so the journal holds their entries before the
        // export.
        for (int n = 1; n <= 3; ++n)
            ASSERT_EQ(InvoiceRegistrar(m_database.Connection()).Register(Invoice(n), 1).outcome,
                      RegistrationResult::Outcome::Stored);
        // A backup with its head, then one more invoice.
        const QString folder = QDir(m_database.Directory()).filePath(QStringLiteral("backups"));
        ASSERT_TRUE(QDir().mkpath(folder));
        // Export runs through the CLI and writes the head file into `folder`.
        const CliRun exported = RunCli({QStringLiteral("--database"), m_database.Path(), QStringLiteral("export"), folder});
        ASSERT_EQ(exported.exitCode, 0) << qPrintable(exported.err);
        const QStringList heads = QDir(folder).entryList({QStringLiteral("*.journal")}, QDir::Files);
        // Exactly one head file is expected; its path is kept in m_head.
        ASSERT_EQ(heads.size(), 1);
        m_head = QDir(folder).filePath(heads.first());
        // Registered after export, so the database has entries the head does not know about.
        // Verifying against the head must accept such later entries.
        ASSERT_EQ(InvoiceRegistrar(m_database.Connection()).Register(Invoice(4), 1).outcome,
                  RegistrationResult::Outcome::Stored);
    }

    QString Copy(const QString& name)
    {
        const QString copy = QDir(m_database.Directory()).filePath(name);
        // EXPECT rather than ASSERT because ASSERT cannot be used in a function returning a value.
        EXPECT_TRUE(QFile::copy(m_database.Path(), copy));
        return copy;
    }

    TempInvoiceDatabase m_database;
    QString m_head;
};

TEST_F(JournalCliTest, EachTamperingIsNamed)
{
    // The untouched register must pass first, so any failure below comes from the tampering.
    const CliRun sound = Verify(m_database.Path(), m_head);
    EXPECT_EQ(sound.exitCode, 0) << qPrintable(sound.err);

    struct Case {
        const char* name;
        QString sql;
        QString named;
    };
    // Each case breaks one thing and gives the text verify must print. Changing journal rows needs
    // the JOURNAL_NO_DELETE or JOURNAL_NO_UPDATE trigger dropped first, as the guarded check below
    // shows. In the last case, deleting entries from sequence 5 on leaves 4 against the 5 the head
    // recorded.
    const Case cases[] = {
        {"amount", QStringLiteral("UPDATE INVOICE SET INV_VALUE = '999.00' WHERE INV_NUMBER = '%1';").arg(Number(2)),
         QStringLiteral("号码 %1）的数据与日志第 3 条记载的不符").arg(Number(2))},
        {"row removed", QStringLiteral("DELETE FROM INVOICE WHERE INV_NUMBER = '%1';").arg(Number(3)),
         QStringLiteral("日志第 4 条记载的发票（代码 %1，号码 %2）在登记簿中不存在").arg(kCode, Number(3))},
        {"row slipped in",
         QStringLiteral("INSERT INTO INVOICE (INV_CODE, INV_NUMBER, INV_VALUE, INV_STATUS) VALUES ('%1', '%2', '1.00', '1');")
             .arg(kCode, Number(77)),
         QStringLiteral("号码 %1）在日志中没有记录").arg(Number(77))},
        {"entry removed", QStringLiteral("DROP TRIGGER JOURNAL_NO_DELETE; DELETE FROM JOURNAL WHERE J_SEQ = 3;"),
         QStringLiteral("日志第 2 条之后缺少第 3 条")},
        {"entry changed", QStringLiteral("DROP TRIGGER JOURNAL_NO_UPDATE; UPDATE JOURNAL SET J_OSUSER = 'x' WHERE J_SEQ = 2;"),
         QStringLiteral("日志第 2 条（登记）的内容被改动过")},
        {"last entries cut off", QStringLiteral("DROP TRIGGER JOURNAL_NO_DELETE; DELETE FROM JOURNAL WHERE J_SEQ >= 5;"),
         QStringLiteral("日志只有 4 条，导出时已有 5 条")},
    };
    int n = 0;
    for (const Case& tampering : cases) {
        SCOPED_TRACE(tampering.name);
        // A fresh copy per case (copy1.ss to copy6.ss) keeps the tamperings from piling up.
        const QString copy = Copy(QStringLiteral("copy%1.ss").arg(++n));
        ASSERT_TRUE(Tamper(copy, tampering.sql).isEmpty());
        const CliRun verified = Verify(copy, m_head);
        // Exit code 1 is expected for a register that fails verification.
        EXPECT_EQ(verified.exitCode, 1);
        EXPECT_TRUE(verified.err.contains(tampering.named)) << qPrintable(verified.err);
    }

    // With its rules in place the database itself refuses.
    const QString guarded = Copy(QStringLiteral("guarded.ss"));
    // With the triggers still in place, both an update and a delete on JOURNAL are refused by the
    // database with its own message.
    EXPECT_TRUE(Tamper(guarded, QStringLiteral("UPDATE JOURNAL SET J_REASON = 'x' WHERE J_SEQ = 2;"))
                    .contains(QStringLiteral("日志只能追加")));
    EXPECT_TRUE(Tamper(guarded, QStringLiteral("DELETE FROM JOURNAL WHERE J_SEQ = 2;")).contains(QStringLiteral("日志只能追加")));
    // Since both statements were refused, the copy is unchanged and verifies.
    EXPECT_EQ(Verify(guarded).exitCode, 0);
}

TEST_F(JournalCliTest, AChainRewrittenWholeIsCaughtOnlyAgainstAnEarlierHead)
{
    // An amount changed, and every entry from the first that names the
    // invoice rewritten and chained anew, as someone with the key could.
    const QString copy = Copy(QStringLiteral("rewritten.ss"));
    CAdoConnection connection;
    ASSERT_TRUE(connection.Open(QString(), QString(), QString(), -1, Statements::ConnectionString(copy)));
    std::vector<Journal::Entry> entries;
    // The callback returns true to keep listing. An empty return value means the listing raised no
    // error.
    ASSERT_TRUE(Journal::List(connection, {}, [&entries](const Journal::Entry& entry) {
                    entries.push_back(entry);
                    return true;
                }).isEmpty());
    // Without dropping this trigger, the delete below would be refused.
    ASSERT_TRUE(connection.Execute(QStringLiteral("DROP TRIGGER JOURNAL_NO_DELETE")));
    ASSERT_TRUE(connection.Execute(QStringLiteral("DELETE FROM JOURNAL")));
    ASSERT_TRUE(connection.Execute(QStringLiteral("UPDATE INVOICE SET INV_VALUE = '999.00' WHERE INV_NUMBER = ?"),
                                   {engine::Variant::FromText(Number(2))}));
    // The chain starts from ZeroHash. Each entry is re-linked to the previous hash and rehashed,
    // so the rewritten chain is consistent in itself.
    QString previous = Journal::ZeroHash();
    for (Journal::Entry& entry : entries) {
        // Values appear to be length-prefixed: "2.50" is 4 characters and "999.00" is 6, so the
        // prefix changes with the value.
        entry.after.replace(QStringLiteral("value=4:2.50;"), QStringLiteral("value=6:999.00;"));
        entry.prevHash = previous;
        entry.hash = Journal::HashOf(entry);
        previous = entry.hash;
        ASSERT_TRUE(connection.Execute(Journal::InsertStatement(), Journal::ValuesOf(entry)))
            << qPrintable(connection.LastError());
    }
    connection.Close();

    // Alone, the consistent rewritten chain passes. Only the head recorded at export exposes it.
    const CliRun alone = Verify(copy);
    EXPECT_EQ(alone.exitCode, 0) << qPrintable(alone.err);
    const CliRun againstHead = Verify(copy, m_head);
    EXPECT_EQ(againstHead.exitCode, 1);
    EXPECT_TRUE(againstHead.err.contains(QStringLiteral("与导出时记下的日志头不符"))) << qPrintable(againstHead.err);
}

TEST_F(JournalCliTest, VoidRestoreRemarkAndTheJournalFromTheCommandLine)
{
    const QStringList on = {QStringLiteral("--database"), m_database.Path()};
    struct Case {
        const char* name;
        QStringList arguments;
        int exitCode;
        QString said;
    };
    // Steps run in order on the same database, so later steps see earlier effects: "again" finds
    // invoice 1 already voided, and "restored" brings back invoice 2, which the step before
    // voided. Exit code 2 marks usage errors, 1 an invoice missing from the register, and 0
    // success. The escape case only checks the exit code, because an empty expected text matches
    // any output.
    const Case cases[] = {
        {"no reason", {"void", kCode + "," + Number(1)}, 2, QStringLiteral("void 需要 --reason 原因")},
        {"reason with a line break", {"void", Number(1), "--reason", "a\nb"}, 2, QStringLiteral("--reason 有误")},
        {"not in the register", {"void", Number(99), "--reason", "退票"}, 1, QStringLiteral("登记簿中没有号码为 00000099 的发票")},
        {"by number alone", {"void", Number(1), "--reason", "退票"}, 0, QStringLiteral("已作废 1 张发票")},
        {"again, with another", {"void", kCode + "," + Number(1), kCode + "," + Number(2), "--reason", "退票"}, 0,
         QStringLiteral("已作废 1 张发票，1 张原已作废")},
        {"restored", {"restore", kCode + "," + Number(2), "--reason", "误操作"}, 0, QStringLiteral("已恢复 1 张发票")},
        {"remark", {"remark", kCode + "," + Number(3), "张三"}, 0, QStringLiteral("备注已修改")},
        {"remark with an escape", {"remark", kCode + "," + Number(3), "x\u001b[2J"}, 2, QString()},
    };
    for (const Case& step : cases) {
        SCOPED_TRACE(step.name);
        const CliRun run = RunCli(on + step.arguments);
        EXPECT_EQ(run.exitCode, step.exitCode) << qPrintable(run.err);
        EXPECT_TRUE((run.out + run.err).contains(step.said)) << qPrintable(run.out + run.err);
    }

    const CliRun live = RunCli(on + QStringList{"list", "--format", "json"});
    // The plain list leaves voided invoices out, so invoice 1 must be missing.
    EXPECT_FALSE(live.out.contains(Number(1)));
    // With --voided, the CSV carries the void columns and at least one row marked as voided.
    const CliRun all = RunCli(on + QStringList{"list", "--voided", "--format", "csv"});
    EXPECT_TRUE(all.out.contains(QStringLiteral(",作废,作废时间,作废人,作废原因"))) << qPrintable(all.out);
    EXPECT_TRUE(all.out.contains(QStringLiteral(",是,"))) << qPrintable(all.out);

    const CliRun voids = RunCli(on + QStringList{"journal", "list", "--kind", "作废", "--format", "csv"});
    EXPECT_EQ(voids.exitCode, 0) << qPrintable(voids.err);
    // Two voids were journalled (invoices 1 and 2), so the CSV has a header plus two lines, each
    // ending in CRLF.
    EXPECT_EQ(voids.out.count(QStringLiteral("\r\n")), 3) << qPrintable(voids.out); // the head, two voids
    const CliRun ofOne = RunCli(on + QStringList{"journal", "list", "--invoice", Number(3), "--format", "json"});
    EXPECT_TRUE(ofOne.out.contains(QStringLiteral("\"remark-changed\""))) << qPrintable(ofOne.out);
    // An unknown --kind value is a usage error.
    EXPECT_EQ(RunCli(on + QStringList{"journal", "list", "--kind", "deleted"}).exitCode, 2);
    // After every change made through the CLI, the chain still verifies against the earlier head.
    EXPECT_EQ(Verify(m_database.Path(), m_head).exitCode, 0);
}

// Starts kestrin-cli and kills it (SIGKILL) once its write transaction has
// begun: the file's rollback journal is there; with `committed`, once that
// many transactions have ended before. False when it ended first.
bool KillInTheMiddle(const QString& database, const QStringList& arguments, int committed = 0)
{
    QProcess process;
    process.start(QStringLiteral(KESTRIN_CLI), QStringList{QStringLiteral("--database"), database} + arguments);
    if (!process.waitForStarted(10000))
        return false;
    // SQLite keeps the "-journal" file beside the database while a write transaction is open.
    const QString rollbackJournal = database + QStringLiteral("-journal");
    // Polls every 200 µs while the process runs. Each step records whether the rollback journal
    // exists.
    for (bool inTransaction = false; process.state() == QProcess::Running; QThread::usleep(200)) {
        const bool there = QFile::exists(rollbackJournal);
        if (there && committed == 0)
            break;
        // A present-to-absent change counts as one finished transaction: with committed = 10, the
        // loop waits for ten such ends and breaks at the next appearance.
        if (inTransaction && !there)
            --committed;
        inTransaction = there;
    }
    // Reports true only if the process was still running and the signal was sent. A process that
    // finished first yields false.
    const bool killed = process.state() == QProcess::Running && ::kill(pid_t(process.processId()), SIGKILL) == 0;
    // Waits for the killed process so the database file is no longer in use when the test reads
    // it.
    process.waitForFinished(60000);
    return killed;
}

qint64 Count(CAdoConnection& connection, const QString& query)
{
    EXPECT_TRUE(connection.OpenRecordset(query)) << qPrintable(connection.LastError());
    // The first column of the first row, read as an integer, which suits count(*) queries.
    const qint64 n = connection.GetRecordset()->Collect(0).ToInteger();
    connection.GetRecordset()->Close();
    return n;
}

TEST(JournalKill, KilledInALargeImportOrVoidTheChainStillVerifies)
{
    // 20000 invoices make import and void run long enough to be caught inside their transaction.
    constexpr int kInvoices = 20000;
    TempInvoiceDatabase source;
    ASSERT_TRUE(source.IsValid()) << qPrintable(source.Error());
    QList<StatementValues> rows;
    for (int n = 1; n <= kInvoices; ++n)
        rows.append(RegistrationValues({"01", "04", kCode, Number(n), "1.00", "2024-03-05", "123456", "", "2024-06-30", 1, ""}));
    ASSERT_TRUE(source.Connection().ExecuteBatch(Statements::InsertInvoice, rows)) << qPrintable(source.Connection().LastError());
    const QString backup = QDir(source.Directory()).filePath(QStringLiteral("Backup.dat"));
    const InvoiceExporter::Result exported = InvoiceExporter::Export(source.Connection(), backup, {});
    ASSERT_EQ(exported.rowsWritten, kInvoices) << qPrintable(exported.error);

    TempInvoiceDatabase target;
    ASSERT_TRUE(target.IsValid()) << qPrintable(target.Error());
    // The fixture's connection is closed so that only the CLI process has the file open.
    target.Connection().Close();
    ASSERT_TRUE(KillInTheMiddle(target.Path(), {QStringLiteral("import"), exported.path}));
    CliRun verified = Verify(target.Path());
    EXPECT_EQ(verified.exitCode, 0) << qPrintable(verified.err);

    CAdoConnection connection;
    ASSERT_TRUE(connection.Open(QString(), QString(), QString(), -1, Statements::ConnectionString(target.Path())));
    // Zero rows: the killed import left none of its rows behind.
    EXPECT_EQ(Count(connection, QStringLiteral("select count(*) from INVOICE")), 0);
    InvoiceImporter importer(connection);
    // The same backup is then imported in-process, so the void run below has invoices to work on.
    ASSERT_EQ(importer.ReadFile(exported.path, {}), 0);
    ASSERT_EQ(importer.Store(), InvoiceImporter::kStored) << qPrintable(importer.Error());
    connection.Close();

    QStringList voiding = {QStringLiteral("void")};
    for (int n = 1; n <= kInvoices; ++n)
        voiding << kCode + QLatin1Char(',') + Number(n);
    voiding << QStringLiteral("--reason") << QStringLiteral("登记错误");
    // All 20000 invoices are voided in one run, which is killed mid-transaction.
    ASSERT_TRUE(KillInTheMiddle(target.Path(), voiding));
    verified = Verify(target.Path());
    EXPECT_EQ(verified.exitCode, 0) << qPrintable(verified.err);
    // Verify reports the full 20000 invoices, so none was lost.
    EXPECT_TRUE(verified.out.contains(QStringLiteral("%1 张发票").arg(kInvoices))) << qPrintable(verified.out);
    ASSERT_TRUE(connection.Open(QString(), QString(), QString(), -1, Statements::ConnectionString(target.Path())));
    // No invoice is voided and no void entry exists: the interrupted void left nothing behind.
    EXPECT_EQ(Count(connection, QStringLiteral("select count(*) from INVOICE where INV_VOIDED = 1")), 0);
    EXPECT_EQ(Count(connection, QStringLiteral("select count(*) from JOURNAL where J_KIND = 'voided'")), 0);
}

// A batch of files killed at a file's transaction: every invoice stored has
// its file kept, every kept file its invoice and its entry; the batch run
// again finishes the rest.
TEST(JournalKill, KilledWhileRegisteringFilesLeavesNoFileWithoutItsInvoice)
{
    constexpr int kFiles = 40;
    TempInvoiceDatabase target;
    ASSERT_TRUE(target.IsValid()) << qPrintable(target.Error());
    target.Connection().Close();
    const QDir folder(target.Directory());
    ASSERT_TRUE(folder.mkpath(QStringLiteral("files")));
    for (int n = 1; n <= kFiles; ++n) {
        // A 12-digit prefix plus 8 padded digits gives 20-digit numbers, e.g. n = 7 ends in
        // "00000007".
        const QString number = QStringLiteral("241120000000%1").arg(n, 8, 10, QLatin1Char('0'));
        ASSERT_TRUE(InvoiceFixtures::WriteFile(folder.filePath(QStringLiteral("files/%1.xml").arg(n)),
                                               InvoiceFixtures::EInvoiceXml(number, QStringLiteral("2024-12-05"),
                                                                            QStringLiteral("1.00"), QStringLiteral("01"))));
    }
    const QStringList batch = {QStringLiteral("register-files"), folder.filePath(QStringLiteral("files"))};
    // The process is killed at the start of the eleventh write transaction, once ten have
    // finished.
    ASSERT_TRUE(KillInTheMiddle(target.Path(), batch, 10));
    CliRun verified = Verify(target.Path());
    EXPECT_EQ(verified.exitCode, 0) << qPrintable(verified.err);

    CAdoConnection connection;
    ASSERT_TRUE(connection.Open(QString(), QString(), QString(), -1, Statements::ConnectionString(target.Path())));
    const qint64 stored = Count(connection, QStringLiteral("select count(*) from INVOICE"));
    EXPECT_LE(stored, kFiles);
    RecordProperty("stored_before_the_kill", int(stored));
    // Each stored invoice has one vault file, and the query below finds no invoice without a vault
    // link.
    EXPECT_EQ(Count(connection, QStringLiteral("select count(*) from VAULT_FILE")), stored);
    EXPECT_EQ(Count(connection, QStringLiteral("select count(*) from INVOICE where not exists "
                                               "(select 1 from VAULT_LINK where VL_NUMBER = INV_NUMBER)")),
              0);
    connection.Close();

    // A rerun exits 1 when some files were already stored before the kill, and 0 when none were.
    EXPECT_EQ(RunCli(QStringList{QStringLiteral("--database"), target.Path()} + batch).exitCode, stored > 0 ? 1 : 0);
    ASSERT_TRUE(connection.Open(QString(), QString(), QString(), -1, Statements::ConnectionString(target.Path())));
    // After the rerun all 40 invoices and their 40 files are present.
    EXPECT_EQ(Count(connection, QStringLiteral("select count(*) from INVOICE")), kFiles);
    EXPECT_EQ(Count(connection, QStringLiteral("select count(*) from VAULT_FILE")), kFiles);
    connection.Close();
    verified = Verify(target.Path());
    EXPECT_EQ(verified.exitCode, 0) << qPrintable(verified.err);
}

} // namespace
