#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QLocalServer;

// One window per register and user: the first program started on a register
// owns it; a later start on the same register asks the first to bring its
// window to the front and ends, so a scanner's keystrokes never land in a
// second window. The owner listens on a local socket named after the
// register; a lock file beside it settles two starts at the same moment, and
// a socket left by a program that was killed is taken over.
class SingleWindowGuard : public QObject {
    Q_OBJECT
public:
    // `registerKey` names the register (DataLocation::RegisterKey);
    // `runtimeFolder` holds the socket and the lock, by default
    // $XDG_RUNTIME_DIR, or when that is not set a folder of the user's own
    // (mode 0700) in the temporary folder. Only a program of the same user
    // is asked or obeyed over the socket.
    explicit SingleWindowGuard(const QString& registerKey, const QString& runtimeFolder = QString());
    ~SingleWindowGuard() override;

    enum class Claim {
        Owner,         // no other program has this register: go on
        OtherActivated, // another program has it and brings its window up
        OtherBusy,      // another program has it but did not answer in time
    };
    // Becomes the owner, or hands the start over to the owner.
    Claim ClaimRegister();

    // Called on the owner's thread whenever a later start asks for the window.
    void SetActivationHandler(std::function<void()> handler) { m_onActivate = std::move(handler); }

    // Empty when no private folder could be had (the rule is then not kept).
    QString SocketPath() const { return m_socketPath; }

private:
    bool AskOwnerToActivate(bool* answered);
    void OnNewConnection();

    QString m_socketPath;
    QLockFile m_lock;
    std::unique_ptr<QLocalServer> m_server;
    std::function<void()> m_onActivate;
};
