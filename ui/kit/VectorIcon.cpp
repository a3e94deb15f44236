/*
 * Provides a QIconEngine that paints each glyph as strokes on a 32-unit grid, scaled to whatever
 * rectangle it is given. Pixmaps are painted afresh at the requested pixel size, never resampled.
 * VectorIcon wraps a new engine in a QIcon, which takes ownership of it. clone copies the glyph
 * and colour, so copied icons keep drawing the same picture.
 */
#include "ui/kit/VectorIcon.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>

namespace kit {
namespace {

class VectorIconEngine : public QIconEngine {
public:
    VectorIconEngine(VectorGlyph glyph, QColor color) : m_glyph(glyph), m_color(color) {}

    QIconEngine* clone() const override { return new VectorIconEngine(m_glyph, m_color); }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QColor color = m_color;
        if (mode == QIcon::Disabled)
            color.setAlpha(90);
        // Drawn on a 32-unit grid scaled to the rectangle.
        painter->translate(rect.topLeft());
        // For a 64×64 rectangle the scale is 2, so grid point (16, 16) lands 32 pixels right of
        // and below the rectangle's top-left corner.
        painter->scale(rect.width() / 32.0, rect.height() / 32.0);
        // On a 32-pixel icon one unit is one pixel, so the arrows' strokes are 3 pixels wide and
        // the calendar's 2.2.
        QPen pen(color, m_glyph == VectorGlyph::Calendar ? 2.2 : 3.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        switch (m_glyph) {
        case VectorGlyph::ArrowLeft:
            painter->drawPolyline(QPolygonF({QPointF(19, 8), QPointF(11, 16), QPointF(19, 24)}));
            break;
        case VectorGlyph::ArrowRight:
            painter->drawPolyline(QPolygonF({QPointF(13, 8), QPointF(21, 16), QPointF(13, 24)}));
            break;
        case VectorGlyph::Calendar:
            painter->drawRoundedRect(QRectF(5, 7, 22, 20), 3, 3);
            painter->drawLine(QPointF(5, 13), QPointF(27, 13));
            painter->drawLine(QPointF(11, 4), QPointF(11, 9));
            painter->drawLine(QPointF(21, 4), QPointF(21, 9));
            painter->setPen(Qt::NoPen);
            painter->setBrush(color);
            // Six filled 3-unit squares, in two rows of three spaced 5 units apart, run from (9.5,
            // 16.5) to (19.5, 21.5), below the header line at y 13.
            for (int row = 0; row < 2; ++row)
                for (int col = 0; col < 3; ++col)
                    painter->drawRect(QRectF(9.5 + col * 5, 16.5 + row * 5, 3, 3));
            break;
        }
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // Painted at the device's pixels (`size` is given in them), not
        // scaled up from a small picture.
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        {
            QPainter painter(&pixmap);
            paint(&painter, QRect(QPoint(0, 0), pixmap.size()), mode, state);
        }
        // size is already in device pixels, so the ratio only sets how many logical pixels the
        // pixmap covers; for example, 48 pixels at scale 1.5 cover 32.
        pixmap.setDevicePixelRatio(scale);
        return pixmap;
    }

private:
    VectorGlyph m_glyph;
    QColor m_color;
};

} // namespace

QIcon VectorIcon(VectorGlyph glyph, const QColor& color)
{
    return QIcon(new VectorIconEngine(glyph, color));
}

} // namespace kit
