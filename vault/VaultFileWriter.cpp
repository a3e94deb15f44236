/*
 * Writes the bytes of a kept file to disk in two ways. Write hands the folder and a cleaned name
 * to BackupFilePublisher, fills and fsyncs the temporary file it prepares, then lets Publish give
 * it its final name. SaveAs does the same with POSIX calls: an exclusive temporary file beside the
 * target, a full write and fsync, a rename, no-replace rename or hard link into place, then an
 * fsync of the folder.
 */
#include "vault/VaultFileWriter.h"

#include "backup/BackupFilePublisher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

QString SystemError()
{
    // Reads errno at the moment of the call, so it must run before any other call can change
    // errno.
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Writes all of `content` to `fd` and forces it to disk.
bool WriteAll(int fd, const QByteArray& content)
{
    const char* data = content.constData();
    qsizetype left = content.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        // A write interrupted by a signal is tried again; a zero return counts as failure so the
        // loop cannot spin.
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        left -= written;
    }
    return ::fsync(fd) == 0;
}

} // namespace

QString VaultFileWriter::SafeName(const QString& name)
{
    // Keeps what follows the last '/' and then the last '\\': "a/b\\c.pdf" gives "c.pdf". NUL
    // characters are dropped, and an empty, "." or ".." result becomes a fixed name.
    QString safe = name.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1);
    safe.remove(QChar(0));
    if (safe.isEmpty() || safe == QLatin1String(".") || safe == QLatin1String(".."))
        return QStringLiteral("原件");
    return safe;
}

QString VaultFileWriter::Write(const QString& folder, const QString& name, const QByteArray& content, QString& error)
{
    if (!QFileInfo(folder).isDir()) {
        error = QStringLiteral("文件夹“%1”不存在").arg(folder);
        return QString();
    }
    BackupFilePublisher publisher(QStringLiteral("原件"));
    if (!publisher.Begin(QDir(folder).filePath(SafeName(name)))) {
        error = publisher.ErrorString();
        return QString();
    }
    QFile file(publisher.TemporaryPath());
    // ExistingOnly makes open fail unless the temporary file is already there, so only the file
    // Begin prepared is written. A short write counts as failure, and fsync after flush puts the
    // bytes on disk before Publish names them.
    if (!file.open(QIODevice::WriteOnly | QIODevice::ExistingOnly) || file.write(content) != content.size()
        || !file.flush() || ::fsync(file.handle()) != 0) {
        error = QStringLiteral("无法写入原件“%1”：%2").arg(name, file.errorString());
        return QString();
    }
    file.close();
    if (!publisher.Publish()) {
        error = publisher.ErrorString();
        return QString();
    }
    return publisher.PublishedPath();
}

bool VaultFileWriter::SaveAs(const QString& path, const QByteArray& content, bool replace, QString& error)
{
    const QFileInfo target(path);
    const QString folder = target.absolutePath();
    if (!QFileInfo(folder).isDir()) {
        error = QStringLiteral("文件夹“%1”不存在").arg(folder);
        return false;
    }
    // A hidden name of its own beside the target, created with the mode a
    // new file gets (0666 less the umask), never an existing one.
    QByteArray temporary;
    int fd = -1;
    // Up to 100 names are tried, ".<name>.<pid>-<n>.part" with n from 0: for "a.pdf" in process
    // 4242, ".a.pdf.4242-0.part", then "-1" and so on. O_EXCL fails with EEXIST on a taken name
    // and the next n is tried; any other error stops at once.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = QFile::encodeName(QDir(folder).filePath(
            QStringLiteral(".%1.%2-%3.part").arg(target.fileName()).arg(::getpid()).arg(attempt)));
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        error = QStringLiteral("无法在“%1”中写入文件：%2").arg(folder, SystemError());
        return false;
    }
    const bool written = WriteAll(fd, content);
    // Taken before close, which may change errno.
    const QString writeError = SystemError();
    ::close(fd);
    if (!written) {
        ::unlink(temporary.constData());
        error = QStringLiteral("无法写入“%1”：%2").arg(path, writeError);
        return false;
    }
    const QByteArray final = QFile::encodeName(target.absoluteFilePath());
    // Replacing is one step (rename); otherwise a link, which refuses a
    // name that is taken, then the temporary name goes.
    bool placed = false;
    // rename replaces an existing target in one step; renameat2 with RENAME_NOREPLACE fails with
    // EEXIST when the name is taken.
    if (replace) {
        placed = ::rename(temporary.constData(), final.constData()) == 0;
    } else {
        placed = ::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, final.constData(), RENAME_NOREPLACE) == 0;
        // A file system without that kind of rename (some network ones):
        // a hard link refuses a taken name as well.
        if (!placed && (errno == EINVAL || errno == ENOSYS)) {
            // A link leaves the temporary name in place, so it is removed whether the link worked
            // or not; errno is put back so the check below sees the link's error, not the
            // unlink's.
            placed = ::link(temporary.constData(), final.constData()) == 0;
            const int linkErrno = errno;
            ::unlink(temporary.constData());
            errno = linkErrno;
        }
    }
    if (!placed) {
        const bool taken = errno == EEXIST;
        error = taken ? QStringLiteral("文件“%1”已存在，未覆盖").arg(path)
                      : QStringLiteral("无法写入“%1”：%2").arg(path, SystemError());
        ::unlink(temporary.constData());
        return false;
    }
    // The new name survives a power cut.
    const int folderFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    return true;
}
