#include "einvoice/PdfInvoiceReader.h"

#include "einvoice/QrCodeReader.h"

#include <poppler-qt6.h>

#include <algorithm>
#include <mutex>

namespace {

constexpr double kPointsPerInch = 72.0;
constexpr double kMmPerInch = 25.4;
// Enough for the QR of an invoice (about 2 cm, 3 pixels a module and more)
// and far quicker than print resolution ...
constexpr double kPageDpi = 150.0;
// ... but a scanned page resampled to 150 dpi can blur its modules into one
// another; the second try renders it finer.
constexpr double kFinePageDpi = 200.0;
// The corner is small, so it gets a finer rendering at little cost.
constexpr double kCornerDpi = 200.0;
// The part of the page, from its top-left corner, searched first.
constexpr double kCornerWidth = 0.45;
constexpr double kCornerHeight = 0.5;
// A rendered page is at most this many pixels on a side; larger pages are
// rendered coarser, so no page costs more than about 64 MB.
constexpr double kMaxRenderSide = 4000.0;

void IgnorePopplerMessage(const QString&, const QVariant&)
{
}

// Poppler writes every complaint about a broken file to standard error;
// the reader's result says what went wrong instead.
void SilencePoppler()
{
    static std::once_flag once;
    std::call_once(once, [] { Poppler::setDebugErrorFunction(IgnorePopplerMessage, QVariant()); });
}

QImage Render(const Poppler::Page& page, double dpi, double widthShare, double heightShare)
{
    const QSizeF points = page.pageSizeF();
    const double longest = std::max(points.width(), points.height()) * dpi / kPointsPerInch;
    if (longest > kMaxRenderSide)
        dpi *= kMaxRenderSide / longest;
    const double scale = dpi / kPointsPerInch;
    // The page's own rotation turns its size round when it is rendered.
    const bool turned = page.orientation() == Poppler::Page::Landscape || page.orientation() == Poppler::Page::Seascape;
    const double width = (turned ? points.height() : points.width()) * scale;
    const double height = (turned ? points.width() : points.height()) * scale;
    return page.renderToImage(dpi, dpi, 0, 0, static_cast<int>(width * widthShare),
                              static_cast<int>(height * heightShare));
}

} // namespace

EInvoiceReadResult PdfInvoiceReader::Read(const QByteArray& pdf)
{
    SilencePoppler();
    if (!pdf.startsWith("%PDF-"))
        return EInvoiceReadResult::Unreadable(QStringLiteral("不是 PDF 文件"));
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(pdf);
    if (!document)
        return EInvoiceReadResult::Unreadable(QStringLiteral("PDF 文件已损坏"));
    if (document->isLocked())
        return EInvoiceReadResult::Unreadable(QStringLiteral("PDF 文件已加密，需要密码才能打开"));
    const int pages = document->numPages();
    if (pages <= 0)
        return EInvoiceReadResult::Unreadable(QStringLiteral("PDF 文件已损坏"));
    if (pages > kMaxPages)
        return EInvoiceReadResult::Unreadable(
            QStringLiteral("PDF 页数过多（%1 页，最多 %2 页）").arg(pages).arg(kMaxPages));
    document->setRenderHint(Poppler::Document::Antialiasing, true);
    document->setRenderHint(Poppler::Document::TextAntialiasing, false);

    EInvoiceReadResult result;
    int pagesRead = 0;
    QString pageProblem;
    for (int index = 0; index < pages; ++index) {
        const std::unique_ptr<Poppler::Page> page = document->page(index);
        if (!page) {
            pageProblem = QStringLiteral("第 %1 页无法读取").arg(index + 1);
            continue;
        }
        const QSizeF points = page->pageSizeF();
        const double longestMm = std::max(points.width(), points.height()) / kPointsPerInch * kMmPerInch;
        if (longestMm > kMaxPageSideMm) {
            pageProblem = QStringLiteral("第 %1 页过大（%2 × %3 毫米）")
                              .arg(index + 1)
                              .arg(qRound(points.width() / kPointsPerInch * kMmPerInch))
                              .arg(qRound(points.height() / kPointsPerInch * kMmPerInch));
            continue;
        }
        ++pagesRead;
        // Another QR in the corner (a seller's shop) is no reason to stop looking.
        if (!result.AddPayloads(QrCodeReader::Read(Render(*page, kCornerDpi, kCornerWidth, kCornerHeight)))
            && !result.AddPayloads(QrCodeReader::Read(Render(*page, kPageDpi, 1.0, 1.0))))
            result.AddPayloads(QrCodeReader::Read(Render(*page, kFinePageDpi, 1.0, 1.0)));
    }
    // A page that could not be looked at is worth saying only when no page
    // gave an invoice.
    if (result.GetOutcome() != EInvoiceReadResult::Outcome::Found && pagesRead == 0 && !pageProblem.isEmpty())
        return EInvoiceReadResult::Unreadable(pageProblem);
    return result;
}
