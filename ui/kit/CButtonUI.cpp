/*
 * Turns a label into a clickable button. The widget made by CreateWidget reports clicks through
 * Activate, which sends a "click" notification via the paint manager. The paint overrides choose
 * the background, image, text colour and border from the widget's hover and pressed state. That
 * state is read from the widget each time, and it counts as neither hot nor pushed while the
 * button is disabled or has no widget. The access key is stored upper-cased, copied to the widget
 * as a property and painted as a mnemonic after the text.
 */
#include "ui/kit/CButtonUI.h"

#include "ui/kit/AttributeParsing.h"
#include "ui/kit/ButtonWidget.h"
#include "ui/kit/CPaintManagerUI.h"
#include "ui/kit/CRenderEngine.h"

#include <QPainter>
#include <QPainterPath>

CButtonUI::CButtonUI()
{
    m_uTextStyle = AlignHCenter | AlignVCenter;
}

QString CButtonUI::GetClass() const
{
    return QStringLiteral("ButtonUI");
}

CControlUI* CButtonUI::GetInterface(const QString& name)
{
    return name == QLatin1String("Button") ? this : CLabelUI::GetInterface(name);
}

bool CButtonUI::Activate()
{
    // A hidden or disabled button ignores activation and returns false; without a manager it
    // returns true but notifies no one.
    if (!m_bEnabled || !m_bVisible)
        return false;
    if (m_pManager)
        m_pManager->SendNotify(this, QStringLiteral("click"));
    return true;
}

void CButtonUI::SetAttribute(const QString& name, const QString& value)
{
    if (name == QLatin1String("hotbkcolor"))
        SetHotBkColor(kit::ParseColor(value));
    else if (name == QLatin1String("pushedbkcolor"))
        SetPushedBkColor(kit::ParseColor(value));
    else if (name == QLatin1String("hottextcolor"))
        SetHotTextColor(kit::ParseColor(value));
    else if (name == QLatin1String("pushedtextcolor"))
        SetPushedTextColor(kit::ParseColor(value));
    else if (name == QLatin1String("hotbordercolor"))
        SetHotBorderColor(kit::ParseColor(value));
    else if (name == QLatin1String("normalimage"))
        SetNormalImage(value);
    else if (name == QLatin1String("hotimage"))
        SetHotImage(value);
    else if (name == QLatin1String("pushedimage"))
        SetPushedImage(value);
    else if (name == QLatin1String("disabledimage"))
        SetDisabledImage(value);
    else if (name == QLatin1String("accesskey"))
        SetAccessKey(value.isEmpty() ? QChar() : value.at(0));
    else if (name == QLatin1String("cursor"))
        m_bHandCursor = value == QLatin1String("hand");
    else
        CLabelUI::SetAttribute(name, value);
    // A cursor attribute set after the widget exists is applied to it here, since CreateWidget
    // reads m_bHandCursor only when it makes the widget.
    if (name == QLatin1String("cursor"))
        if (QWidget* widget = PeekWidget())
            widget->setCursor(m_bHandCursor ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

QWidget* CButtonUI::CreateWidget()
{
    auto* widget = new kit::ButtonWidget(this);
    if (m_bHandCursor)
        widget->setCursor(Qt::PointingHandCursor);
    kit::ButtonWidget::SetAccessKey(widget, m_chAccessKey);
    return widget;
}

bool CButtonUI::IsHot() const
{
    auto* widget = qobject_cast<QAbstractButton*>(PeekWidget());
    return widget && m_bEnabled && widget->underMouse();
}

bool CButtonUI::IsPushed() const
{
    auto* widget = qobject_cast<QAbstractButton*>(PeekWidget());
    return widget && m_bEnabled && widget->isDown();
}

namespace {

void FillRounded(QPainter& painter, const QRect& rc, const QSize& round, DWORD color)
{
    QPainterPath path;
    // The rounding size works as a diameter: 8 by 6 gives corner radii of 4 and 3. A zero in
    // either dimension gives square corners.
    if (round.width() > 0 && round.height() > 0)
        path.addRoundedRect(QRectF(rc), round.width() / 2.0, round.height() / 2.0);
    else
        path.addRect(QRectF(rc));
    painter.fillPath(path, QColor::fromRgba(color));
}

} // namespace

void CButtonUI::PaintBkColor(QPainter& painter)
{
    DWORD color = m_dwBkColor;
    // A pressed button falls back to the hot colour and then to the normal one. A colour of 0
    // counts as unset, and then nothing is filled.
    if (IsPushed())
        color = m_dwPushedBkColor ? m_dwPushedBkColor : (m_dwHotBkColor ? m_dwHotBkColor : m_dwBkColor);
    else if (IsHot() && m_dwHotBkColor)
        color = m_dwHotBkColor;
    if (color)
        FillRounded(painter, m_rcItem, m_szBorderRound, color);
}

void CButtonUI::PaintStatusImage(QPainter& painter)
{
    if (!m_pManager)
        return;
    QString image = m_sNormalImage;
    // The order of precedence is the disabled image, then the pushed image, then the hot image
    // (also used while pressed when there is no pushed image), then the normal image; an empty
    // result draws nothing.
    if (!m_bEnabled && !m_sDisabledImage.isEmpty())
        image = m_sDisabledImage;
    else if (IsPushed() && !m_sPushedImage.isEmpty())
        image = m_sPushedImage;
    else if ((IsHot() || IsPushed()) && !m_sHotImage.isEmpty())
        image = m_sHotImage;
    if (!image.isEmpty())
        CRenderEngine::DrawImage(painter, m_pManager, m_rcItem, image);
}

void CButtonUI::PaintText(QPainter& painter)
{
    DWORD color = EffectiveTextColor();
    // A disabled button keeps its plain text colour.
    if (m_bEnabled) {
        if (IsPushed() && m_dwPushedTextColor)
            color = m_dwPushedTextColor;
        else if ((IsHot() || IsPushed()) && m_dwHotTextColor)
            color = m_dwHotTextColor;
    }
    DrawTextIn(painter, m_rcItem.marginsRemoved(m_rcTextPadding), color, PaintedText(), Qt::TextShowMnemonic);
}

QString CButtonUI::PaintedText() const
{
    // Ampersands of the text itself stay text; the key is the one mnemonic.
    QString text = m_sText;
    // For the text "Save & Exit" with key S, the string becomes "Save && Exit(&S)", which is drawn
    // as "Save & Exit(S)" with the S underlined. Empty text gets no key suffix.
    text.replace(u'&', QStringLiteral("&&"));
    if (!m_chAccessKey.isNull() && !text.isEmpty())
        text += QStringLiteral("(&") + m_chAccessKey + u')';
    return text;
}

void CButtonUI::SetAccessKey(QChar key)
{
    m_chAccessKey = key.toUpper();
    // The widget's property is updated too, so ButtonWidget::WithAccessKey finds the button by its
    // new key; Invalidate then repaints the suffix.
    if (QWidget* widget = PeekWidget())
        kit::ButtonWidget::SetAccessKey(widget, m_chAccessKey);
    Invalidate();
}

void CButtonUI::PaintBorder(QPainter& painter)
{
    if (IsHot() && m_dwHotBorderColor && m_nBorderSize > 0) {
        // The hot border colour is swapped in only while the base class draws and is restored
        // straight after, so m_dwBorderColor keeps its normal value.
        const DWORD saved = m_dwBorderColor;
        m_dwBorderColor = m_dwHotBorderColor;
        CLabelUI::PaintBorder(painter);
        m_dwBorderColor = saved;
        return;
    }
    CLabelUI::PaintBorder(painter);
}
