#include "app/SingleWindowGuard.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray kActivate = "activate\n";
const QByteArray kDone = "ok\n";
constexpr int kConnectMs = 1000;
constexpr int kAnswerMs = 3000;
// How long a start waits for another start that holds the lock but does not
// listen yet (it is opening its database).
constexpr int kStartingOwnerMs = 10000;
constexpr int kRetryMs = 100;

// True when `folder` is a real folder (no link) of this user that nobody
// else may enter; a folder of ours with looser rights is closed first.
bool IsPrivateFolder(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    struct stat status{};
    if (::lstat(path.constData(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::getuid())
        return false;
    if ((status.st_mode & 077) != 0 && ::chmod(path.constData(), 0700) != 0)
        return false;
    return true;
}

// Where the socket and the lock live. Only a folder no other user can write
// will do: in a shared one another user could listen on the socket's name
// first and answer every start in the window's place.
QString RuntimeFolder(const QString& chosen)
{
    if (!chosen.isEmpty())
        return chosen;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && IsPrivateFolder(runtime))
        return runtime;
    // Without a runtime folder: a folder of our own in the temporary folder,
    // made with no rights for others. One that someone else made first is
    // not used: the window then cannot be raised, but the clerk can work.
    const QString own = QDir::tempPath() + QStringLiteral("/kestrin-%1").arg(::getuid());
    ::mkdir(QFile::encodeName(own).constData(), 0700);
    return IsPrivateFolder(own) ? own : QString();
}

// True when the other end of the local socket runs as this user.
bool IsPeerThisUser(qintptr descriptor)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return false;
    return credentials.uid == ::getuid();
}

QString SocketName(const QString& registerKey)
{
    // The user is part of the name: in a shared temporary folder another
    // user's program on the same office-wide register is not ours to raise.
    const QByteArray hash =
        QCryptographicHash::hash(registerKey.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return QStringLiteral("kestrin-%1-%2").arg(::getuid()).arg(QString::fromLatin1(hash));
}

QString SocketPathIn(const QString& folder, const QString& registerKey)
{
    return folder.isEmpty() ? QString() : folder + u'/' + SocketName(registerKey);
}

} // namespace

SingleWindowGuard::SingleWindowGuard(const QString& registerKey, const QString& runtimeFolder)
    : m_socketPath(SocketPathIn(RuntimeFolder(runtimeFolder), registerKey)),
      m_lock(m_socketPath.isEmpty() ? QString() : m_socketPath + QStringLiteral(".lock"))
{
    // A running owner keeps its lock however long it runs; only a dead
    // owner's lock is stale.
    m_lock.setStaleLockTime(0);
}

SingleWindowGuard::~SingleWindowGuard()
{
    if (m_server)
        m_server->close();
}

SingleWindowGuard::Claim SingleWindowGuard::ClaimRegister()
{
    // No private folder: no rule can be kept safely, but the clerk can work.
    if (m_socketPath.isEmpty())
        return Claim::Owner;
    for (int waited = 0;; waited += kRetryMs) {
        bool answered = false;
        if (AskOwnerToActivate(&answered))
            return answered ? Claim::OtherActivated : Claim::OtherBusy;
        if (m_lock.tryLock(0)) {
            // The lock is ours, so a socket file still there is a dead
            // owner's: take its name over.
            QLocalServer::removeServer(m_socketPath);
            m_server = std::make_unique<QLocalServer>();
            m_server->setSocketOptions(QLocalServer::UserAccessOption);
            connect(m_server.get(), &QLocalServer::newConnection, this, &SingleWindowGuard::OnNewConnection);
            // Not listening (a folder we cannot write) costs only the
            // window raising; the register itself is safe in the engine.
            m_server->listen(m_socketPath);
            return Claim::Owner;
        }
        // No lock file can be made here (a folder that is not ours): the
        // rule cannot be kept, but the clerk can still work.
        if (m_lock.error() != QLockFile::LockFailedError)
            return Claim::Owner;
        if (waited >= kStartingOwnerMs)
            return Claim::OtherBusy;
        QThread::msleep(kRetryMs);
    }
}

bool SingleWindowGuard::AskOwnerToActivate(bool* answered)
{
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(kConnectMs))
        return false;
    // Only a program of the same user is the owner; anyone else listening on
    // the name is not asked, nor believed.
    if (!IsPeerThisUser(socket.socketDescriptor()))
        return false;
    socket.write(kActivate);
    socket.waitForBytesWritten(kAnswerMs);
    QByteArray reply;
    while (!reply.endsWith('\n') && reply.size() < 16 && socket.waitForReadyRead(kAnswerMs))
        reply += socket.readAll();
    *answered = reply == kDone;
    return true;
}

void SingleWindowGuard::OnNewConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        // Another user's program may not raise this user's window.
        if (!IsPeerThisUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // Anything but the one request is ignored; a line is short.
            if (socket->bytesAvailable() < kActivate.size())
                return;
            const QByteArray request = socket->read(kActivate.size());
            if (request != kActivate) {
                socket->disconnectFromServer();
                return;
            }
            if (m_onActivate)
                m_onActivate();
            socket->write(kDone);
            socket->flush();
            socket->disconnectFromServer();
        });
    }
}
