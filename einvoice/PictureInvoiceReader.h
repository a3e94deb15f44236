#pragma once

#include "einvoice/EInvoiceReadResult.h"

#include <QByteArray>
#include <QSize>

// Reads the invoice of a picture (PNG, JPEG, BMP, TIFF): a scan, a phone
// photo, or the QR image inside an OFD. The picture's stated size is checked
// before it is decoded, so a small file that claims a huge picture costs
// nothing.
class PictureInvoiceReader {
public:
    // A phone photo has some 12 to 50 megapixels.
    static constexpr qint64 kMaxPixels = 64LL * 1000 * 1000;

    static EInvoiceReadResult Read(const QByteArray& picture);
    // The size the picture states, read from its header; invalid when the
    // header says none.
    static QSize StatedSize(const QByteArray& picture);
};
