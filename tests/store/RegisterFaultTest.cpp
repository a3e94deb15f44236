// Faults injected under the register, each with what must hold:
//
// | fault                                   | what must hold                                   |
// |-----------------------------------------|--------------------------------------------------|
// | another program holds the write lock    | a scan waits at most the lock time, one Chinese  |
// |                                         | message, nothing half-stored                     |
// | file-size limit below the database      | the scan fails with a message, no signal kills   |
// |                                         | the process, every stored row stays readable     |
// | PostgreSQL server stopped (SIGSTOP)     | the scan ends within the timeouts with a message; |
// |                                         | after SIGCONT the next scan stores               |
// | server that accepts and never answers   | opening ends within the connect timeout, also    |
// |                                         | when the data link file says 0                   |
//
// Export kills and the import against a held lock are in the backup tests.

#include "store/CAdoConnection.h"
#include "store/Statements.h"
#include "tests/support/InvoiceValues.h"
#include "store/engine/Connection.h"
#include "store/engine/EngineError.h"
#include "store/engine/PostgreSqlProvider.h"
#include "store/engine/SqlCipherProvider.h"
#include "tests/backup/BackupTestFiles.h"
#include "tests/support/MessageBoxCapture.h"
#include "tests/support/PostgreSqlServer.h"
#include "tests/support/StoppedServer.h"
#include "tests/support/TempInvoiceDatabase.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <future>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

QString Insert(int n)
{
    return RegistrationText({"01", "04", "144031900111", QString::number(10000000 + n), "10.00", "2024-03-05",
                               "123456", "", "2024-04-01", 1, QString()});
}

int Count(TempInvoiceDatabase& database)
{
    return static_cast<int>(database.ReadRows("select INV_NUMBER from INVOICE").size());
}

TEST(RegisterFaultTest, AScanAgainstAHeldLockWaitsTheLockTimeAndSaysSoInChinese)
{
    TempInvoiceDatabase database;
    ASSERT_TRUE(database.IsValid()) << database.Error().toStdString();
    engine::Connection other;
    other.Open(database.ConnectionString());
    other.Run("BEGIN EXCLUSIVE");

    QElapsedTimer clock;
    clock.start();
    bool alreadyStored = false;
    EXPECT_FALSE(database.Connection().ExecuteInsert(Insert(1), alreadyStored));
    const qint64 waited = clock.elapsed();
    std::printf("scan against a held lock: one message after %lld ms (lock time %d ms)\n",
                static_cast<long long>(waited), engine::SqlCipherProvider::BusyTimeoutMilliseconds);
    EXPECT_FALSE(alreadyStored);
    EXPECT_TRUE(database.Connection().LastError().startsWith(QStringLiteral("另一个程序正在使用发票库")))
        << database.Connection().LastError().toStdString();

    other.Run("ROLLBACK");
    EXPECT_TRUE(database.Connection().ExecuteInsert(Insert(1), alreadyStored));
    EXPECT_EQ(Count(database), 1);
}

// A scan stores while the file may not grow: the write fails as a write
// error (SIGXFSZ ignored, as every program of ours does), the clerk is told,
// and every row stored before stays readable.
TEST(RegisterFaultTest, AFileSizeLimitFailsTheScanWithAMessageAndLosesNothing)
{
    TempInvoiceDatabase database;
    ASSERT_TRUE(database.IsValid()) << database.Error().toStdString();
    bool alreadyStored = false;
    for (int n = 1; n <= 20; ++n)
        ASSERT_TRUE(database.Connection().ExecuteInsert(Insert(n), alreadyStored));
    int stored = 20;
    {
        FileSizeLimit limit(QFileInfo(database.Path()).size());
        ASSERT_TRUE(limit.IsActive());
        // Each insert may still fit in the file's free pages; soon one does not.
        bool refused = false;
        for (int n = 21; n <= 5000 && !refused; ++n) {
            if (database.Connection().ExecuteInsert(Insert(n), alreadyStored))
                ++stored;
            else
                refused = true;
        }
        ASSERT_TRUE(refused) << "the limit was never reached";
    }
    const QString message = database.Connection().LastError();
    std::printf("scan under a file-size limit: %d rows stored before the first refusal, message \"%s\"\n",
                stored, qUtf8Printable(message));
    EXPECT_TRUE(message.startsWith(QStringLiteral("发票库文件写不下了"))) << message.toStdString();
    EXPECT_EQ(Count(database), stored);
    EXPECT_EQ(database.ReadRows("PRAGMA integrity_check").value(0).first().ToText(), "ok");
    EXPECT_TRUE(database.Connection().ExecuteInsert(Insert(9999), alreadyStored));
}

QString WriteDataLink(const QString& folder, const QString& connectionString)
{
    const QString path = QDir(folder).filePath("invoice.udl");
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(("[oledb]\n" + connectionString + "\n").toUtf8());
    return path;
}

