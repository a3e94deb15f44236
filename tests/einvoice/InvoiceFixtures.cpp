/*
 * Builds test input files for e-invoice reading: QR payload strings, QR images, rendered invoice
 * pictures, PDFs (vector, scanned, blank, password-protected), a phone-style JPEG, OFD zip
 * archives and EInvoice XML. One drawing routine, DrawInvoice, lays out the invoice in
 * millimetres. InvoicePicture hands it a raster painter scaled by dpi/25.4, and VectorPdf a PDF
 * painter scaled by resolution/25.4, so both share the same layout. ScannedPdf and PhotoJpeg start
 * from InvoicePicture and then degrade the image. The OFD builders assemble entries through OfdXml
 * and Zip, and WriteFile saves any of the byte arrays to disk.
 */
#include "tests/einvoice/InvoiceFixtures.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#include <zip.h>

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QTransform>

namespace InvoiceFixtures {

namespace {

// Page size in millimetres. VectorPdf uses it as the PDF page size, and InvoicePicture multiplies
// it by pixels per millimetre: 240 mm at 200 dpi gives qRound(240 × 7.874) = 1890 pixels.
constexpr double kInvoiceWidthMm = 240.0;
constexpr double kInvoiceHeightMm = 140.0;
// Printed side of the QR. The module size is this divided by the matrix width, so a longer payload
// gives smaller modules, not a larger code.
constexpr double kQrSideMm = 22.0;

// The drawing loops treat each matrix cell as one module. A requested size of 0 by 0 with margin 0
// keeps the matrix at the code's own size, with no quiet zone.
ZXing::BitMatrix QrMatrix(const QString& text)
{
    ZXing::MultiFormatWriter writer(ZXing::BarcodeFormat::QRCode);
    // QrImage adds its own four-module quiet zone, and DrawInvoice places the code at fixed
    // millimetre offsets, so the writer adds none.
    writer.setMargin(0);
    return writer.encode(text.toStdString(), 0, 0);
}

// Draws the invoice on a painter whose unit is one millimetre.
void DrawInvoice(QPainter& painter, const QString& payload)
{
    painter.fillRect(QRectF(0, 0, kInvoiceWidthMm, kInvoiceHeightMm), Qt::white);
    // An empty payload leaves the QR area blank, which VectorPdf's header comment promises for
    // empty payloads.
    if (!payload.isEmpty()) {
        const ZXing::BitMatrix matrix = QrMatrix(payload);
        // For example, a 21-module matrix gives 22 / 21 ≈ 1.05 mm per module, drawn from 10 mm
        // left and 8 mm down.
        const double module = kQrSideMm / matrix.width();
        for (int y = 0; y < matrix.height(); ++y) {
            for (int x = 0; x < matrix.width(); ++x) {
                if (matrix.get(x, y))
                    painter.fillRect(QRectF(10 + x * module, 8 + y * module, module, module), Qt::black);
            }
        }
    }
    // Sizes in millimetres, whatever the device's resolution.
    QFont title(QStringLiteral("WenQuanYi Micro Hei"));
    // Pixel sizes are in painter units, here millimetres, so the title is 6 mm high and the body
    // text below is 3 mm high.
    title.setPixelSize(6);
    painter.setFont(title);
    painter.setPen(QColor(160, 60, 40));
    painter.drawText(QRectF(60, 10, 120, 12), Qt::AlignCenter, QStringLiteral("电子发票（普通发票）"));
    QFont body = title;
    body.setPixelSize(3);
    painter.setFont(body);
    // The printed number is always kDigitalNumber, whatever number the payload's QR carries.
    painter.drawText(QRectF(170, 10, 60, 6), QStringLiteral("发票号码：%1").arg(kDigitalNumber));
    painter.drawText(QRectF(170, 17, 60, 6), QStringLiteral("开票日期：2024年12月05日"));
    // A 0.3 mm pen draws the table frame from 8 to 232 mm across and 35 to 125 mm down.
    painter.setPen(QPen(QColor(160, 60, 40), 0.3));
    painter.drawRect(QRectF(8, 35, 224, 90));
    // Three rules split the frame into buyer, item, amount-in-words and bottom rows.
    for (double y : {55.0, 100.0, 112.0})
        painter.drawLine(QPointF(8, y), QPointF(232, y));
    painter.drawText(QRectF(12, 40, 100, 10), QStringLiteral("购买方信息  名称：某某大学"));
    painter.drawText(QRectF(12, 60, 200, 10), QStringLiteral("*信息技术服务*软件维护费    1    1000.00    13%    130.00"));
    painter.drawText(QRectF(12, 114, 200, 10), QStringLiteral("价税合计（大写）壹仟壹佰叁拾圆整    （小写）¥1130.00"));
}

} // namespace

// Comma-separated fields: `type` goes into the second field and `number` into the fourth. The
// total 1130.00 matches the amount drawn by DrawInvoice.
QString DigitalPayload(const QString& number, const QString& type)
{
    return QStringLiteral("01,%1,,%2,1130.00,20241205,,B1C2").arg(type, number);
}

// A fixed payload that does not depend on kDigitalNumber or DigitalPayload's arguments.
QString CodedPayload()
{
    return QStringLiteral("01,10,044031900111,12345678,100.00,20231010,12345678901234567890,ABCD");
}

QImage QrImage(const QString& text, int moduleSize)
{
    const ZXing::BitMatrix matrix = QrMatrix(text);
    // Quiet zone of four modules on every side: a 21-module code at moduleSize 4 gives (21 + 8) ×
    // 4 = 116 pixels square.
    const int quiet = 4;
    QImage image((matrix.width() + 2 * quiet) * moduleSize, (matrix.height() + 2 * quiet) * moduleSize,
                 QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int y = 0; y < matrix.height(); ++y) {
        for (int x = 0; x < matrix.width(); ++x) {
            if (matrix.get(x, y))
                painter.fillRect((x + quiet) * moduleSize, (y + quiet) * moduleSize, moduleSize, moduleSize, Qt::black);
        }
    }
    return image;
}

QImage InvoicePicture(const QString& payload, int dpi)
{
    // At 150 dpi this is about 5.906 px/mm, so the picture is qRound(1417.3) × qRound(826.8) =
    // 1417 × 827 pixels.
    const double pixelsPerMm = dpi / 25.4;
    QImage image(qRound(kInvoiceWidthMm * pixelsPerMm), qRound(kInvoiceHeightMm * pixelsPerMm), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // DrawInvoice works in millimetres, so the scale has to be set before it draws.
    painter.scale(pixelsPerMm, pixelsPerMm);
    DrawInvoice(painter, payload);
    return image;
}

namespace {

// A painter on `writer` whose unit is one millimetre.
void ScaleToMillimetres(QPainter& painter, const QPdfWriter& writer)
{
    // At 1200 dpi one millimetre is about 47.24 device units. The value is read from the writer,
    // so setResolution must come before this call.
    painter.scale(writer.resolution() / 25.4, writer.resolution() / 25.4);
}

} // namespace

// One painter serves every page. newPage is called before each page except the first, so n
// payloads give n pages in order.
QByteArray VectorPdf(const QStringList& payloads)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QSizeF(kInvoiceWidthMm, kInvoiceHeightMm), QPageSize::Millimeter));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    // ScaleToMillimetres reads this value, so it is set before the painter is created and scaled.
    writer.setResolution(1200);
    QPainter painter(&writer);
    ScaleToMillimetres(painter, writer);
    for (qsizetype i = 0; i < payloads.size(); ++i) {
        if (i > 0)
            writer.newPage();
        DrawInvoice(painter, payloads[i]);
    }
    // Ending the painter finishes the PDF into the buffer, which has to happen before
    // buffer.data() is read.
    painter.end();
    return buffer.data();
}

