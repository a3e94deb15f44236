/*
 * Paints a program-supplied image over the control's background image, shrunk to fit with its
 * proportions and centred, keeping the scaled copy between paints.
 */
#include "ui/kit/CPictureUI.h"

#include <QPainter>

QString CPictureUI::GetClass() const
{
    return QStringLiteral("PictureUI");
}

CControlUI* CPictureUI::GetInterface(const QString& name)
{
    if (name == QLatin1String("Picture"))
        return this;
    return CControlUI::GetInterface(name);
}

void CPictureUI::SetImage(const QImage& image)
{
    m_image = image;
    // Dropping the cached copy forces the next paint to scale again.
    m_scaled = QImage();
    Invalidate();
}

void CPictureUI::PaintBkImage(QPainter& painter)
{
    CControlUI::PaintBkImage(painter);
    const QRect area = GetPos();
    if (m_image.isNull() || area.isEmpty())
        return;
    // Example: 2000x1000 in a 400x300 area becomes 400x200; 300x100 fits and is drawn unscaled.
    const QSize fitted = m_image.size().boundedTo(area.size()) == m_image.size()
        ? m_image.size()
        : m_image.size().scaled(area.size(), Qt::KeepAspectRatio);
    if (m_scaled.size() != fitted)
        m_scaled = fitted == m_image.size() ? m_image
                                            : m_image.scaled(fitted, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Example: 400x200 in a 400x300 area sits 50 pixels below the top.
    const QPoint corner(area.left() + (area.width() - m_scaled.width()) / 2,
                        area.top() + (area.height() - m_scaled.height()) / 2);
    painter.drawImage(corner, m_scaled);
}
