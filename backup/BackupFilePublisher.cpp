#include "backup/BackupFilePublisher.h"

#include <utility>

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QDateTime>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <system_error>
#include <unistd.h>

namespace {

constexpr int kMaxNameTries = 1000;

QString SystemErrorText(int error)
{
    return QString::fromStdString(std::generic_category().message(error));
}

// Moves `from` to `to` unless `to` exists. 0, or the errno of the failure
// (EEXIST when the name is taken).
int MoveWithoutReplacing(const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // File systems without an atomic no-replace move: a hard link is refused
    // on an existing name just the same.
    if (::link(from.constData(), to.constData()) == 0) {
        ::unlink(from.constData());
        return 0;
    }
    if (errno != EPERM && errno != ENOTSUP)
        return errno;
    // No hard links either (FAT): check, then move; only a race with another
    // program creating the very same name can replace a file here.
    if (QFileInfo::exists(QFile::decodeName(to)))
        return EEXIST;
    return ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
}

void SyncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    // Folders of some file systems cannot be synced; the file itself is.
    ::fsync(fd);
    ::close(fd);
}

// Temporary files that a killed or crashed export left behind: unlocked (a
// writer holds its file locked while it writes) and untouched for an hour.
void RemoveAbandoned(const QDir& folder)
{
    // Measured against the file system's times, so by the system's clock.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-3600);
    const QFileInfoList entries = folder.entryInfoList({QStringLiteral(".Backup*.part")}, QDir::Files | QDir::Hidden);
    for (const QFileInfo& entry : entries) {
        if (entry.lastModified() > before)
            continue;
        const QByteArray name = QFile::encodeName(entry.absoluteFilePath());
        const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(name.constData());
        ::close(fd);
    }
}

} // namespace

BackupFilePublisher::BackupFilePublisher(QString what)
    : m_strWhat(std::move(what))
{
}

BackupFilePublisher::~BackupFilePublisher()
{
    Discard();
}

bool BackupFilePublisher::Begin(const QString& finalPath)
{
    Discard();
    m_strFinal = finalPath;
    m_strPublished.clear();
    m_strError.clear();
    const QFileInfo target(finalPath);
    const QString stem = target.completeBaseName();
    RemoveAbandoned(target.dir());
    for (int attempt = 0; attempt < kMaxNameTries; ++attempt) {
        const QString candidate = target.dir().filePath(
            QStringLiteral(".%1-%2.part").arg(stem).arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        int fd;
        // A backup holds the whole register in plain text, also one whose
        // file has an office key: its owner alone may read it.
        do {
            fd = ::open(QFile::encodeName(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        } while (fd < 0 && errno == EINTR);
        if (fd >= 0) {
            ::close(fd);
            m_strTemporary = candidate;
            return true;
        }
        if (errno != EEXIST)
            return Fail(QStringLiteral("无法在“%1”中创建%2：%3").arg(target.path(), m_strWhat, SystemErrorText(errno)));
    }
    return Fail(QStringLiteral("无法在“%1”中创建%2：没有可用的临时文件名").arg(target.path(), m_strWhat));
}

bool BackupFilePublisher::Publish()
{
    if (m_strTemporary.isEmpty())
        return Fail(QStringLiteral("没有可保存的%1").arg(m_strWhat));
    const QByteArray from = QFile::encodeName(m_strTemporary);
    for (int n = 1; n <= kMaxNameTries; ++n) {
        const QString name = Numbered(m_strFinal, n);
        const int error = MoveWithoutReplacing(from, QFile::encodeName(name));
        if (error == 0) {
            m_strTemporary.clear();
            m_strPublished = name;
            SyncFolder(QFileInfo(name).path());
            return true;
        }
        if (error != EEXIST) {
            Discard();
            return Fail(QStringLiteral("无法保存%1“%2”：%3").arg(m_strWhat, name, SystemErrorText(error)));
        }
    }
    Discard();
    return Fail(QStringLiteral("无法保存%1“%2”：同名文件太多").arg(m_strWhat, m_strFinal));
}

void BackupFilePublisher::Discard()
{
    if (m_strTemporary.isEmpty())
        return;
    ::unlink(QFile::encodeName(m_strTemporary).constData());
    m_strTemporary.clear();
}

QString BackupFilePublisher::Numbered(const QString& finalPath, int n)
{
    if (n <= 1)
        return finalPath;
    const QFileInfo target(finalPath);
    const QString suffix = target.suffix();
    QString name = target.completeBaseName() + QStringLiteral("-%1").arg(n);
    if (!suffix.isEmpty())
        name += QLatin1Char('.') + suffix;
    return target.dir().filePath(name);
}

bool BackupFilePublisher::Fail(const QString& message)
{
    m_strError = message;
    return false;
}
