/*
 * Opens an OFD's zip from memory with libzip and reads only the entries that matter: pictures
 * under a res folder, OFD.xml at the root, and XML files under an attachs folder. Each entry is
 * read within a per-entry limit and a running total, and a kept-only XML is also held to the
 * attachment limit. The private Read then tries the QR pictures within a pixel budget, then the
 * CustomData of OFD.xml, then original_invoice.xml. The attached XML files are added to whatever
 * result comes back, an unreadable one included.
 */
#include "einvoice/OfdInvoiceReader.h"

#include "einvoice/GuardedXmlReader.h"
#include "einvoice/InvoiceDataFields.h"
#include "einvoice/PictureInvoiceReader.h"
#include "einvoice/XmlInvoiceReader.h"

#include <zip.h>

#include <algorithm>
#include <memory>

namespace {

// The name is lowercased first, so "Doc_0/Res/qr.PNG" matches, while "Doc_0/qr.png" lacks the res
// folder and does not.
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

// Only the root entry matches, in any case; "Doc_0/OFD.xml" does not.
bool IsDocumentRoot(const QString& name)
{
    return name.compare(QLatin1String("OFD.xml"), Qt::CaseInsensitive) == 0;
}

// Matches "Doc_0/Attachs/original_invoice.xml" in any case and at any depth.
bool IsOriginalInvoice(const QString& name)
{
    return name.toLower().endsWith(QLatin1String("/attachs/original_invoice.xml"));
}

// An XML file the OFD attaches (Doc_0/Attachs/...): kept beside the OFD.
bool IsAttachedXml(const QString& name)
{
    const QString lower = name.toLower();
    return lower.contains(QLatin1String("/attachs/")) && lower.endsWith(QLatin1String(".xml"));
}

// The CustomData entries of OFD.xml, by their Name.
EInvoiceReadResult ReadCustomData(const QByteArray& document)
{
    // The Name seen at each CustomData start element chooses the field that the following text
    // goes to. Text is appended because it may arrive in several pieces, text outside a CustomData
    // is skipped, and unknown names are ignored.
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
    // A parse error fails the whole read, even when some fields were already filled.
    if (!reader.Error().isEmpty())
        return EInvoiceReadResult::Unreadable(QStringLiteral("OFD.xml：%1").arg(reader.Error()));
    // A fully digital e-invoice without a stated kind is the common 普通发票.
    if (fields.code.trimmed().isEmpty())
        fields.type = kind.contains(QStringLiteral("专用")) ? QStringLiteral("32") : QStringLiteral("31");
    EInvoiceReadResult result;
    InvoiceRecord invoice;
    // When ToRecord fails, the result is returned without any invoice added.
    if (fields.ToRecord(invoice))
        result.Add(invoice);
    return result;
}

} // namespace

namespace {

// An archive read straight from memory with libzip (whose names do not
// clash with the minizip that the Excel writer links).
struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

struct EntryCloser {
    void operator()(zip_file_t* entry) const { zip_fclose(entry); }
};
using Entry = std::unique_ptr<zip_file_t, EntryCloser>;

Archive OpenArchive(const QByteArray& bytes)
{
    zip_error_t error;
    zip_error_init(&error);
    // With freep 0 libzip reads the bytes in place and does not free them, so `bytes` must outlive
    // the archive; in Read, `ofd` outlives `zip`.
    zip_source_t* source = zip_source_buffer_create(bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0, &error);
    if (source == nullptr) {
        zip_error_fini(&error);
        return nullptr;
    }
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    // When opening fails the source is still the caller's and is freed here; after a successful
    // open it belongs to the archive.
    if (archive == nullptr)
        zip_source_free(source);
    zip_error_fini(&error);
    return Archive(archive);
}

// Reads at most `limit` bytes of the entry; false when it cannot be read.
bool ReadEntry(zip_t* archive, zip_uint64_t index, qint64 limit, QByteArray& data)
{
    // Reads in 64 KiB chunks until `limit` bytes or the end of the entry. Callers pass one byte
    // more than they allow, so a size above what they allow shows that the entry is too large.
    const Entry entry(zip_fopen_index(archive, index, 0));
    if (!entry)
        return false;
    data.clear();
    char chunk[64 * 1024];
    while (data.size() < limit) {
        const zip_int64_t wanted = std::min<qint64>(sizeof chunk, limit - data.size());
        const zip_int64_t got = zip_fread(entry.get(), chunk, static_cast<zip_uint64_t>(wanted));
        if (got < 0)
            return false;
        if (got == 0)
            break;
        data.append(chunk, static_cast<qsizetype>(got));
    }
    return true;
}

} // namespace

