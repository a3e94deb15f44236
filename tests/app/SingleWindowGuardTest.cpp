/*
 * Tests SingleWindowGuard, which lets one program own a register key and makes later starts on the
 * same key ask that owner to raise its window. Most tests run the holder program as real processes
 * through Start, read each one's word (owner, activated-other, activated) with NextLine, and end
 * them with Kill. m_runtime gives every test its own runtime folder, so its processes meet only
 * each other. The remaining tests use the guard in-process: Impostor forks a listener on a socket
 * path, possibly as another user, and ScopedEnvironment swaps TMPDIR or XDG_RUNTIME_DIR for one
 * test. Tests that must act as another user skip unless run as root.
 */
#include "app/SingleWindowGuard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

namespace {

// Real processes claiming registers, as two starts of kestrin do.
class SingleWindowGuardTest : public ::testing::Test {
protected:
    // Each start gets the key and this test's runtime folder, so starts of one test share a socket
    // and never reach other tests'. The process is returned even if it failed to start; the EXPECT
    // records that.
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
        // A line may already be buffered from an earlier read, so canReadLine is checked before
        // waiting; one ready-read can bring several lines, which later calls take in turn.
        while (!process.canReadLine()) {
            if (!process.waitForReadyRead(timeoutMs))
                return QString();
        }
        // trimmed drops the newline, so callers compare bare words.
        return QString::fromUtf8(process.readLine()).trimmed();
    }

    static void Kill(QProcess& process)
    {
        // Waiting after the kill reaps the process so it cannot answer starts made later.
        process.kill();
        process.waitForFinished(5000);
    }

    // Removed with its contents when the fixture is destroyed.
    QTemporaryDir m_runtime;
};

TEST_F(SingleWindowGuardTest, ASecondStartOnTheSameRegisterRaisesTheFirstAndEnds)
{
    auto first = Start(QStringLiteral("/home/clerk/.local/share/kestrin/invoice.ss"));
    ASSERT_EQ(NextLine(*first), "owner");

    auto second = Start(QStringLiteral("/home/clerk/.local/share/kestrin/invoice.ss"));
    // The second start must end by itself, print activated-other and exit 0, while the first keeps
    // running and reports the request.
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
    // A different key gives a different register, so the second start becomes an owner too.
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

    // The new start must find that the leftover files have no living owner and take the register
    // instead of handing over to the dead one.
    auto next = Start(key);
    EXPECT_EQ(NextLine(*next), "owner");
    Kill(*next);
}

