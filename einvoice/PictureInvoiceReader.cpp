/*
 * Decodes a picture file and passes the image to QrCodeReader, whose texts become the payloads of
 * the returned result. StatedSize only reads the dimensions from the header.
 */
#include "einvoice/PictureInvoiceReader.h"

#include "einvoice/QrCodeReader.h"

#include <QBuffer>
#include <QImageReader>

namespace {

// Qt's own ceiling for one decoded picture, in MB: above the largest picture
// let through (64 megapixels of 4 bytes), below what would exhaust a desk.
constexpr int kAllocationLimitMb = 300;

} // namespace

EInvoiceReadResult PictureInvoiceReader::Read(const QByteArray& picture)
{
    // The limit is a static of QImageReader, so it holds for every reader in the process.
    QImageReader::setAllocationLimit(kAllocationLimitMb);
    QBuffer buffer;
    buffer.setData(picture);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    if (!reader.canRead())
        return EInvoiceReadResult::Unreadable(QStringLiteral("不是可识别的图片"));
    const QSize size = reader.size();
    // The product is taken in 64 bits because 50000 × 50000 overflows int. A header that states no
    // size skips the check, and then only the allocation limit bounds the decode.
    if (size.isValid() && static_cast<qint64>(size.width()) * size.height() > kMaxPixels)
        return EInvoiceReadResult::Unreadable(
            QStringLiteral("图片过大（%1 × %2 像素）").arg(size.width()).arg(size.height()));
    const QImage image = reader.read();
    if (image.isNull())
        return EInvoiceReadResult::Unreadable(QStringLiteral("图片已损坏或不完整"));

    EInvoiceReadResult result;
    result.AddPayloads(QrCodeReader::Read(image));
    return result;
}

QSize PictureInvoiceReader::StatedSize(const QByteArray& picture)
{
    QBuffer buffer;
    buffer.setData(picture);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer).size();
}
