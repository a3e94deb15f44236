#include "einvoice/InvoiceFileReader.h"

#include "einvoice/OfdInvoiceReader.h"
#include "einvoice/PdfInvoiceReader.h"
#include "einvoice/PictureInvoiceReader.h"
#include "einvoice/XmlInvoiceReader.h"

#include <QFile>
#include <QFileInfo>

namespace {

const QStringList& PictureSuffixes()
{
    static const QStringList suffixes{QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                      QStringLiteral("bmp"), QStringLiteral("tif"), QStringLiteral("tiff")};
    return suffixes;
}

QString SuffixOf(const QString& fileName)
{
    return QFileInfo(fileName).suffix().toLower();
}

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
    const QFileInfo info(path);
    if (!info.exists())
        return EInvoiceReadResult::Unreadable(QStringLiteral("文件不存在或已被移走"));
    if (info.isDir())
        return EInvoiceReadResult::Unreadable(QStringLiteral("这是文件夹"));
    if (!IsInvoiceFileName(path))
        return EInvoiceReadResult::Unreadable(QStringLiteral("不支持的文件类型（可读取 PDF、OFD、XML 和图片）"));
    if (info.size() > kMaxFileBytes)
        return EInvoiceReadResult::Unreadable(
            QStringLiteral("文件过大（%1 MB，最大 %2 MB）").arg(info.size() / (1024 * 1024)).arg(kMaxFileBytes / (1024 * 1024)));

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return EInvoiceReadResult::Unreadable(file.exists() ? QStringLiteral("无法打开文件（没有读取权限或被占用）")
                                                            : QStringLiteral("文件不存在或已被移走"));
    }
    // Read one byte past the limit: the file may have grown since it was listed.
    const QByteArray content = file.read(kMaxFileBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return EInvoiceReadResult::Unreadable(QStringLiteral("读取文件时出错"));
    if (content.size() > kMaxFileBytes)
        return EInvoiceReadResult::Unreadable(QStringLiteral("文件过大（最大 %1 MB）").arg(kMaxFileBytes / (1024 * 1024)));
    if (content.isEmpty())
        return EInvoiceReadResult::Unreadable(QStringLiteral("文件是空的"));

    const QString suffix = SuffixOf(path);
    if (suffix == QLatin1String("pdf"))
        return PdfInvoiceReader::Read(content);
    if (suffix == QLatin1String("ofd"))
        return OfdInvoiceReader::Read(content);
    if (suffix == QLatin1String("xml"))
        return XmlInvoiceReader::Read(content);
    return PictureInvoiceReader::Read(content);
}
