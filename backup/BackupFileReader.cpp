/*
 * Reads a backup file through a raw descriptor, one 64 KiB chunk at a time. Open resets all state,
 * then checks and locks the file. ReadLine looks for LF in the buffer, gathers a line that spans
 * chunks in a local byte array, drops a CR before the LF, and decodes the bytes as Latin-1 or
 * UTF-8, whichever the first fill's byte order mark chose. A failure sets m_bFailed, which stops
 * ReadLine and Rewind until the next Open.
 */
#include "backup/BackupFileReader.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

// Bytes asked of each read(); a line longer than this is put together across several fills in
// ReadLine.
constexpr qsizetype kChunkSize = 64 * 1024;

QString SystemErrorText(int error)
{
    return QString::fromStdString(std::generic_category().message(error));
}

} // namespace

BackupFileReader::~BackupFileReader()
{
    Close();
}

bool BackupFileReader::Open(const QString& path)
{
    // Closing first keeps a reopen from leaking the earlier descriptor. Every field below is
    // reset, so no encoding, failure or buffer position carries over from the previous file.
    Close();
    m_strPath = path;
    m_strError.clear();
    m_bFailed = false;
    m_bLineTooLong = false;
    m_bAtEnd = false;
    m_bAtStart = true;
    m_bUtf8 = false;
    m_nSize = 0;
    m_nCharactersRead = 0;
    m_buffer.clear();
    m_nBufferPos = 0;
    if (path.isEmpty())
        return Fail(QStringLiteral("备份文件路径为空"));

    // Non-blocking, so that a named pipe cannot stall the open.
    const QByteArray nativePath = QFile::encodeName(path);
    int fd;
    do {
        fd = ::open(nativePath.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return Fail(QStringLiteral("无法打开备份文件“%1”：%2").arg(path, SystemErrorText(errno)));

    // fstat runs on the descriptor already opened, not on the path, so the type checked is that of
    // the file actually read.
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        return Fail(QStringLiteral("无法打开备份文件“%1”：%2").arg(path, SystemErrorText(error)));
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return Fail(QStringLiteral("无法打开备份文件“%1”：它不是一个普通文件").arg(path));
    }
    // File systems without flock support are read unlocked.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        ::close(fd);
        return Fail(QStringLiteral("备份文件“%1”正被其他程序使用").arg(path));
    }
    // The descriptor is stored only after every check passed, so IsOpen stays false after any
    // failed Open.
    m_nFd = fd;
    // Taken once, at open; bytes added later are still read until read() returns 0, but are not
    // counted here.
    m_nSize = info.st_size;
    return true;
}

void BackupFileReader::Close()
{
    if (m_nFd >= 0)
        ::close(m_nFd);
    m_nFd = -1;
}

bool BackupFileReader::IsOpen() const
{
    return m_nFd >= 0;
}

qint64 BackupFileReader::Size() const
{
    return m_nSize;
}

bool BackupFileReader::ReadLine(QString& line)
{
    // Cleared first, so every false return leaves the line empty.
    line.clear();
    if (m_nFd < 0 || m_bFailed)
        return false;

    // Bytes of a line that runs over the end of the buffer.
    QByteArray pending;
    bool readAnything = false;
    for (;;) {
        // Refills only when the buffer is used up. FillBuffer returns false both at end of file
        // and on a read error, and m_bFailed tells the two apart.
        if (m_nBufferPos >= m_buffer.size()) {
            if (m_bAtEnd || !FillBuffer()) {
                if (m_bFailed)
                    return false;
                break;
            }
            // The mark can only sit at offset 0 of a pass's first chunk; TakeByteOrderMark clears
            // m_bAtStart, so this runs once per pass.
            if (m_bAtStart)
                TakeByteOrderMark();
            // A first chunk holding nothing but the three-byte mark leaves nothing to scan, so the
            // loop reads again.
            if (m_nBufferPos >= m_buffer.size())
                continue;
        }
        const char* begin = m_buffer.constData() + m_nBufferPos;
        const qsizetype available = m_buffer.size() - m_nBufferPos;
        const auto* lineFeed = static_cast<const char*>(std::memchr(begin, '\n', size_t(available)));
        if (!lineFeed) {
            // The limit is checked in bytes before decoding, with one extra byte for a possible
            // CR. With a limit of 100, up to 101 bytes pass here, and the character check further
            // down catches a real 101-character line.
            if (m_nMaxLineLength > 0 && pending.size() + available > m_nMaxLineLength + 1)
                return FailLineTooLong();
            pending.append(begin, available);
            m_nBufferPos = m_buffer.size();
            readAnything = true;
            continue;
        }

        const qsizetype length = lineFeed - begin;
        // One more byte for the CR of a CR LF line end.
        if (m_nMaxLineLength > 0 && pending.size() + length > m_nMaxLineLength + 1)
            return FailLineTooLong();
        // The position moves past the LF now, so the next call starts on the following line.
        m_nBufferPos += length + 1;
        const char* text = begin;
        qsizetype textLength = length;
        // Bytes are copied only when the line spans chunks; a line that lies wholly in the buffer
        // is decoded in place.
        if (!pending.isEmpty()) {
            pending.append(begin, length);
            text = pending.constData();
            textLength = pending.size();
        }
        // Only a CR right before the LF is dropped; a CR anywhere else stays in the text.
        if (textLength > 0 && text[textLength - 1] == '\r')
            --textLength;
        line = Decode(text, textLength);
        // The byte checks above allow one byte for a CR, so a line without CR of exactly limit + 1
        // characters gets past them and is caught here.
        if (m_nMaxLineLength > 0 && line.size() > m_nMaxLineLength)
            return FailLineTooLong();
        m_nCharactersRead += line.size();
        return true;
    }

    // End of file: whatever followed the last line end is a line of its own.
    if (!readAnything)
        return false;
    if (m_nMaxLineLength > 0 && pending.size() > m_nMaxLineLength)
        return FailLineTooLong();
    line = Decode(pending.constData(), pending.size());
    m_nCharactersRead += line.size();
    return true;
}

