#include "einvoice/OfdInvoiceReader.h"

#include "einvoice/GuardedXmlReader.h"
#include "einvoice/InvoiceDataFields.h"
#include "einvoice/PictureInvoiceReader.h"
#include "einvoice/XmlInvoiceReader.h"

#include <quazip.h>
#include <quazipfile.h>
#include <quazipfileinfo.h>

#include <QBuffer>

namespace {

bool IsQrPicture(const QString& name)
{
    const QString lower = name.toLower();
    if (!lower.contains(QLatin1String("/res/")))
        return false;
    for (const char* suffix : {".png", ".jpg", ".jpeg", ".bmp", ".gif", ".tif", ".tiff"}) {
        if (lower.endsWith(QLatin1String(suffix)))
            return true;
    }
    return false;
}

bool IsDocumentRoot(const QString& name)
{
    return name.compare(QLatin1String("OFD.xml"), Qt::CaseInsensitive) == 0;
}

bool IsOriginalInvoice(const QString& name)
{
    return name.toLower().endsWith(QLatin1String("/attachs/original_invoice.xml"));
}

// The CustomData entries of OFD.xml, by their Name.
EInvoiceReadResult ReadCustomData(const QByteArray& document)
{
    GuardedXmlReader reader(document);
    InvoiceDataFields fields;
    QString kind;
    QString name;
    while (reader.Next()) {
        if (reader.IsStartElement() && reader.Path().endsWith(QLatin1String("/CustomDatas/CustomData")))
            name = reader.Attribute(QStringLiteral("Name")).trimmed();
        if (!reader.IsCharacters() || !reader.Path().endsWith(QLatin1String("/CustomDatas/CustomData")))
            continue;
        const QString text = reader.Text();
        if (name == QStringLiteral("发票号码"))
            fields.number += text;
        else if (name == QStringLiteral("发票代码"))
            fields.code += text;
        else if (name == QStringLiteral("开票日期"))
            fields.date += text;
        else if (name == QStringLiteral("合计金额"))
            fields.amount += text;
        else if (name == QStringLiteral("合计税额"))
            fields.tax += text;
        else if (name == QStringLiteral("价税合计"))
            fields.total += text;
        else if (name == QStringLiteral("校验码"))
            fields.checkCode += text;
        else if (name == QStringLiteral("发票类型") || name == QStringLiteral("发票种类"))
            kind += text;
    }
    if (!reader.Error().isEmpty())
        return EInvoiceReadResult::Unreadable(QStringLiteral("OFD.xml：%1").arg(reader.Error()));
    // A fully digital e-invoice without a stated kind is the common 普通发票.
    if (fields.code.trimmed().isEmpty())
        fields.type = kind.contains(QStringLiteral("专用")) ? QStringLiteral("32") : QStringLiteral("31");
    EInvoiceReadResult result;
    InvoiceRecord invoice;
    if (fields.ToRecord(invoice))
        result.Add(invoice);
    return result;
}

} // namespace

EInvoiceReadResult OfdInvoiceReader::Read(const QByteArray& ofd)
{
    if (!ofd.startsWith("PK"))
        return EInvoiceReadResult::Unreadable(QStringLiteral("不是 OFD 文件"));
    QBuffer buffer;
    buffer.setData(ofd);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdUnzip))
        return EInvoiceReadResult::Unreadable(QStringLiteral("OFD 文件已损坏"));
    if (zip.getEntriesCount() > kMaxEntries)
        return EInvoiceReadResult::Unreadable(
            QStringLiteral("OFD 文件的条目过多（%1 个）").arg(zip.getEntriesCount()));

    QList<QByteArray> pictures;
    QByteArray documentRoot;
    QByteArray originalInvoice;
    qint64 totalBytes = 0;
    QString bombReason;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        const QString name = zip.getCurrentFileName();
        QByteArray* target = nullptr;
        if (IsQrPicture(name)) {
            pictures.append(QByteArray());
            target = &pictures.last();
        } else if (IsDocumentRoot(name)) {
            target = &documentRoot;
        } else if (IsOriginalInvoice(name)) {
            target = &originalInvoice;
        } else {
            continue;
        }
        QuaZipFile entry(&zip);
        if (!entry.open(QIODevice::ReadOnly))
            return EInvoiceReadResult::Unreadable(QStringLiteral("OFD 文件已损坏（%1）").arg(name));
        // The stated sizes may lie: what the entry unpacks to is counted as
        // it is read, and reading stops one byte past the limit.
        const qint64 allowed = std::min(kMaxEntryBytes, kMaxTotalBytes - totalBytes);
        *target = entry.read(allowed + 1);
        const bool broken = entry.getZipError() != UNZ_OK;
        entry.close();
        if (target->size() > allowed) {
            bombReason = QStringLiteral("OFD 文件解压后过大（%1 超过 %2 MB）").arg(name).arg(allowed / (1024 * 1024));
            break;
        }
        if (broken)
            return EInvoiceReadResult::Unreadable(QStringLiteral("OFD 文件已损坏（%1）").arg(name));
        totalBytes += target->size();
    }
    if (!bombReason.isEmpty())
        return EInvoiceReadResult::Unreadable(bombReason);
    if (zip.getZipError() != UNZ_OK)
        return EInvoiceReadResult::Unreadable(QStringLiteral("OFD 文件已损坏"));
    if (documentRoot.isEmpty())
        return EInvoiceReadResult::Unreadable(QStringLiteral("不是 OFD 文件（缺少 OFD.xml）"));

    EInvoiceReadResult result;
    for (const QByteArray& picture : pictures) {
        const EInvoiceReadResult found = PictureInvoiceReader::Read(picture);
        for (const InvoiceRecord& invoice : found.Invoices())
            result.Add(invoice);
    }
    if (result.GetOutcome() == EInvoiceReadResult::Outcome::Found)
        return result;
    const EInvoiceReadResult stated = ReadCustomData(documentRoot);
    if (stated.GetOutcome() == EInvoiceReadResult::Outcome::Found || originalInvoice.isEmpty())
        return stated;
    return XmlInvoiceReader::Read(originalInvoice);
}
