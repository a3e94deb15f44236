#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

// The pictures of a kept original file for its preview: the pages of a PDF
// rendered at screen resolution, or a picture decoded. Each is bounded (how
// many pages, how many pixels) before anything large is made, so a hostile
// file costs a bounded time and memory; a broken one gives the reason, in
// words for the clerk, instead of pictures.
class OriginalPages {
public:
    // A preview shows the first pages of a longer bundle.
    static constexpr int kMaxPages = 20;
    // A page's longer side in pixels: sharp on a desktop screen, some 16 MB
    // at most per page.
    static constexpr int kMaxSide = 2000;
    // All pages of one preview together, in pixels (4 bytes each): some
    // twenty A4 pages, or seven of the largest let through.
    static constexpr qint64 kMaxTotalPixels = 32LL * 1000 * 1000;

    struct Result {
        QList<QImage> pages;
        // Pages in the file (more than pages when the bundle was cut).
        int pageCount = 0;
        // Why nothing (or not every page) could be shown; empty when all was.
        QString problem;
    };

    static Result Pdf(const QByteArray& pdf);
    static Result Picture(const QByteArray& picture);
};
