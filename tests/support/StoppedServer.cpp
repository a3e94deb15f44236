/*
 * Finds the test PostgreSQL server's postmaster from its pid file and its direct children from
 * /proc. It stops all of them when constructed and resumes them once, in Continue.
 */
#include "tests/support/StoppedServer.h"

#include "tests/support/PostgreSqlServer.h"

#include <QDir>
#include <QFile>

#include <csignal>
#include <utility>

namespace {

// The postmaster and its children, read from /proc.
QList<pid_t> ServerProcesses()
{
    QFile pidFile(PostgreSqlServer::Instance().SocketDirectory() + "/data/postmaster.pid");
    if (!pidFile.open(QIODevice::ReadOnly))
        return {};
    // The first line of postmaster.pid is taken as the postmaster's process id.
    const pid_t postmaster = static_cast<pid_t>(pidFile.readLine().trimmed().toInt());
    QList<pid_t> processes{postmaster};
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
        QFile stat("/proc/" + entry + "/stat");
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // The command name in stat may hold spaces, so fields are taken after its last ')'. The
        // state comes first, then the parent pid at index 1.
        const QList<QByteArray> after = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (after.size() > 1 && after.at(1).toInt() == postmaster)
            processes << static_cast<pid_t>(entry.toInt());
    }
    return processes;
}

} // namespace

StoppedServer::StoppedServer() : m_processes(ServerProcesses())
{
    for (pid_t process : m_processes)
        ::kill(process, SIGSTOP);
}

void StoppedServer::Continue()
{
    // The exchange empties the list first, so a second Continue, or the destructor after one,
    // sends nothing.
    for (pid_t process : std::exchange(m_processes, {}))
        ::kill(process, SIGCONT);
}
