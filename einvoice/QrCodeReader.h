#pragma once

#include <QImage>
#include <QStringList>

// Finds the QR codes in a picture with ZXing, also when the picture is
// turned by 90, 180 or 270 degrees, skewed, or photographed at an angle.
// Returns the texts of the codes found, none when there is none.
class QrCodeReader {
public:
    static QStringList Read(const QImage& image);
};
