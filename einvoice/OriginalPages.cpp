/*
 * Turns a kept original file into screen-sized images for its preview. Pdf loads a PDF with
 * Poppler and renders its first pages, and Picture decodes one image. Both fill a Result: the
 * images, the number of pages in the file, and a sentence for the clerk when something could not
 * be shown. Sizes are checked against the limits of OriginalPages, PdfInvoiceReader and
 * PictureInvoiceReader before a page is rendered or a picture decoded.
 */
#include "einvoice/OriginalPages.h"

#include "einvoice/PdfInvoiceReader.h"
#include "einvoice/PictureInvoiceReader.h"

#include <poppler-qt6.h>

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <memory>

namespace {

constexpr double kPointsPerInch = 72.0;
constexpr double kMmPerInch = 25.4;
// Screen resolution: an A5 invoice comes out some 1000 pixels wide.
constexpr double kPreviewDpi = 120.0;
// Qt's own ceiling for one decoded picture, in MB (as the reader's).
constexpr int kAllocationLimitMb = 300;

// Handed to Poppler so that its complaints about a broken file are dropped; Pdf installs it again
// on every call.
void IgnorePopplerMessage(const QString&, const QVariant&)
{
}

// Renders the whole page at 120 dpi, lowered so the longer side stays within kMaxSide pixels. For
// example, a 1200 mm side is 3402 points, which is 5669 pixels at 120 dpi, so the dpi drops to
// about 42.
QImage RenderPage(const Poppler::Page& page)
{
    const QSizeF points = page.pageSizeF();
    double dpi = kPreviewDpi;
    const double longest = std::max(points.width(), points.height()) * dpi / kPointsPerInch;
    if (longest > OriginalPages::kMaxSide)
        dpi *= OriginalPages::kMaxSide / longest;
    return page.renderToImage(dpi, dpi);
}

} // namespace

OriginalPages::Result OriginalPages::Pdf(const QByteArray& pdf)
{
    Poppler::setDebugErrorFunction(IgnorePopplerMessage, QVariant());
    Result result;
    if (!pdf.startsWith("%PDF-")) {
        result.problem = QStringLiteral("文件不是 PDF 格式，无法显示");
        return result;
    }
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(pdf);
    if (!document) {
        result.problem = QStringLiteral("PDF 文件已损坏，无法显示");
        return result;
    }
    if (document->isLocked()) {
        result.problem = QStringLiteral("PDF 文件已加密，无法显示");
        return result;
    }
    result.pageCount = document->numPages();
    if (result.pageCount <= 0) {
        result.problem = QStringLiteral("PDF 文件已损坏，无法显示");
        return result;
    }
    document->setRenderHint(Poppler::Document::Antialiasing, true);
    document->setRenderHint(Poppler::Document::TextAntialiasing, true);
    // Pages past kMaxPages are never looked at, and shown can fall further when the pixel budget
    // runs out.
    int shown = std::min(result.pageCount, kMaxPages);
    qint64 pixels = 0;
    for (int index = 0; index < shown; ++index) {
        const std::unique_ptr<Poppler::Page> page = document->page(index);
        // A failing page only records its problem and is skipped, and a later failure overwrites
        // an earlier message.
        if (!page) {
            result.problem = QStringLiteral("第 %1 页无法读取").arg(index + 1);
            continue;
        }
        const QSizeF points = page->pageSizeF();
        const double longestMm = std::max(points.width(), points.height()) / kPointsPerInch * kMmPerInch;
        if (longestMm > PdfInvoiceReader::kMaxPageSideMm || points.isEmpty()) {
            result.problem = QStringLiteral("第 %1 页尺寸异常，未显示").arg(index + 1);
            continue;
        }
        // The page's size at preview resolution is known before it is
        // rendered: a bundle stops where the budget ends.
        const double scale = std::min(kPreviewDpi / kPointsPerInch,
                                      kMaxSide / std::max(points.width(), points.height()));
        // Uses the same scale as RenderPage, adding one pixel per side before truncating. An A4
        // page of 595 × 842 points at 120/72 is estimated at 992 × 1404 = 1,392,768 pixels, so the
        // budget alone would hold 22 such pages.
        const qint64 pagePixels = qint64(points.width() * scale + 1) * qint64(points.height() * scale + 1);
        if (pixels + pagePixels > kMaxTotalPixels) {
            // shown becomes the index of the first page left out, so the closing message counts
            // only the pages before it.
            shown = index;
            break;
        }
        pixels += pagePixels;
        QImage image = RenderPage(*page);
        if (image.isNull()) {
            result.problem = QStringLiteral("第 %1 页无法显示").arg(index + 1);
            continue;
        }
        result.pages << image;
    }
    if (result.pageCount > shown && result.problem.isEmpty())
        result.problem = QStringLiteral("共 %1 页，只显示前 %2 页").arg(result.pageCount).arg(shown);
    return result;
}

OriginalPages::Result OriginalPages::Picture(const QByteArray& picture)
{
    QImageReader::setAllocationLimit(kAllocationLimitMb);
    Result result;
    QBuffer buffer;
    buffer.setData(picture);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (!reader.canRead()) {
        result.problem = QStringLiteral("不是可识别的图片，无法显示");
        return result;
    }
    // Widened to 64 bits before multiplying. A header without a valid size skips this check, which
    // leaves the allocation limit as the only bound.
    if (size.isValid() && static_cast<qint64>(size.width()) * size.height() > PictureInvoiceReader::kMaxPixels) {
        result.problem = QStringLiteral("图片过大（%1 × %2 像素），无法显示").arg(size.width()).arg(size.height());
        return result;
    }
    QImage image = reader.read();
    if (image.isNull()) {
        result.problem = QStringLiteral("图片已损坏或不完整，无法显示");
        return result;
    }
    // A picture is a single page. One whose longer side exceeds kMaxSide keeps its aspect, so 4000
    // × 3000 becomes 2000 × 1500.
    result.pageCount = 1;
    // Shown on a screen: a phone photo is scaled down once here, not at
    // every paint.
    if (std::max(image.width(), image.height()) > kMaxSide)
        image = image.scaled(kMaxSide, kMaxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    result.pages << image;
    return result;
}
