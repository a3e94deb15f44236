/*
 * Changes the key of an encrypted invoice file and keeps the data link file that names it in step.
 * PrepareRekey runs first: it refuses a non-file at the link's path, reads any ".new" file a
 * stopped run left, and completes that run when only the ".new" key opens the file.
 * RekeyWithDataLink then writes the new link aside with O_EXCL, re-encrypts through the SQLCipher
 * provider, renames the aside file over the link and flushes the folder. When the rename fails it
 * re-encrypts back. Opens and Rekey turn engine exceptions into false and a description.
 */
#include "store/InvoiceDatabaseKey.h"

#include "store/engine/ConnectionString.h"
#include "store/engine/DataLinkFile.h"
#include "store/engine/EngineError.h"
#include "store/engine/SqlCipherProvider.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Reads errno, so it must be called right after the failing system call, before any other call can
// change it.
QString SystemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Flushes a folder's entries, so that a rename in it survives a power cut.
void SyncFolder(const QString& folder)
{
    // O_DIRECTORY makes the open fail on anything but a folder. A folder that cannot be opened is
    // skipped without a report, so the flush is best effort.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

// The file is opened with the old key before ChangeKey, so a wrong old key fails at Open and
// nothing is re-encrypted. Any EngineError from opening, re-keying or closing ends in false.
bool InvoiceDatabaseKey::Rekey(const QString& path, const QString& oldKey, const QString& newKey,
                               QString* error)
{
    try {
        engine::ConnectionString connection;
        connection.SetValue(QStringLiteral("Data Source"), path);
        connection.SetValue(QStringLiteral("Password"), oldKey);
        engine::SqlCipherProvider file;
        file.Open(connection);
        file.ChangeKey(newKey);
        file.Close();
        return true;
    } catch (const engine::EngineError& failure) {
        if (error)
            *error = failure.Description();
        return false;
    }
}

QString InvoiceDatabaseKey::DataLinkText(const QString& path, const QString& key)
{
    using engine::ConnectionString;
    // Path and key both pass through ConnectionString::QuoteValue, the class whose Parse reads the
    // text back in PrepareRekey.
    return QStringLiteral("[oledb]\n; Everything after this line is an OLE DB initstring\n"
                          "Provider=SQLCipher;Data Source=%1;Password=%2\n")
        .arg(ConnectionString::QuoteValue(path), ConnectionString::QuoteValue(key));
}

bool InvoiceDatabaseKey::WriteDataLinkFile(const QString& path, const QString& text, QString* error)
{
    const QByteArray name = QFile::encodeName(path);
    // O_EXCL makes the open fail when the file already exists, so an earlier ".new" file or link
    // is never overwritten. Mode 0600, still narrowed by the umask, keeps the key from other
    // accounts.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error = SystemError();
        return false;
    }
    const QByteArray bytes = text.toUtf8();
    // A short write counts as a failure, as does a write error. fsync must also succeed before the
    // file counts as written.
    const bool written = ::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())) == bytes.size()
        && ::fsync(fd) == 0;
    *error = written ? QString() : SystemError();
    ::close(fd);
    // A partly written file is removed, so no truncated ".new" file is left for PrepareRekey to
    // find.
    if (!written)
        ::unlink(name.constData());
    return written;
}

QString InvoiceDatabaseKey::AsideFile(const QString& dataLinkFile)
{
    return dataLinkFile + QStringLiteral(".new");
}

bool InvoiceDatabaseKey::Opens(const QString& path, const QString& key, QString* error)
{
    try {
        engine::ConnectionString connection;
        connection.SetValue(QStringLiteral("Data Source"), path);
        connection.SetValue(QStringLiteral("Password"), key);
        engine::SqlCipherProvider file;
        file.Open(connection);
        file.Close();
        return true;
    } catch (const engine::EngineError& failure) {
        if (error)
            *error = failure.Description();
        return false;
    }
}

