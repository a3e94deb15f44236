/*
 * Read loads a file once through ReadRegularFile, picks the reader for PDF, OFD, XML or a picture
 * by the lower-case suffix, and stamps the result with the SHA-256 of exactly the bytes decoded,
 * which the batch later compares with a fresh read. ReadRegularFile opens the path without
 * blocking, inspects the opened descriptor with fstat before reading, and reads into a buffer kept
 * one byte past kMaxFileBytes so a file that grew past the limit is caught. Every refusal is
 * returned as a message for the clerk rather than an error code.
 */
#include "einvoice/InvoiceFileReader.h"

#include "einvoice/OfdInvoiceReader.h"
#include "einvoice/PdfInvoiceReader.h"
#include "einvoice/PictureInvoiceReader.h"
#include "einvoice/XmlInvoiceReader.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QStringList& PictureSuffixes()
{
    // One list serves both IsInvoiceFileName and NameFilters, so the two cannot disagree on
    // pictures.
    static const QStringList suffixes{QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                      QStringLiteral("bmp"), QStringLiteral("tif"), QStringLiteral("tiff")};
    return suffixes;
}

QString SuffixOf(const QString& fileName)
{
    // suffix() is the text after the last dot: "scan.tar.PDF" gives "pdf", a name without a dot
    // gives an empty suffix that no check accepts.
    return QFileInfo(fileName).suffix().toLower();
}

// Closes the file when the reading ends, whichever way.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    // Every return after the descriptor is wrapped closes it, including the early refusals.
    ~FileDescriptor() { ::close(m_fd); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

private:
    int m_fd;
};

} // namespace

bool InvoiceFileReader::IsInvoiceFileName(const QString& fileName)
{
    const QString suffix = SuffixOf(fileName);
    return suffix == QLatin1String("pdf") || suffix == QLatin1String("ofd") || suffix == QLatin1String("xml")
           || PictureSuffixes().contains(suffix);
}

QStringList InvoiceFileReader::NameFilters()
{
    QStringList filters{QStringLiteral("*.pdf"), QStringLiteral("*.ofd"), QStringLiteral("*.xml")};
    for (const QString& suffix : PictureSuffixes())
        filters << QStringLiteral("*.") + suffix;
    return filters;
}

EInvoiceReadResult InvoiceFileReader::Read(const QString& path)
{
    QByteArray content;
    const QString problem = ReadRegularFile(path, content);
    if (!problem.isEmpty())
        return EInvoiceReadResult::Unreadable(problem);

    const QString suffix = SuffixOf(path);
    EInvoiceReadResult result;
    // Any suffix not named here is a picture suffix, since ReadRegularFile has already refused
    // every name IsInvoiceFileName rejects.
    if (suffix == QLatin1String("pdf"))
        result = PdfInvoiceReader::Read(content);
    else if (suffix == QLatin1String("ofd"))
        result = OfdInvoiceReader::Read(content);
    else if (suffix == QLatin1String("xml"))
        result = XmlInvoiceReader::Read(content);
    else
        result = PictureInvoiceReader::Read(content);
    // Hashed here, after decoding, from the same buffer the reader saw.
    result.SetContentSha256(Sha256Of(content));
    return result;
}

QString InvoiceFileReader::Sha256Of(const QByteArray& content)
{
    return QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());
}

QString InvoiceFileReader::ReadRegularFile(const QString& path, QByteArray& content)
{
    // Opened without waiting, and looked at before anything is read: a named
    // pipe (or a link to one) would otherwise wait for a writer for ever, and
    // a device never ends.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // ENOENT and ENOTDIR mean the path leads nowhere (moved or deleted); every other failure
        // is reported as no permission or in use.
        return errno == ENOENT || errno == ENOTDIR ? QStringLiteral("文件不存在或已被移走")
                                                   : QStringLiteral("无法打开文件（没有读取权限或被占用）");
    }
    const FileDescriptor file(fd);
    struct stat status{};
    // fstat on the open descriptor rather than the path, so the checks below concern the very file
    // that will be read even if the name is replaced meanwhile.
    if (::fstat(fd, &status) != 0)
        return QStringLiteral("读取文件时出错");
    // Checked before the suffix, so a folder gets the folder message whatever its name.
    if (S_ISDIR(status.st_mode))
        return QStringLiteral("这是文件夹");
    if (!IsInvoiceFileName(path))
        return QStringLiteral("不支持的文件类型（可读取 PDF、OFD、XML 和图片）");
    if (!S_ISREG(status.st_mode))
        return QStringLiteral("不是普通文件（管道、设备等不予读取）");
    // Whole megabytes by integer division: a 40.7 MB file reads "40 MB, most 32 MB".
    if (status.st_size > kMaxFileBytes) {
        return QStringLiteral("文件过大（%1 MB，最大 %2 MB）")
            .arg(status.st_size / (1024 * 1024))
            .arg(kMaxFileBytes / (1024 * 1024));
    }

    // Read one byte past the limit: the file may have grown since it was looked at.
    content.resize(static_cast<qsizetype>(std::min<qint64>(status.st_size, kMaxFileBytes) + 1));
    qsizetype got = 0;
    while (got < content.size()) {
        const ssize_t n = ::read(fd, content.data() + got, static_cast<size_t>(content.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return QStringLiteral("读取文件时出错");
        // Zero bytes is the end of the file; a short read before that just loops for more.
        if (n == 0)
            break;
        got += n;
        // A file that grew: room for the rest, up to one byte past the limit.
        if (got == content.size() && got <= kMaxFileBytes)
            content.resize(static_cast<qsizetype>(std::min<qint64>(got * 2, kMaxFileBytes + 1)));
    }
    content.truncate(got);
    // More than the limit can only come from a file that grew after fstat.
    if (content.size() > kMaxFileBytes)
        return QStringLiteral("文件过大（最大 %1 MB）").arg(kMaxFileBytes / (1024 * 1024));
    if (content.isEmpty())
        return QStringLiteral("文件是空的");
    return {};
}
