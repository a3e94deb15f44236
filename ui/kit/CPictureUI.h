#pragma once

#include "ui/kit/CControlUI.h"

#include <QImage>

// A picture the program hands over (a rendered page, a decoded photo),
// drawn whole inside the control: scaled down to fit with its proportions,
// never up, and centred. Layout tag: Picture.
class CPictureUI : public CControlUI {
public:
    QString GetClass() const override;
    CControlUI* GetInterface(const QString& name) override;

    // An empty picture draws nothing.
    void SetImage(const QImage& image);
    const QImage& GetImage() const { return m_image; }

    void PaintBkImage(QPainter& painter) override;

private:
    QImage m_image;
    // The picture at the size last drawn: a page is scaled once, not at
    // every paint.
    QImage m_scaled;
};
