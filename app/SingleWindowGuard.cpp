#include "app/SingleWindowGuard.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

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

QString RuntimeFolder(const QString& chosen)
{
    if (!chosen.isEmpty())
        return chosen;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return runtime;
    return QDir::tempPath();
}

QString SocketName(const QString& registerKey)
{
    // The user is part of the name: in a shared temporary folder another
    // user's program on the same office-wide register is not ours to raise.
    const QByteArray hash =
        QCryptographicHash::hash(registerKey.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return QStringLiteral("kestrin-%1-%2").arg(::getuid()).arg(QString::fromLatin1(hash));
}

} // namespace

SingleWindowGuard::SingleWindowGuard(const QString& registerKey, const QString& runtimeFolder)
    : m_socketPath(RuntimeFolder(runtimeFolder) + u'/' + SocketName(registerKey)),
      m_lock(m_socketPath + QStringLiteral(".lock"))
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
