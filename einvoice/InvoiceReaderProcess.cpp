/*
 * Starts the reader program with posix_spawn, connected through one end of a Unix socket pair that
 * the child finds at descriptor 3, and talks to it in InvoiceReaderFrame frames. Send starts a
 * process when none runs, writes one path, and sets the busy flag and the deadline. ReadAvailable
 * drains the socket without blocking and turns a whole answer, a garbled one or the process's end
 * into the file's result. Kill and EndedWithoutAnswer both reap the child and reset its pid,
 * descriptor and busy flag, so the next Send starts a fresh process.
 */
#include "einvoice/InvoiceReaderProcess.h"

#include "einvoice/InvoiceReaderFrame.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <csignal>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

const char* const kProgramName = "kestrin-invoice-reader";

// The descriptor number the reader finds its socket at.
constexpr int kReaderSocketFd = 3;

// Both tests are needed: access with X_OK also succeeds for a directory that may be searched.
bool IsExecutable(const QString& path)
{
    return ::access(QFile::encodeName(path).constData(), X_OK) == 0 && QFileInfo(path).isFile();
}

} // namespace


InvoiceReaderProcess::InvoiceReaderProcess(const InvoiceReaderLimits& limits)
    : m_limits(limits)
{
}

InvoiceReaderProcess::~InvoiceReaderProcess()
{
    Kill();
}

// The candidates are tried in order and the first executable one is returned as a canonical path.
// An empty string means none was found, and Start turns that into its problem text.
QString InvoiceReaderProcess::ProgramPath()
{
    const QString self = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    const QString folder = QFileInfo(self).absolutePath();
    const QStringList candidates{folder + u'/' + QLatin1String(kProgramName),
                                 folder + QStringLiteral("/../lib/kestrin/") + QLatin1String(kProgramName)};
    for (const QString& candidate : candidates) {
        if (IsExecutable(candidate))
            return QFileInfo(candidate).canonicalFilePath();
    }
#ifdef KESTRIN_BUILD_DIR
    // Programs and tests run from the build tree use the reader built there;
    // an installed program never does.
    if (self.startsWith(QStringLiteral(KESTRIN_BUILD_DIR "/")) && IsExecutable(QStringLiteral(KESTRIN_BUILD_READER)))
        return QStringLiteral(KESTRIN_BUILD_READER);
#endif
    return {};
}

bool InvoiceReaderProcess::Start(QString& problem)
{
    const QString program = ProgramPath();
    if (program.isEmpty()) {
        problem = QStringLiteral("找不到发票读取程序 %1，请重新安装").arg(QLatin1String(kProgramName));
        return false;
    }
    int ends[2];
    // SOCK_CLOEXEC keeps both ends out of any other program this process starts; the child still
    // gets its end through the copy at descriptor 3.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        problem = QStringLiteral("无法启动发票读取程序（%1）").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    const QByteArray programPath = QFile::encodeName(program);
    // The memory budget is passed in whole megabytes, rounded down: the default of 1536 MiB is
    // passed as "1536".
    const QByteArray memoryMb = QByteArray::number(m_limits.memoryBytes / (1024 * 1024));
    const QByteArray parent = QByteArray::number(static_cast<qint64>(::getpid()));
    char* const argv[] = {const_cast<char*>(programPath.constData()), const_cast<char*>("--memory-mb"),
                          const_cast<char*>(memoryMb.constData()), const_cast<char*>("--parent"),
                          const_cast<char*>(parent.constData()), nullptr};

    // The reader's own output and complaints never reach the clerk's
    // terminal: it speaks only over its socket.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], kReaderSocketFd);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // A parent stopped by Ctrl-C in a terminal takes its readers along.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The child starts with the default actions for SIGPIPE, SIGTERM and SIGINT and with no signal
    // blocked, whatever this process ignores or blocks itself.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGINT);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, programPath.constData(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(ends[1]);
    // posix_spawn returns its error number rather than setting errno, so that number is what gets
    // described.
    if (spawned != 0) {
        ::close(ends[0]);
        problem = QStringLiteral("无法启动发票读取程序（%1）").arg(QString::fromLocal8Bit(std::strerror(spawned)));
        return false;
    }
    m_pid = pid;
    m_fd = ends[0];
    // Bytes left over from an earlier process must not be read as part of the new one's answers.
    m_received.clear();
    return true;
}