TEST_F(SingleWindowGuardTest, OfSeveralStartsAtTheSameMomentExactlyOneOwnsTheRegister)
{
    const QString key = QStringLiteral("/srv/desk/invoice.ss");
    std::vector<std::unique_ptr<QProcess>> starts;
    // Six starts on one key race to claim it.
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
    // Exactly one wins, and each of the other five reaches it and asks for the window.
    EXPECT_EQ(owners, 1);
    EXPECT_EQ(handedOver, 5);
    for (auto& process : starts) {
        if (process.get() != owner) {
            // Non-owners must exit on their own after handing over.
            EXPECT_TRUE(process->waitForFinished(15000));
        }
    }
    if (owner) {
        int activations = 0;
        // Activations are read until 2000 ms pass without a line; each of the five hand-overs must
        // have produced exactly one.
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

    // A client that sends 4096 bytes of 'x' instead of a request, then waits up to 5 s each for
    // the write and for the owner to close the connection.
    QLocalSocket stranger;
    // A guard with the same key and folder only serves to learn the socket path the running holder
    // listens on.
    stranger.connectToServer(SingleWindowGuard(key, m_runtime.path()).SocketPath());
    ASSERT_TRUE(stranger.waitForConnected(5000));
    stranger.write(QByteArray(4096, 'x'));
    stranger.waitForBytesWritten(5000);
    stranger.waitForDisconnected(5000);

    // After the stranger, a real start must still be answered as usual.
    auto second = Start(key);
    ASSERT_TRUE(second->waitForFinished(15000));
    EXPECT_EQ(QString::fromUtf8(second->readAllStandardOutput()).trimmed(), "activated-other");
    EXPECT_EQ(NextLine(*first), "activated");
    Kill(*first);
}

TEST(SingleWindowGuard, AFolderWhereNoLockCanBeMadeDoesNotKeepTheClerkOut)
{
    SingleWindowGuard guard(QStringLiteral("/srv/desk/invoice.ss"), QStringLiteral("/nonexistent/runtime"));
    // A runtime folder that does not exist leaves no room for a lock, yet the claim returns Owner
    // so the program still opens.
    EXPECT_EQ(guard.ClaimRegister(), SingleWindowGuard::Claim::Owner);
}

// Listens on a socket path as the given user, from a process of its own,
// and answers every request as an owner would: someone else's program
// taking the clerk's socket name.
class Impostor {
public:
    // The parent waits for one byte on a pipe, which the child writes only after bind and listen
    // succeed, so the socket exists when the constructor returns; a child that fails exits and the
    // parent's read gets no byte.
    Impostor(const QString& path, uid_t uid)
    {
        const QByteArray name = QFile::encodeName(path);
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            // The group is set before the user because after setuid the child could no longer
            // change its group; the same number serves as both ids.
            if (uid != ::getuid() && (::setgid(uid) != 0 || ::setuid(uid) != 0))
                ::_exit(1);
            const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            // The copy stops one byte short of sun_path's end, and the zero-initialised address
            // supplies the terminator.
            std::strncpy(address.sun_path, name.constData(), sizeof address.sun_path - 1);
            if (::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(server, 8) != 0)
                ::_exit(1);
            if (::write(ready[1], "r", 1) != 1)
                ::_exit(1);
            // Each connection gets one read and, if anything arrived, the answer "ok\n"; the loop
            // never ends, and the destructor kills the child.
            for (;;) {
                const int client = ::accept(server, nullptr, nullptr);
                if (client < 0)
                    continue;
                char request[64];
                if (::read(client, request, sizeof request) > 0 && ::write(client, "ok\n", 3) != 3)
                    ::_exit(1);
                ::close(client);
            }
        }
        ::close(ready[1]);
        char answer = 0;
        // Listening only when the fork succeeded and the child's byte arrived; if pipe failed,
        // m_pid stays -1.
        m_bListening = m_pid > 0 && ::read(ready[0], &answer, 1) == 1;
        ::close(ready[0]);
    }
    ~Impostor()
    {
        // The kill is followed by waitpid so no zombie child remains.
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    bool IsListening() const { return m_bListening; }

private:
    // -1 means no child, which makes the destructor skip the kill.
    pid_t m_pid = -1;
    bool m_bListening = false;
};

// Sets an environment variable for one test.
class ScopedEnvironment {
public:
    // Both the old value and whether it was set at all are kept, so a variable that was unset is
    // unset again rather than left empty; a null value unsets it for the test.
    ScopedEnvironment(const char* name, const QByteArray* value)
        : m_name(name), m_bWasSet(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        if (value != nullptr)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    ~ScopedEnvironment()
    {
        if (m_bWasSet)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    // The pointer is kept as given, so the name must outlive this object, as the string literals
    // used here do.
    const char* m_name;
    bool m_bWasSet;
    QByteArray m_old;
};

// A user id other than the tester's, used for listeners and folders of another user when the tests
// run as root.
constexpr uid_t kNobody = 65534;

// Without XDG_RUNTIME_DIR the socket is no longer a name in the shared
// temporary folder, where another user could listen first and answer "ok"
// to every start.
TEST(SingleWindowGuard, WithoutARuntimeFolderTheSocketLivesInAPrivateFolder)
{
    QTemporaryDir temporary;
    // Mode 01777 makes the folder behave like a shared temporary folder: anyone may create
    // entries, and the sticky bit is set.
    ASSERT_EQ(::chmod(QFile::encodeName(temporary.path()).constData(), 01777), 0);
    const QByteArray tmp = QFile::encodeName(temporary.path());
    const ScopedEnvironment tmpdir("TMPDIR", &tmp);
    const ScopedEnvironment runtime("XDG_RUNTIME_DIR", nullptr);
    const QString key = QStringLiteral("/srv/desk/invoice.ss");
    // The impostor takes the name the guard would use directly in the shared folder; as root it
    // runs as kNobody, otherwise as the tester.
    const Impostor impostor(SingleWindowGuard(key, temporary.path()).SocketPath(),
                            ::geteuid() == 0 ? kNobody : ::getuid());
    ASSERT_TRUE(impostor.IsListening());

    // With no folder argument, the guard chooses its runtime folder from the environment.
    SingleWindowGuard guard(key);
    EXPECT_EQ(guard.ClaimRegister(), SingleWindowGuard::Claim::Owner);
    // The expected folder is TMPDIR plus "kestrin-" and the real uid, for example kestrin-1000 for
    // uid 1000.
    const QString folder = temporary.path() + QStringLiteral("/kestrin-%1").arg(::getuid());
    EXPECT_EQ(QFileInfo(guard.SocketPath()).absolutePath(), folder);
    struct stat status{};
    ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &status), 0);
    // Mode 0700: only the owner may enter or list it.
    EXPECT_EQ(status.st_mode & 0777, 0700U);
}

// Another user who made the private folder's name first gets no say: the
// clerk works, without the window raising.
TEST(SingleWindowGuard, APrivateFolderSomeoneElseMadeIsNotUsed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make a folder of another user";
    QTemporaryDir temporary;
    const QByteArray tmp = QFile::encodeName(temporary.path());
    const ScopedEnvironment tmpdir("TMPDIR", &tmp);
    const ScopedEnvironment runtime("XDG_RUNTIME_DIR", nullptr);
    // The guard's private folder name is created first, world-writable, and handed to kNobody.
    const QByteArray taken = QFile::encodeName(temporary.path() + QStringLiteral("/kestrin-%1").arg(::getuid()));
    ASSERT_EQ(::mkdir(taken.constData(), 0777), 0);
    ASSERT_EQ(::chown(taken.constData(), kNobody, kNobody), 0);

    SingleWindowGuard guard(QStringLiteral("/srv/desk/invoice.ss"));
    // An empty socket path shows the guard refused the folder; the claim still yields Owner, so
    // the clerk can work.
    EXPECT_TRUE(guard.SocketPath().isEmpty());
    EXPECT_EQ(guard.ClaimRegister(), SingleWindowGuard::Claim::Owner);
}

// Whatever the folder, a listener of another user is not believed.
TEST(SingleWindowGuard, AnotherUsersListenerIsNotTheOwner)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to listen as another user";
    QTemporaryDir shared;
    // World-writable so the impostor, running as kNobody, can create its socket there.
    ASSERT_EQ(::chmod(QFile::encodeName(shared.path()).constData(), 0777), 0);
    SingleWindowGuard guard(QStringLiteral("/srv/desk/invoice.ss"), shared.path());
    const Impostor impostor(guard.SocketPath(), kNobody);
    ASSERT_TRUE(impostor.IsListening());
    // Something answers on the socket, but it belongs to another user, so the guard claims the
    // register itself.
    EXPECT_EQ(guard.ClaimRegister(), SingleWindowGuard::Claim::Owner);
}

} // namespace
