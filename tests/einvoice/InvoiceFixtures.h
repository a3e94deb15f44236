#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

// E-invoice files made by the tests themselves: PDFs drawn with
// QPdfWriter/QPainter, QR codes from ZXing's writer, OFD zips written with
// libzip, EInvoice XML documents.
namespace InvoiceFixtures {

// A fully digital 普通发票 (type 31): number, tax-inclusive total, date.
inline const QString kDigitalNumber = QStringLiteral("24112000000012345678");
QString DigitalPayload(const QString& number = kDigitalNumber, const QString& type = QStringLiteral("31"));
// An older e-invoice with a code; its QR carries the amount without tax.
QString CodedPayload();

// The QR of `text` as a picture, `moduleSize` pixels a module, with a quiet zone.
QImage QrImage(const QString& text, int moduleSize);
// An invoice laid out as printed (title, QR top left, table, amounts),
// rendered at `dpi`; without a payload it has no QR.
QImage InvoicePicture(const QString& payload, int dpi);

// A PDF with one page per payload, laid out like an invoice, the QR drawn
// as vector rectangles; an empty payload draws a page without a QR.
QByteArray VectorPdf(const QStringList& payloads);
// An image-only PDF: the invoice scanned, turned by 90 degrees, a little
// skewed, with noise.
QByteArray ScannedPdf(const QString& payload);
// A phone photo of the invoice: seen at an angle, blurred, as JPEG.
QByteArray PhotoJpeg(const QString& payload);
// A PDF with `pages` empty pages of the given size in millimetres.
QByteArray BlankPdf(int pages, double widthMm, double heightMm);
// A PDF whose standard security handler wants a password we do not know.
QByteArray EncryptedPdf();

struct ZipEntry {
    QString name;
    QByteArray data;
};
QByteArray Zip(const QList<ZipEntry>& entries);
// OFD.xml with the CustomData entries given as name/value pairs.
QByteArray OfdXml(const QList<std::pair<QString, QString>>& customData);
// The tax platform's OFD: OFD.xml and the QR as Doc_0/Res/qr.png.
QByteArray OfdWithQr(const QString& payload);
// An OFD without a QR picture, the invoice in OFD.xml's CustomDatas.
QByteArray OfdWithData(const QString& number, const QString& date, const QString& amount, const QString& tax);

// The 数电 EInvoice XML; labelCode 01 for 普通, 02 for 专用.
QByteArray EInvoiceXml(const QString& number, const QString& issueTime, const QString& total,
                       const QString& labelCode);

bool WriteFile(const QString& path, const QByteArray& data);

} // namespace InvoiceFixtures
