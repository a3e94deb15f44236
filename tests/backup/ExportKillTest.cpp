// Exports in a real process, killed at random moments and run under a
// file-size limit: a file under a backup's name is always whole.

#include "backup/ImportStatement.h"
#include "store/Statements.h"
#include "backup/InvoiceImporter.h"
#include "tests/support/TempInvoiceDatabase.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include "backup/BackupField.h"

namespace {

// A backup line's values for the import statement with the remark column,
// Null when the line has no remark: one statement for a whole batch.
StatementValues ImportedRow(const QStringList& fields, const QString& remark = QString())
{
    StatementValues values = ImportStatement::Values(fields, remark).value();
    if (values.size() == BackupFieldCount)
        values.append(engine::Variant());
    return values;
}

} // namespace

namespace {

constexpr int kInvoices = 20000;
constexpr int kKills = 50;

QStringList Invoice(int n)
{
    return {"01", "04", QString::number(10000000 + n), "144031900111", QStringLiteral("%1.50").arg(100 + n),
            "2024-03-05", "12345678901234567890", "1", "", "2024-04-01", "1"};
}

class ExportKillTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_database.IsValid()) << m_database.Error().toStdString();
        QList<StatementValues> rows;
        for (int n = 1; n <= kInvoices; ++n)
            rows << ImportedRow(Invoice(n), n % 3 == 0 ? QStringLiteral("报销人%1").arg(n) : QString());
        ASSERT_TRUE(m_database.Connection().ExecuteBatch(Statements::InsertImportedInvoiceWithRemark, rows));
    }

    // Files named like backups, and everything else, in the folder.
    QStringList Backups() const
    {
        static const QRegularExpression name(QStringLiteral("^Backup\\d{14}(-\\d+)?\\.dat$"));
        QStringList backups;
        for (const QString& entry : QDir(m_folder.path()).entryList(QDir::Files | QDir::Hidden)) {
            if (name.match(entry).hasMatch())
                backups << entry;
        }
        return backups;
    }
    QStringList Others() const
    {
        QStringList others = QDir(m_folder.path()).entryList(QDir::Files | QDir::Hidden);
        for (const QString& backup : Backups())
            others.removeAll(backup);
        return others;
    }

    void StartExport(QProcess& process) const
    {
        process.setProgram(QStringLiteral(BACKUP_EXPORT_PROCESS));
        process.setArguments({m_database.Path(), m_folder.path()});
        process.start();
    }

    TempInvoiceDatabase m_database;
    QTemporaryDir m_folder;
};

TEST_F(ExportKillTest, KilledAtRandomMomentsEveryBackupNamedFileImportsWhole)
{
    // One undisturbed run tells how long an export takes here.
    QElapsedTimer clock;
    clock.start();
    {
        QProcess process;
        StartExport(process);
        ASSERT_TRUE(process.waitForFinished(120000));
        ASSERT_EQ(process.exitCode(), 0) << process.readAll().toStdString() << process.readAllStandardError().toStdString();
    }
    const qint64 fullRun = clock.elapsed();
    ASSERT_EQ(Backups().size(), 1);

    int killed = 0;
    int finished = 0;
    for (int i = 0; i < kKills; ++i) {
        QProcess process;
        StartExport(process);
        ASSERT_TRUE(process.waitForStarted());
        QThread::msleep(QRandomGenerator::global()->bounded(static_cast<int>(fullRun * 12 / 10) + 1));
        if (process.state() == QProcess::Running) {
            ::kill(static_cast<pid_t>(process.processId()), SIGKILL);
            ++killed;
        }
        process.waitForFinished();
        if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
            ++finished;
    }
    const QStringList backups = Backups();
    std::printf("export of %d invoices: %lld ms undisturbed; %d of %d runs killed, %d finished; "
                "%lld backup files, %lld temporary files left by the kills\n",
                kInvoices, static_cast<long long>(fullRun), killed, kKills, finished,
                static_cast<long long>(backups.size()), static_cast<long long>(Others().size()));
    RecordProperty("kills", killed);
    RecordProperty("backups_left", static_cast<int>(backups.size()));
    EXPECT_GT(killed, 0);
    // A run killed just after it published its file leaves a whole one too.
    EXPECT_GE(backups.size(), finished + 1);
    // A temporary file is never named like a backup, and never looks like one.
    for (const QString& other : Others()) {
        // The journal's head beside a published backup.
        if (!other.startsWith('.') && other.endsWith(".dat.journal")) {
            EXPECT_TRUE(backups.contains(other.chopped(8))) << other.toStdString();
            continue;
        }
        EXPECT_TRUE(other.startsWith('.')) << other.toStdString();
        EXPECT_FALSE(other.endsWith(".dat")) << other.toStdString();
    }

    // Each file under a backup's name holds every invoice: checked whole, and
    // the first imported into a fresh database.
    for (const QString& backup : backups) {
        SCOPED_TRACE(backup.toStdString());
        InvoiceImporter importer(m_database.Connection());
        ASSERT_EQ(importer.ReadFile(QDir(m_folder.path()).filePath(backup), {}), 0) << importer.Problem().toStdString();
        EXPECT_EQ(importer.LinesRead(), kInvoices);
    }
    TempInvoiceDatabase fresh;
    ASSERT_TRUE(fresh.IsValid());
    InvoiceImporter importer(fresh.Connection());
    ASSERT_EQ(importer.ReadFile(QDir(m_folder.path()).filePath(backups.at(0)), {}), 0);
    EXPECT_EQ(importer.Store(), InvoiceImporter::kStored);
    EXPECT_EQ(importer.NewInvoices(), kInvoices);
    EXPECT_EQ(fresh.ReadRows("select INV_NUMBER from INVOICE where INV_BACKUP is not null").size(), kInvoices / 3);
}

// Under a file-size limit the process is not killed by SIGXFSZ: it reports
// the failed write and leaves no file.
TEST_F(ExportKillTest, UnderAFileSizeLimitTheProcessReportsTheFailureAndLeavesNoFile)
{
    QProcess process;
    process.setChildProcessModifier([] {
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 64 * 1024;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    StartExport(process);
    ASSERT_TRUE(process.waitForFinished(120000));
    const QString output = QString::fromUtf8(process.readAllStandardOutput());
    std::printf("export under a 64 KiB file-size limit: exit %d, \"%s\"\n", process.exitCode(),
                qUtf8Printable(output.trimmed()));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << "killed by a signal";
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_TRUE(output.startsWith("FAILED ") && output.contains("File too large")) << output.toStdString();
    EXPECT_TRUE(QDir(m_folder.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

} // namespace