QByteArray ScannedPdf(const QString& payload)
{
    // 200 dpi is used again below for the page size and the writer's resolution, so one image
    // pixel maps to one device unit.
    QImage scan = InvoicePicture(payload, 200);
    // Turned by 90 degrees and skewed by a degree, as a sheet fed askew.
    scan = scan.transformed(QTransform().rotate(91), Qt::SmoothTransformation);
    // Drawing the rotated image onto a white RGB32 page fills the corners that the rotation leaves
    // uncovered with white.
    QImage page(scan.size(), QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter(&page).drawImage(0, 0, scan);
    // A fixed seed makes the noise identical on every run.
    QRandomGenerator random(18);
    // One noise pixel per fifty: a 1000 × 1000 page gets 20000 random grey pixels, some possibly
    // on the same spot.
    for (int i = 0; i < page.width() * page.height() / 50; ++i) {
        const int grey = random.bounded(256);
        page.setPixel(random.bounded(page.width()), random.bounded(page.height()), qRgb(grey, grey, grey));
    }

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // Page size from the pixel size at 200 dpi: 1890 pixels is 1890 × 25.4 / 200 = 240.03 mm.
    writer.setPageSize(QPageSize(QSizeF(page.width() * 25.4 / 200, page.height() * 25.4 / 200), QPageSize::Millimeter));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(200);
    QPainter painter(&writer);
    painter.drawImage(QRect(0, 0, page.width(), page.height()), page);
    painter.end();
    return buffer.data();
}

QByteArray PhotoJpeg(const QString& payload)
{
    const QImage sheet = InvoicePicture(payload, 150);
    // The sheet seen from above and to the left: its far edge shorter.
    const QPolygonF from{QPointF(0, 0), QPointF(sheet.width(), 0), QPointF(sheet.width(), sheet.height()),
                         QPointF(0, sheet.height())};
    // Each corner is moved by a different offset, so the quadrilateral has no parallel sides. The
    // bottom-left point lies 10 pixels below the sheet's height, which still fits inside the
    // larger photo.
    const QPolygonF to{QPointF(60, 40), QPointF(sheet.width() - 20, 90), QPointF(sheet.width() - 70, sheet.height() - 30),
                       QPointF(30, sheet.height() + 10)};
    QTransform perspective;
    QTransform::quadToQuad(from, to, perspective);
    // The canvas is 40 pixels wider and 60 pixels taller than the sheet, so the moved corners stay
    // inside it, and the margin shows the desk colour.
    QImage photo(sheet.width() + 40, sheet.height() + 60, QImage::Format_RGB32);
    photo.fill(QColor(120, 110, 100)); // the desk
    {
        QPainter painter(&photo);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setTransform(perspective);
        painter.drawImage(0, 0, sheet);
    }
    // Out of focus: scaled down and up again.
    photo = photo.scaled(photo.size() * 0.6, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                .scaled(photo.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // JPEG at quality 75 adds compression artefacts on top of the blur.
    photo.save(&buffer, "JPEG", 75);
    return buffer.data();
}

// Creating the painter starts the first page. The loop adds pages − 1 more, so pages ≤ 1 gives a
// single page.
QByteArray BlankPdf(int pages, double widthMm, double heightMm)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QSizeF(widthMm, heightMm), QPageSize::Millimeter));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    for (int i = 1; i < pages; ++i)
        writer.newPage();
    painter.end();
    return buffer.data();
}