void BackupFileReader::TakeByteOrderMark()
{
    m_bAtStart = false;
    static const QByteArray kUtf8Mark("\xEF\xBB\xBF");
    // Checked only at position 0, so a mark is never taken from the middle of the file.
    if (m_nBufferPos == 0 && m_buffer.startsWith(kUtf8Mark)) {
        m_nBufferPos = kUtf8Mark.size();
        m_bUtf8 = true;
    }
}

QString BackupFileReader::Decode(const char* bytes, qsizetype length) const
{
    // Latin-1 maps each byte to the character of the same code, so the length in characters equals
    // the byte count.
    return m_bUtf8 ? QString::fromUtf8(bytes, length) : QString(QLatin1StringView(bytes, length));
}

qint64 BackupFileReader::CharactersRead() const
{
    return m_nCharactersRead;
}

void BackupFileReader::SetMaxLineLength(qsizetype characters)
{
    m_nMaxLineLength = characters;
}

bool BackupFileReader::Rewind()
{
    if (m_nFd < 0 || m_bFailed)
        return false;
    // lseek returns the new offset, so any result other than 0, including -1, is a failure.
    if (::lseek(m_nFd, 0, SEEK_SET) != 0) {
        m_bFailed = true;
        return Fail(QStringLiteral("读取备份文件“%1”失败：%2").arg(m_strPath, SystemErrorText(errno)));
    }
    // The encoding is reset so that the new pass's first fill looks for the mark again; the line
    // limit and m_nSize are kept.
    m_buffer.clear();
    m_nBufferPos = 0;
    m_bAtEnd = false;
    m_bAtStart = true;
    m_bUtf8 = false;
    m_nCharactersRead = 0;
    return true;
}

bool BackupFileReader::IsLineTooLong() const
{
    return m_bLineTooLong;
}

bool BackupFileReader::FailLineTooLong()
{
    // Also sets m_bFailed, so no later ReadLine or Rewind gets past an over-long line; only Open
    // clears it.
    m_bFailed = true;
    m_bLineTooLong = true;
    return Fail(QStringLiteral("行的长度超过 %1 个字符").arg(m_nMaxLineLength));
}

bool BackupFileReader::HasFailed() const
{
    return m_bFailed;
}

QString BackupFileReader::ErrorString() const
{
    return m_strError;
}

bool BackupFileReader::FillBuffer()
{
    // Grows the buffer to a full chunk before reading and trims it to the bytes actually read, so
    // m_buffer.size() is always the number of valid bytes.
    m_buffer.resize(kChunkSize);
    m_nBufferPos = 0;
    ssize_t n;
    do {
        n = ::read(m_nFd, m_buffer.data(), size_t(kChunkSize));
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        const int error = errno;
        m_buffer.clear();
        m_bFailed = true;
        return Fail(QStringLiteral("读取备份文件“%1”失败：%2").arg(m_strPath, SystemErrorText(error)));
    }
    m_buffer.resize(n);
    // m_bAtEnd keeps ReadLine from calling read() again after end of file, until Rewind clears it.
    if (n == 0)
        m_bAtEnd = true;
    return n > 0;
}

bool BackupFileReader::Fail(const QString& message)
{
    m_strError = message;
    return false;
}
