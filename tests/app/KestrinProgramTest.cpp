// The kestrin program itself, run as a process: its command line, and the
// one-window rule between two real starts.
#include "store/DataLocation.h"
#include "app/SingleWindowGuard.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// exitCode stays -1 when the run times out or does not end normally, and out and err stay empty on
// a timeout.
struct ProgramRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Without any display: help and version must not need one.
ProgramRun RunKestrin(const QStringList& arguments, QProcessEnvironment environment = QProcessEnvironment::systemEnvironment())
{
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // Both display variables are removed and xcb is forced, so a run that tried to reach a display
    // would find none.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(KESTRIN_PROGRAM), arguments);
    ProgramRun run;
    // After 30 s the process is killed and waited for, and the run returns with exit code -1 and
    // no output.
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

TEST(KestrinProgram, AnswersHelpAndVersionWithoutADisplay)
{
    const struct {
        QStringList arguments;
        const char* expected;
    } cases[] = {
        {{QStringLiteral("--version")}, "kestrin 1.1"},
        {{QStringLiteral("-v")}, "kestrin 1.1"},
        {{QStringLiteral("--help")}, "用法：kestrin"},
        {{QStringLiteral("-h")}, "用法：kestrin"},
        {{QStringLiteral("--version"), QStringLiteral("--help")}, "用法：kestrin"},
    };
    // Each argument list must exit with 0 and print text starting with the expected line; when
    // --version and --help are given together, the help is printed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const ProgramRun run = RunKestrin(c.arguments);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_TRUE(run.out.startsWith(QString::fromUtf8(c.expected))) << run.out.toStdString();
    }
    // The help text also has to mention /etc/kestrin/invoice.udl.
    EXPECT_TRUE(RunKestrin({QStringLiteral("--help")}).out.contains(QStringLiteral("/etc/kestrin/invoice.udl")));
}

TEST(KestrinProgram, RefusesAnUnknownArgumentWithExitCode2)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QProcess process;
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(KESTRIN_PROGRAM), {QStringLiteral("--frobnicate")});
    ASSERT_TRUE(process.waitForFinished(60000));
    // An unknown option must end the program with exit code 2 and be named on standard error.
    EXPECT_EQ(process.exitCode(), 2);
    EXPECT_TRUE(QString::fromUtf8(process.readAllStandardError()).contains(QStringLiteral("--frobnicate")));
}

// Two real starts of kestrin on one register. The first waits in its
// first-start question (its build folder holds no register), which is
// already after it took the register: the second must hand over and end.
TEST(KestrinProgram, ASecondStartHandsOverToTheRunningProgram)
{
    QTemporaryDir runtime;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // A private runtime folder keeps the socket of these two starts apart from any other kestrin
    // that is running.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());

    // The build folder is a portable program folder: the register beside it.
    DataLocation::Folders folders;
    folders.program = QFileInfo(QStringLiteral(KESTRIN_PROGRAM)).absolutePath() + u'/';
    // The socket path is computed from the build folder's register key and the runtime folder, so
    // the test can wait for the first start to create it.
    const QString socket =
        SingleWindowGuard(DataLocation::Resolve(folders).RegisterKey(), runtime.path()).SocketPath();
    ASSERT_FALSE(QFileInfo::exists(folders.program + QStringLiteral("invoice.ss")))
        << "a register in the build folder would skip the first-start question";

    QProcess first;
    first.setProcessEnvironment(environment);
    first.start(QStringLiteral(KESTRIN_PROGRAM), QStringList());
    ASSERT_TRUE(first.waitForStarted(10000));
    // Waits up to 300 times 100 ms, 30 s in all, for the first start to create its socket.
    for (int i = 0; i < 300 && !QFileInfo::exists(socket); ++i)
        QThread::msleep(100);
    ASSERT_TRUE(QFileInfo::exists(socket));

    QProcess second;
    second.setProcessEnvironment(environment);
    second.start(QStringLiteral(KESTRIN_PROGRAM), QStringList());
    EXPECT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitCode(), 0);
    // The second start must end on its own with exit code 0 while the first is still running.
    EXPECT_EQ(first.state(), QProcess::Running);

    // The first start is still waiting in its question, so it is killed.
    first.kill();
    first.waitForFinished(10000);
}

} // namespace