TEST(RegisterFaultTest, AStoppedServerEndsTheScanWithinTheTimeoutsAndTheNextScanAfterItResumesWorks)
{
    TempInvoiceDatabase database(engine::ProviderKind::PostgreSql);
    ASSERT_TRUE(database.IsValid()) << database.Error().toStdString();
    const QString dataLink = WriteDataLink(database.Directory(),
                                           database.ConnectionString() + ";Statement Timeout=1;Keepalive Time=1");
    MessageBoxCapture messages;
    auto desk = std::make_shared<CAdoConnection>();
    ASSERT_TRUE(desk->Open(QString(), QString(), dataLink, -1, QString()));
    bool alreadyStored = false;
    ASSERT_TRUE(desk->ExecuteInsert(Insert(1), alreadyStored));

    StoppedServer stopped;
    ASSERT_TRUE(stopped.IsStopped());
    QElapsedTimer clock;
    clock.start();
    // On a thread of its own, so a scan that never ends fails this test
    // instead of hanging it.
    auto scan = std::async(std::launch::async, [desk] {
        bool duplicate = false;
        return desk->ExecuteInsert(Insert(2), duplicate);
    });
    const bool ended = scan.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    const qint64 waited = clock.elapsed();
    stopped.Continue();
    ASSERT_TRUE(ended) << "the scan still waits for the stopped server";
    EXPECT_FALSE(scan.get());
    std::printf("scan against a stopped server: message after %lld ms (statement timeout 1 s + %d s)\n",
                static_cast<long long>(waited), engine::PostgreSqlProvider::AnswerGraceSeconds);
    EXPECT_TRUE(desk->LastError().contains(QStringLiteral("没有应答"))) << desk->LastError().toStdString();

    // Resumed: the next scan connects anew and stores, once.
    ASSERT_TRUE(desk->ExecuteInsert(Insert(3), alreadyStored)) << desk->LastError().toStdString();
    const auto rows = database.ReadRows("select INV_NUMBER from INVOICE order by INV_NUMBER");
    ASSERT_GE(rows.size(), 2);
    EXPECT_EQ(rows.first().value("INV_NUMBER").ToText(), "10000001");
    EXPECT_EQ(rows.last().value("INV_NUMBER").ToText(), "10000003");
}

TEST(RegisterFaultTest, ASlowStatementIsCancelledByTheServerAtTheStatementTimeout)
{
    TempInvoiceDatabase database(engine::ProviderKind::PostgreSql);
    ASSERT_TRUE(database.IsValid()) << database.Error().toStdString();
    engine::Connection connection;
    connection.Open(database.ConnectionString() + ";Statement Timeout=1");
    QElapsedTimer clock;
    clock.start();
    try {
        connection.Run("select pg_sleep(30)");
        FAIL() << "the statement ran to its end";
    } catch (const engine::EngineError& error) {
        EXPECT_TRUE(error.Description().contains(QStringLiteral("规定时间"))) << error.Description().toStdString();
    }
    std::printf("a 30 s statement under a 1 s statement timeout: cancelled after %lld ms\n",
                static_cast<long long>(clock.elapsed()));
    EXPECT_EQ(connection.Run("select 1 as one").Rows.size(), 1u) << "the connection stays usable";
}

// A listener that takes connections into its queue and never answers.
class SilentServer {
public:
    SilentServer()
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_socket, reinterpret_cast<sockaddr*>(&address), length) == 0 && ::listen(m_socket, 8) == 0
            && ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~SilentServer() { ::close(m_socket); }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;
    int Port() const { return m_port; }

private:
    int m_socket = -1;
    int m_port = 0;
};

TEST(RegisterFaultTest, OpeningOnAServerThatNeverAnswersEndsAtTheConnectTimeout)
{
    SilentServer silent;
    ASSERT_GT(silent.Port(), 0);
    struct Case {
        const char* setting;
        int seconds;
    };
    for (const Case c : {Case{"Connect Timeout=1", 1}, Case{"Connect Timeout=0", 5}}) {
        SCOPED_TRACE(c.setting);
        MessageBoxCapture messages;
        CAdoConnection desk;
        auto opened = std::async(std::launch::async, [&] {
            QElapsedTimer clock;
            clock.start();
            const bool ok = desk.Open(QString(), QString(), QString(), -1,
                                      QStringLiteral("Provider=PostgreSQL;Host=127.0.0.1;Port=%1;Database=x;User ID=y;%2")
                                          .arg(silent.Port())
                                          .arg(QLatin1String(c.setting)));
            std::printf("open against a silent server with %s: refused after %lld ms\n", c.setting,
                        static_cast<long long>(clock.elapsed()));
            return ok;
        });
        ASSERT_EQ(opened.wait_for(std::chrono::seconds(60)), std::future_status::ready);
        EXPECT_FALSE(opened.get());
        EXPECT_TRUE(desk.LastError().contains(QStringLiteral("%1 秒内没有应答").arg(c.seconds)))
            << desk.LastError().toStdString();
    }
}

} // namespace