EInvoiceReadResult OfdInvoiceReader::Read(const QByteArray& ofd)
{
    if (!ofd.startsWith("PK"))
        return EInvoiceReadResult::Unreadable(QStringLiteral("不是 OFD 文件"));
    const Archive zip = OpenArchive(ofd);
    if (!zip)
        return EInvoiceReadResult::Unreadable(QStringLiteral("OFD 文件已损坏"));
    const zip_int64_t entries = zip_get_num_entries(zip.get(), 0);
    if (entries < 0)
        return EInvoiceReadResult::Unreadable(QStringLiteral("OFD 文件已损坏"));
    // The entry count is checked before any entry is touched.
    if (entries > kMaxEntries)
        return EInvoiceReadResult::Unreadable(QStringLiteral("OFD 文件的条目过多（%1 个）").arg(entries));

    QList<QByteArray> pictures;
    QByteArray documentRoot;
    QByteArray originalInvoice;
    QList<EInvoiceReadResult::Attachment> attached;
    qint64 totalBytes = 0;
    QString bombReason;
    for (zip_int64_t index = 0; index < entries; ++index) {
        const char* rawName = zip_get_name(zip.get(), static_cast<zip_uint64_t>(index), ZIP_FL_ENC_GUESS);
        if (rawName == nullptr)
            return EInvoiceReadResult::Unreadable(QStringLiteral("OFD 文件已损坏"));
        const QString name = QString::fromUtf8(rawName);
        QByteArray* target = nullptr;
        // Another XML the OFD attaches is only kept, never read: one larger
        // than an invoice's XML is left out rather than failing the file.
        bool keptOnly = false;
        // Each kept entry gets a buffer of its own; the pointer into the list is used only within
        // this pass, before the next append.
        if (IsQrPicture(name)) {
            pictures.append(QByteArray());
            target = &pictures.last();
        } else if (IsDocumentRoot(name)) {
            target = &documentRoot;
        } else if (IsAttachedXml(name)) {
            attached.append({name, QByteArray()});
            target = &attached.last().content;
            keptOnly = !IsOriginalInvoice(name);
        } else {
            continue;
        }
        // The stated sizes may lie: what the entry unpacks to is counted as
        // it is read, and reading stops one byte past the limit.
        qint64 allowed = std::min(kMaxEntryBytes, kMaxTotalBytes - totalBytes);
        if (keptOnly)
            allowed = std::min<qint64>(allowed, EInvoiceReadResult::kMaxAttachmentBytes);
        // A kept-only XML that cannot be read is dropped; any other entry that cannot be read
        // fails the file.
        if (!ReadEntry(zip.get(), static_cast<zip_uint64_t>(index), allowed + 1, *target)) {
            if (keptOnly) {
                attached.removeLast();
                continue;
            }
            return EInvoiceReadResult::Unreadable(QStringLiteral("OFD 文件已损坏（%1）").arg(name));
        }
        if (keptOnly && target->size() > allowed) {
            attached.removeLast();
            continue;
        }
        // A picture, OFD.xml or original_invoice.xml over its limit stops the loop, and the file
        // is refused as a zip bomb.
        if (target->size() > allowed) {
            bombReason = QStringLiteral("OFD 文件解压后过大（%1 超过 %2 MB）").arg(name).arg(allowed / (1024 * 1024));
            break;
        }
        totalBytes += target->size();
    }
    if (!bombReason.isEmpty())
        return EInvoiceReadResult::Unreadable(bombReason);
    if (documentRoot.isEmpty())
        return EInvoiceReadResult::Unreadable(QStringLiteral("不是 OFD 文件（缺少 OFD.xml）"));
    // When several entries match, the last one becomes the original invoice.
    for (const EInvoiceReadResult::Attachment& attachment : attached) {
        if (IsOriginalInvoice(attachment.name))
            originalInvoice = attachment.content;
    }

    EInvoiceReadResult result = Read(documentRoot, originalInvoice, pictures);
    for (const EInvoiceReadResult::Attachment& attachment : attached)
        result.AddAttachment(attachment);
    return result;
}

EInvoiceReadResult OfdInvoiceReader::Read(const QByteArray& documentRoot, const QByteArray& originalInvoice,
                                          const QList<QByteArray>& pictures)
{
    EInvoiceReadResult result;
    // Pictures are looked at within a budget of pixels: a small file can
    // hold thousands of huge blank ones, each costing a decoding.
    qint64 pixelsLeft = kMaxPicturePixels;
    bool picturesLeftOut = false;
    for (const QByteArray& picture : pictures) {
        const QSize size = PictureInvoiceReader::StatedSize(picture);
        const qint64 pixels = size.isValid() ? static_cast<qint64>(size.width()) * size.height() : 0;
        // Every picture after the first one that does not fit is skipped, smaller ones included.
        if (pixels > pixelsLeft) {
            picturesLeftOut = true;
            break;
        }
        pixelsLeft -= pixels;
        const EInvoiceReadResult found = PictureInvoiceReader::Read(picture);
        for (const InvoiceRecord& invoice : found.Invoices())
            result.Add(invoice);
    }
    // Invoices found in the pictures are returned as they are; the stated values are then never
    // read.
    if (result.GetOutcome() == EInvoiceReadResult::Outcome::Found)
        return result;
    EInvoiceReadResult stated = ReadCustomData(documentRoot);
    // original_invoice.xml is read only when OFD.xml's CustomData gave no invoice.
    if (stated.GetOutcome() != EInvoiceReadResult::Outcome::Found && !originalInvoice.isEmpty())
        stated = XmlInvoiceReader::Read(originalInvoice);
    // Skipped pictures make the file unreadable only when no stated values were found either; the
    // message gives the budget as 32 million pixels.
    if (stated.GetOutcome() != EInvoiceReadResult::Outcome::Found && picturesLeftOut)
        return EInvoiceReadResult::Unreadable(
            QStringLiteral("OFD 文件中的图片过多或过大（合计超过 %1 百万像素）").arg(kMaxPicturePixels / 1000000));
    return stated;
}
