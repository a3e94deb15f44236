#include "einvoice/QrCodeReader.h"

#include <ZXing/ReadBarcode.h>

#include <algorithm>

#include <cmath>

QStringList QrCodeReader::Read(const QImage& image)
{
    if (image.isNull())
        return {};
    // ZXing reads luminance; one byte a pixel also keeps large pictures small.
    QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    const qint64 pixels = static_cast<qint64>(gray.width()) * gray.height();
    const bool huge = pixels > kPlainPixels;
    if (huge) {
        // The finder patterns of a picture this large are big enough to
        // survive the scaling, and ZXing's work grows with every pixel.
        const double factor = std::sqrt(static_cast<double>(kPlainPixels) / static_cast<double>(pixels));
        gray = gray.scaled(std::max(1, static_cast<int>(gray.width() * factor)),
                           std::max(1, static_cast<int>(gray.height() * factor)), Qt::IgnoreAspectRatio,
                           Qt::SmoothTransformation);
    }
    const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                                static_cast<int>(gray.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    // The try-harder passes look at every line, and the turned and
    // downscaled passes repeat the search: on a huge picture made of finder
    // patterns they cost minutes. A QR code is found at any turn without
    // them, and the picture has been scaled down already.
    hints.setTryHarder(!huge);
    hints.setTryRotate(!huge);
    hints.setTryDownscale(!huge);
    hints.setMaxNumberOfSymbols(kMaxSymbols);

    QStringList texts;
    for (const ZXing::Result& result : ZXing::ReadBarcodes(view, hints)) {
        if (!result.isValid())
            continue;
        const std::string text = result.text();
        texts.append(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    }
    return texts;
}