// The PDF is built by hand, recording each object's byte offset so the cross-reference table can
// point at it.
QByteArray EncryptedPdf()
{
    // One empty page; the Encrypt dictionary's U entry matches no empty
    // user password, so the file opens only with a password.
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    const QList<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>",
        "<< /Filter /Standard /V 1 /R 2 /P -44 "
        "/O <0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef> "
        "/U <fedcba9876543210fedcba9876543210fedcba9876543210fedcba9876543210> >>"};
    for (qsizetype i = 0; i < objects.size(); ++i) {
        // The offset is taken before the "N 0 obj" header. Object numbers are i + 1, so catalog =
        // 1, pages = 2, page = 3 and the Encrypt dictionary = 4, matching the references inside
        // the objects and the trailer. The first offset is 9, the length of "%PDF-1.4\n".
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    // The table has objects + 1 entries because entry 0 is the free-list head.
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    // The trailer names object 1 as Root and object 4 as Encrypt. startxref gives the table's
    // offset recorded before it was written.
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1)
           + " /Root 1 0 R /Encrypt 4 0 R /ID [<00112233445566778899aabbccddeeff> <00112233445566778899aabbccddeeff>] >>\n"
           + "startxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

QByteArray Zip(const QList<ZipEntry>& entries)
{
    // libzip writes the archive into a buffer source that outlives it.
    zip_error_t error;
    zip_error_init(&error);
    // An empty, growable buffer source that the archive writes into.
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    // The extra reference keeps `target` alive through zip_close, so its bytes can be read
    // afterwards; the matching free is at the end.
    zip_source_keep(target);
    zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    // `error` is only needed by the open call above.
    zip_error_fini(&error);
    // If the archive cannot be opened, the kept source is released and an empty array signals the
    // failure.
    if (archive == nullptr) {
        zip_source_free(target);
        return QByteArray();
    }
    for (const ZipEntry& entry : entries) {
        // Freeing flag 0: the source points at the entry's bytes without copying them. `entries`
        // stays alive until zip_close reads them.
        zip_source_t* data = zip_source_buffer(archive, entry.data.constData(),
                                               static_cast<zip_uint64_t>(entry.data.size()), 0);
        // A source that was not added still belongs to the caller, so it is freed here. That entry
        // is left out of the archive.
        if (zip_file_add(archive, entry.name.toUtf8().constData(), data, ZIP_FL_ENC_UTF_8) < 0)
            zip_source_free(data);
    }
    QByteArray bytes;
    // After zip_close the target holds the finished archive, so it is opened for reading.
    if (zip_close(archive) == 0 && zip_source_open(target) == 0) {
        // Seeking to the end and back gives the archive size, which is used to size `bytes` before
        // the single read.
        zip_source_seek(target, 0, SEEK_END);
        const zip_int64_t size = zip_source_tell(target);
        zip_source_seek(target, 0, SEEK_SET);
        bytes.resize(static_cast<qsizetype>(size));
        zip_source_read(target, bytes.data(), static_cast<zip_uint64_t>(size));
        zip_source_close(target);
    } else {
        zip_discard(archive);
    }
    // Drops the reference taken by zip_source_keep.
    zip_source_free(target);
    return bytes;
}

