#include "app/SingleWindowGuard.h"

#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <signal.h>

namespace {

// Real processes claiming registers, as two starts of kestrin do.
class SingleWindowGuardTest : public ::testing::Test {
protected:
    std::unique_ptr<QProcess> Start(const QString& registerKey)
    {
        auto process = std::make_unique<QProcess>();
        process->setProgram(QStringLiteral(KESTRIN_SINGLE_WINDOW_HOLDER));
        process->setArguments({registerKey, m_runtime.path()});
        process->start();
        EXPECT_TRUE(process->waitForStarted(5000));
        return process;
    }

    // The next line the process prints, or empty when none came in time.
    static QString NextLine(QProcess& process, int timeoutMs = 15000)
    {
        while (!process.canReadLine()) {
            if (!process.waitForReadyRead(timeoutMs))
                return QString();
        }
        return QString::fromUtf8(process.readLine()).trimmed();
    }

    static void Kill(QProcess& process)
    {
        process.kill();
        process.waitForFinished(5000);
    }

    QTemporaryDir m_runtime;
};

TEST_F(SingleWindowGuardTest, ASecondStartOnTheSameRegisterRaisesTheFirstAndEnds)
{
    auto first = Start(QStringLiteral("/home/clerk/.local/share/kestrin/invoice.ss"));
    ASSERT_EQ(NextLine(*first), "owner");

    auto second = Start(QStringLiteral("/home/clerk/.local/share/kestrin/invoice.ss"));
    ASSERT_TRUE(second->waitForFinished(15000));
    EXPECT_EQ(QString::fromUtf8(second->readAllStandardOutput()).trimmed(), "activated-other");
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(NextLine(*first), "activated");
    EXPECT_EQ(first->state(), QProcess::Running);
    Kill(*first);
}

TEST_F(SingleWindowGuardTest, AnotherRegisterGetsAWindowOfItsOwn)
{
    auto first = Start(QStringLiteral("/srv/desk1/invoice.ss"));
    ASSERT_EQ(NextLine(*first), "owner");
    auto second = Start(QStringLiteral("/srv/desk2/invoice.ss"));
    EXPECT_EQ(NextLine(*second), "owner");
    Kill(*second);
    Kill(*first);
}

TEST_F(SingleWindowGuardTest, TheRegisterOfAKilledProgramIsTakenOver)
{
    const QString key = QStringLiteral("/srv/desk/invoice.ss");
    auto first = Start(key);
    ASSERT_EQ(NextLine(*first), "owner");
    // SIGKILL leaves the socket file and the lock file behind.
    ::kill(static_cast<pid_t>(first->processId()), SIGKILL);
    first->waitForFinished(5000);

    auto next = Start(key);
    EXPECT_EQ(NextLine(*next), "owner");
    Kill(*next);
}

TEST_F(SingleWindowGuardTest, OfSeveralStartsAtTheSameMomentExactlyOneOwnsTheRegister)
{
    const QString key = QStringLiteral("/srv/desk/invoice.ss");
    std::vector<std::unique_ptr<QProcess>> starts;
    for (int i = 0; i < 6; ++i)
        starts.push_back(Start(key));

    int owners = 0;
    int handedOver = 0;
    QProcess* owner = nullptr;
    for (auto& process : starts) {
        const QString line = NextLine(*process);
        if (line == "owner") {
            ++owners;
            owner = process.get();
        } else if (line == "activated-other") {
            ++handedOver;
        } else {
            ADD_FAILURE() << line.toStdString();
        }
    }
    EXPECT_EQ(owners, 1);
    EXPECT_EQ(handedOver, 5);
    for (auto& process : starts) {
        if (process.get() != owner) {
            EXPECT_TRUE(process->waitForFinished(15000));
        }
    }
    if (owner) {
        int activations = 0;
        while (NextLine(*owner, 2000) == "activated")
            ++activations;
        EXPECT_EQ(activations, 5);
        Kill(*owner);
    }
}

TEST_F(SingleWindowGuardTest, AnythingButTheRequestIsIgnoredByTheOwner)
{
    const QString key = QStringLiteral("/srv/desk/invoice.ss");
    auto first = Start(key);
    ASSERT_EQ(NextLine(*first), "owner");

    QLocalSocket stranger;
    stranger.connectToServer(SingleWindowGuard(key, m_runtime.path()).SocketPath());
    ASSERT_TRUE(stranger.waitForConnected(5000));
    stranger.write(QByteArray(4096, 'x'));
    stranger.waitForBytesWritten(5000);
    stranger.waitForDisconnected(5000);

    auto second = Start(key);
    ASSERT_TRUE(second->waitForFinished(15000));
    EXPECT_EQ(QString::fromUtf8(second->readAllStandardOutput()).trimmed(), "activated-other");
    EXPECT_EQ(NextLine(*first), "activated");
    Kill(*first);
}

TEST(SingleWindowGuard, AFolderWhereNoLockCanBeMadeDoesNotKeepTheClerkOut)
{
    SingleWindowGuard guard(QStringLiteral("/srv/desk/invoice.ss"), QStringLiteral("/nonexistent/runtime"));
    EXPECT_EQ(guard.ClaimRegister(), SingleWindowGuard::Claim::Owner);
}

} // namespace
