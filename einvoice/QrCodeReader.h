#pragma once

#include <QImage>
#include <QStringList>

// Finds the QR codes in a picture with ZXing, also when the picture is
// turned by 90, 180 or 270 degrees, skewed, or photographed at an angle.
// Returns the texts of the codes found, none when there is none. A huge
// picture is looked at scaled down to kPlainPixels, without the slow
// try-harder passes; at most kMaxSymbols codes are looked for.
class QrCodeReader {
public:
    // A page rendered at 200 dpi, or a scan at 150 dpi, has fewer.
    static constexpr qint64 kPlainPixels = 4LL * 1000 * 1000;
    // More codes than any page of invoices holds.
    static constexpr int kMaxSymbols = 16;

    static QStringList Read(const QImage& image);
};