QByteArray OfdXml(const QList<std::pair<QString, QString>>& customData)
{
    QString xml = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<ofd:OFD xmlns:ofd=\"http://www.ofdspec.org/2016\" Version=\"1.1\" DocType=\"OFD\">"
        "<ofd:DocBody><ofd:DocInfo><ofd:DocID>a1b2</ofd:DocID>");
    // With no pairs, the CustomDatas element is left out entirely.
    if (!customData.isEmpty()) {
        xml += QStringLiteral("<ofd:CustomDatas>");
        for (const auto& [name, value] : customData)
            xml += QStringLiteral("<ofd:CustomData Name=\"%1\">%2</ofd:CustomData>").arg(name, value);
        xml += QStringLiteral("</ofd:CustomDatas>");
    }
    // DocRoot points at Doc_0/Document.xml, which both OFD builders below add as a zip entry.
    xml += QStringLiteral("</ofd:DocInfo><ofd:DocRoot>Doc_0/Document.xml</ofd:DocRoot></ofd:DocBody></ofd:OFD>");
    return xml.toUtf8();
}

QByteArray OfdWithQr(const QString& payload)
{
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    // The QR is stored as a PNG at 4 pixels a module.
    QrImage(payload, 4).save(&png, "PNG");
    // Three entries: OFD.xml without CustomDatas, an empty Document.xml, and the PNG under
    // Doc_0/Res/image_80.png.
    return Zip({{QStringLiteral("OFD.xml"), OfdXml({})},
                {QStringLiteral("Doc_0/Document.xml"), "<ofd:Document xmlns:ofd=\"http://www.ofdspec.org/2016\"/>"},
                {QStringLiteral("Doc_0/Res/image_80.png"), png.data()}});
}

QByteArray OfdWithData(const QString& number, const QString& date, const QString& amount, const QString& tax)
{
    // Four named CustomData entries and no image, so the invoice can only be read from OFD.xml.
    return Zip({{QStringLiteral("OFD.xml"), OfdXml({{QStringLiteral("发票号码"), number},
                                                    {QStringLiteral("开票日期"), date},
                                                    {QStringLiteral("合计金额"), amount},
                                                    {QStringLiteral("合计税额"), tax}})},
                {QStringLiteral("Doc_0/Document.xml"), "<ofd:Document xmlns:ofd=\"http://www.ofdspec.org/2016\"/>"}});
}

QByteArray EInvoiceXml(const QString& number, const QString& issueTime, const QString& total, const QString& labelCode)
{
    // The multi-argument arg fills every occurrence: `number` goes into both EIid and
    // InvoiceNumber. The amount without tax and the tax stay fixed at 1000.00 and 130.00 whatever
    // `total` is.
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<EInvoice>"
               "<Header><EIid>%1</EIid><EInvoiceTag>SWEI3200</EInvoiceTag><Version>0.1</Version>"
               "<InherentLabel><GeneralOrSpecialVAT><LabelCode>%4</LabelCode><LabelName>增值税普通发票</LabelName>"
               "</GeneralOrSpecialVAT></InherentLabel></Header>"
               "<EInvoiceData><SellerInformation><SellerName>某某科技有限公司</SellerName></SellerInformation>"
               "<BasicInformation><TotalAmWithoutTax>1000.00</TotalAmWithoutTax><TotalTaxAm>130.00</TotalTaxAm>"
               "<TotalTax-includedAmount>%3</TotalTax-includedAmount></BasicInformation></EInvoiceData>"
               "<TaxSupervisionInfo><InvoiceNumber>%1</InvoiceNumber><IssueTime>%2</IssueTime></TaxSupervisionInfo>"
               "</EInvoice>")
        .arg(number, issueTime, total, labelCode)
        .toUtf8();
}

bool WriteFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    // Succeeds only if the file opens, which truncates it, and every byte is written. The file
    // closes when `file` goes out of scope.
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

} // namespace InvoiceFixtures