bool InvoiceReaderProcess::Send(const QString& path, QString& problem)
{
    // A pid below zero means no process runs, after a Kill or before the first file.
    if (m_pid < 0 && !Start(problem))
        return false;
    const QByteArray frame = InvoiceReaderFrame::Frame(path.toUtf8());
    qsizetype sent = 0;
    // A send may take only part of the frame, so the rest is sent in a loop; an interrupted call
    // is retried, and any other failure kills the process.
    while (sent < frame.size()) {
        // MSG_NOSIGNAL: a reader that has died is an error here, not a SIGPIPE
        // that would end the program.
        const ssize_t n = ::send(m_fd, frame.constData() + sent, static_cast<size_t>(frame.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            Kill();
            problem = QStringLiteral("发票读取程序没有响应");
            return false;
        }
        sent += n;
    }
    // The deadline counts from the moment the whole path was sent: with perFile at 30000 ms it
    // lies 30 s after that.
    m_bBusy = true;
    m_deadline = std::chrono::steady_clock::now() + m_limits.perFile;
    return true;
}

bool InvoiceReaderProcess::ReadAvailable(EInvoiceReadResult& result)
{
    // Everything the socket holds now is drained without blocking; recv returning 0 (or failing
    // for another reason) marks the process as ended.
    char chunk[64 * 1024];
    bool ended = false;
    for (;;) {
        const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        if (n <= 0) {
            ended = true;
            break;
        }
        m_received.append(chunk, static_cast<qsizetype>(n));
    }
    QByteArray payload;
    bool broken = false;
    // A whole frame is taken before the end is looked at, so an answer written just before the
    // process exited still counts. With no whole frame and no end, false tells the caller to wait
    // for more.
    if (!InvoiceReaderFrame::TakeFrame(m_received, payload, broken)) {
        if (ended) {
            result = EndedWithoutAnswer();
            return true;
        }
        if (!broken)
            return false;
        Kill();
        result = EInvoiceReadResult::Unreadable(QStringLiteral("读取文件时出错（读取程序的回答无法识别）"));
        return true;
    }
    m_bBusy = false;
    // A process that answered and then ended is reaped at once, so that the next Send starts a new
    // one.
    if (ended)
        Kill();
    // An answer that does not parse kills the process and costs the file its line as unreadable.
    const std::optional<EInvoiceReadResult> answer = EInvoiceReadResult::FromBytes(payload);
    if (!answer) {
        Kill();
        result = EInvoiceReadResult::Unreadable(QStringLiteral("读取文件时出错（读取程序的回答无法识别）"));
        return true;
    }
    result = *answer;
    return true;
}

// Waits for the child to exit and reaps it. Exit status kExitOutOfMemory gives the memory message
// with the budget in MB; any other end, a signal included, gives the damaged-file message.
EInvoiceReadResult InvoiceReaderProcess::EndedWithoutAnswer()
{
    int status = 0;
    pid_t ended = -1;
    do {
        ended = ::waitpid(m_pid, &status, 0);
    } while (ended < 0 && errno == EINTR);
    ::close(m_fd);
    m_fd = -1;
    m_pid = -1;
    m_bBusy = false;
    if (ended > 0 && WIFEXITED(status) && WEXITSTATUS(status) == InvoiceReaderFrame::kExitOutOfMemory) {
        return EInvoiceReadResult::Unreadable(
            QStringLiteral("读取此文件所需内存超过 %1 MB，已放弃").arg(m_limits.memoryBytes / (1024 * 1024)));
    }
    return EInvoiceReadResult::Unreadable(QStringLiteral("读取文件时出错（文件可能已损坏）"));
}

// SIGKILL followed by waitpid leaves no zombie behind; with pid and descriptor reset to -1, a
// second call only clears the state.
void InvoiceReaderProcess::Kill()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    if (m_fd >= 0)
        ::close(m_fd);
    m_pid = -1;
    m_fd = -1;
    m_bBusy = false;
    m_received.clear();
}