InvoiceDatabaseKey::Readiness InvoiceDatabaseKey::PrepareRekey(const QString& path, const QString& currentKey,
                                                              const QString& dataLinkFile, QString& message)
{
    // A folder or other non-file at the data link path would make the final rename fail, so it is
    // refused before anything is touched.
    const QFileInfo link(dataLinkFile);
    if (link.exists() && !link.isFile()) {
        message = QStringLiteral("%1 不是文件，无法写入数据链接文件；数据库未改动").arg(dataLinkFile);
        return Readiness::Refused;
    }
    QString reason;
    // Asked once, before the aside file is looked at, because both the aside branch and the final
    // refusal depend on it.
    const bool currentOpens = Opens(path, currentKey, &reason);
    const QString aside = AsideFile(dataLinkFile);
    if (QFileInfo::exists(aside)) {
        // Written by an earlier re-key. If its key opens the file, that run
        // re-encrypted the file and stopped before the rename: the key in use
        // is written down there alone.
        QString asideKey;
        QString asideFile;
        try {
            const engine::ConnectionString connection
                = engine::ConnectionString::Parse(engine::DataLinkFile::ReadConnectionString(aside));
            asideKey = engine::SqlCipherProvider::KeyOf(connection);
            asideFile = connection.Value(QStringLiteral("Data Source"));
            // A relative Data Source is resolved against the aside file's own folder.
            if (QFileInfo(asideFile).isRelative())
                asideFile = QFileInfo(aside).absoluteDir().filePath(asideFile);
        } catch (const engine::EngineError& failure) {
            message = QStringLiteral("无法读取上次更换密钥留下的 %1：%2；此文件可能保存着数据库的密钥，未删除，数据库未改动")
                          .arg(aside, failure.Description());
            return Readiness::Refused;
        }
        // Both sides are canonicalised, so the same file reached through another path or a
        // symbolic link still counts as this file.
        const bool namesThisFile = QFileInfo(asideFile).canonicalFilePath() == QFileInfo(path).canonicalFilePath();
        // Completing the stopped run needs all three conditions: the current key fails, the aside
        // file names this file, and its key opens it. For example, a run that re-encrypted and
        // then lost power before the rename leaves exactly this state.
        if (!currentOpens && namesThisFile && Opens(path, asideKey)) {
            if (std::rename(QFile::encodeName(aside).constData(), QFile::encodeName(dataLinkFile).constData()) != 0) {
                message = QStringLiteral("数据库已用 %1 中的新密钥加密，但无法把它改名为 %2：%3；请勿删除 %1")
                              .arg(aside, dataLinkFile, SystemError());
                return Readiness::Refused;
            }
            SyncFolder(link.absolutePath());
            message = QStringLiteral("上次更换密钥在写入数据链接文件前中断；现已完成：%1 用 %2 中的新密钥打开")
                          .arg(path, dataLinkFile);
            return Readiness::Finished;
        }
        if (currentOpens) {
            // The key in use is the current one, so the file's own key never
            // came into use (a run that stopped before the re-encryption, or
            // one whose file went back to the old key), or it is that key.
            QFile::remove(aside);
        }
    }
    // Also reached when an aside file exists but its key does not take over. The aside file is
    // then left in place, since it may be the only record of a key in use.
    if (!currentOpens) {
        message = QStringLiteral("当前的密钥打不开 %1（%2）；数据库未改动").arg(path, reason);
        return Readiness::Refused;
    }
    return Readiness::Ready;
}

InvoiceDatabaseKey::RekeyResult InvoiceDatabaseKey::RekeyWithDataLink(const QString& path, const QString& oldKey,
                                                                     const QString& newKey, const QString& dataLinkFile)
{
    // The steps run in this order so that at each point some file on disk names a key that opens
    // the database: the aside link first, then the re-encryption, then the rename.
    QString reason;
    const QString aside = AsideFile(dataLinkFile);
    // Never over an existing file: PrepareRekey has looked at any left before.
    if (!WriteDataLinkFile(aside, DataLinkText(QFileInfo(path).absoluteFilePath(), newKey), &reason))
        return {RekeyOutcome::Unchanged, QStringLiteral("无法写入 %1：%2；数据库仍用原来的密钥").arg(aside, reason)};
    // The aside link is already on disk, so a crash after the re-encryption still leaves the new
    // key written down. If the re-encryption fails, the file keeps its old key and the aside link
    // is dropped.
    if (!Rekey(path, oldKey, newKey, &reason)) {
        QFile::remove(aside);
        return {RekeyOutcome::Unchanged, QStringLiteral("无法重新加密 %1：%2；数据库仍用原来的密钥").arg(path, reason)};
    }
    // On the same file system, rename replaces an existing link in one step, so the link is seen
    // whole, either old or new.
    if (std::rename(QFile::encodeName(aside).constData(), QFile::encodeName(dataLinkFile).constData()) != 0) {
        // Captured before the roll-back Rekey, whose calls may change errno.
        const QString renameError = SystemError();
        // Back to the key the present data link file (or the built-in one) names.
        if (Rekey(path, newKey, oldKey, &reason)) {
            QFile::remove(aside);
            return {RekeyOutcome::Unchanged,
                    QStringLiteral("无法写入 %1：%2；数据库已改回原来的密钥").arg(dataLinkFile, renameError)};
        }
        // The roll-back failed too, so the aside file is kept. The next PrepareRekey finds that
        // only its key opens the file and renames it into place.
        return {RekeyOutcome::NewKeyAside,
                QStringLiteral("数据库已改用新密钥，但无法写入 %1：%2；新密钥只保存在 %3 中，请勿删除它，"
                               "排除问题后再运行一次 rekey 即可完成")
                    .arg(dataLinkFile, renameError, aside)};
    }
    // Flushes the folder so that the rename itself reaches the disk, not only the file's contents.
    SyncFolder(QFileInfo(dataLinkFile).absolutePath());
    return {RekeyOutcome::Done, {}};
}
