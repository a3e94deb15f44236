/*
 * Stores how a label's text looks (colour, font index, alignment flags, padding, wrapping,
 * ellipsis) and draws it with QPainter. The setters store their value and call Invalidate, and
 * SetTextColor and SetFont first pass themselves to PostToGuiThreadIfNeeded. EffectiveTextColor
 * and EffectiveFont resolve the 0 and -1 defaults through the paint manager. Both DrawTextIn and
 * WrappedTextHeight use them, so the drawn text and the measured height agree.
 */
#include "ui/kit/CLabelUI.h"

#include "ui/kit/AttributeParsing.h"
#include "ui/kit/CPaintManagerUI.h"
#include "ui/kit/ControlWidget.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>
#include <QWidget>

#include <algorithm>
#include <cmath>

QString CLabelUI::GetClass() const
{
    return QStringLiteral("LabelUI");
}

CControlUI* CLabelUI::GetInterface(const QString& name)
{
    return name == QLatin1String("Label") ? this : CControlUI::GetInterface(name);
}

void CLabelUI::SetTextColor(DWORD color)
{
    // When this returns true, the same call has been handed off through the lambda, and this call
    // stores nothing.
    if (PostToGuiThreadIfNeeded([this, color] { SetTextColor(color); }))
        return;
    m_dwTextColor = color;
    Invalidate();
}

void CLabelUI::SetDisabledTextColor(DWORD color)
{
    m_dwDisabledTextColor = color;
    Invalidate();
}

void CLabelUI::SetFont(int index)
{
    if (PostToGuiThreadIfNeeded([this, index] { SetFont(index); }))
        return;
    m_iFont = index;
    // A new font changes the size of the text, so OnTextChanged runs rather than a bare
    // Invalidate. Subclasses such as CEditUI resync their widget there.
    OnTextChanged();
}

void CLabelUI::SetTextStyle(unsigned align)
{
    m_uTextStyle = align;
    Invalidate();
}

void CLabelUI::SetTextPadding(const QMargins& padding)
{
    m_rcTextPadding = padding;
    Invalidate();
}

void CLabelUI::SetMultiLine(bool multiLine)
{
    m_bMultiLine = multiLine;
    Invalidate();
}

void CLabelUI::SetEndEllipsis(bool ellipsis)
{
    m_bEndEllipsis = ellipsis;
    Invalidate();
}

void CLabelUI::SetAttribute(const QString& name, const QString& value)
{
    if (name == QLatin1String("textcolor")) {
        SetTextColor(kit::ParseColor(value));
    } else if (name == QLatin1String("disabledtextcolor")) {
        SetDisabledTextColor(kit::ParseColor(value));
    } else if (name == QLatin1String("font")) {
        SetFont(kit::ParseInt(value, -1));
    } else if (name == QLatin1String("align")) {
        // Only the horizontal bits are replaced and the vertical bits are kept. Any value other
        // than center or right means left. For example, Left|VCenter (0x21) with align="right"
        // becomes 0x24.
        unsigned style = m_uTextStyle & ~(AlignLeft | AlignHCenter | AlignRight);
        if (value == QLatin1String("center"))
            style |= AlignHCenter;
        else if (value == QLatin1String("right"))
            style |= AlignRight;
        else
            style |= AlignLeft;
        SetTextStyle(style);
    } else if (name == QLatin1String("valign")) {
        // Only the vertical bits are replaced. Any value other than top or bottom means VCenter.
        unsigned style = m_uTextStyle & ~(AlignTop | AlignVCenter | AlignBottom);
        if (value == QLatin1String("top"))
            style |= AlignTop;
        else if (value == QLatin1String("bottom"))
            style |= AlignBottom;
        else
            style |= AlignVCenter;
        SetTextStyle(style);
    } else if (name == QLatin1String("textpadding")) {
        SetTextPadding(kit::ParseMargins(value));
    } else if (name == QLatin1String("multiline")) {
        SetMultiLine(kit::ParseBool(value));
    } else if (name == QLatin1String("endellipsis")) {
        SetEndEllipsis(kit::ParseBool(value));
    } else {
        CControlUI::SetAttribute(name, value);
    }
}

DWORD CLabelUI::EffectiveTextColor() const
{
    // A colour of 0 means unset. A disabled label uses its disabled colour, then the manager's
    // default disabled colour, then a fixed grey. An enabled label follows the same chain with its
    // text colour.
    if (!m_bEnabled) {
        if (m_dwDisabledTextColor)
            return m_dwDisabledTextColor;
        return m_pManager ? m_pManager->GetDefaultDisabledColor() : 0xFFA0A0A0;
    }
    if (m_dwTextColor)
        return m_dwTextColor;
    return m_pManager ? m_pManager->GetDefaultFontColor() : 0xFF333333;
}

QFont CLabelUI::EffectiveFont() const
{
    // m_iFont is passed on as it is, including -1. Without a manager, Qt's default font is used.
    if (m_pManager)
        return m_pManager->GetFont(m_iFont);
    return QFont();
}

void CLabelUI::DrawTextIn(QPainter& painter, const QRect& rc, DWORD color) const
{
    DrawTextIn(painter, rc, color, m_sText, 0);
}

void CLabelUI::DrawTextIn(QPainter& painter, const QRect& rc, DWORD color, const QString& shown, int extraFlags) const
{
    if (shown.isEmpty() || rc.isEmpty())
        return;
    Qt::Alignment align;
    // HCenter wins over Right, and Right over Left. Vertically, Top wins over Bottom, and no
    // vertical bit means VCenter.
    align |= (m_uTextStyle & AlignHCenter) ? Qt::AlignHCenter
             : (m_uTextStyle & AlignRight) ? Qt::AlignRight
                                            : Qt::AlignLeft;
    align |= (m_uTextStyle & AlignTop) ? Qt::AlignTop
             : (m_uTextStyle & AlignBottom) ? Qt::AlignBottom
                                             : Qt::AlignVCenter;
    const QFont font = EffectiveFont();
    painter.save();
    painter.setFont(font);
    painter.setPen(QColor::fromRgba(color));
    QString text = shown;
    int flags = static_cast<int>(align) | extraFlags;
    // Multi-line text with no extra flags is drawn through a QTextOption, so a word wider than a
    // line still breaks inside itself. The flags form of drawText with TextWordWrap breaks only
    // between words. The ellipsis is never applied to multi-line text.
    if (m_bMultiLine && extraFlags == 0) {
        QTextOption option(align);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        painter.drawText(QRectF(rc), text, option);
        painter.restore();
        return;
    }
    if (m_bMultiLine) {
        flags |= Qt::TextWordWrap;
    } else {
        flags |= Qt::TextSingleLine;
        // The ellipsis applies only to single-line text and cuts it to the rect's width.
        if (m_bEndEllipsis)
            text = QFontMetrics(font).elidedText(text, Qt::ElideRight, rc.width());
    }
    painter.drawText(rc, flags, text);
    painter.restore();
}

int CLabelUI::WrappedTextHeight(int width) const
{
    // Laid out as QPainter lays out the text it draws: line by line, each
    // paragraph of its own, the font's leading between lines.
    const QFont font = EffectiveFont();
    // A negative leading is clamped to 0, so the measured lines never overlap.
    const qreal leading = std::max<qreal>(0, QFontMetricsF(font).leading());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    qreal height = 0;
    int lines = 0;
    for (const QString& paragraph : m_sText.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            // Each line adds its height, and every line after the very first one adds the leading,
            // across paragraphs too. For example, two paragraphs of one 16 px line each with a
            // leading of 1 give 16 + 17 = 33.
            height += line.height() + (lines++ > 0 ? leading : 0);
        }
        layout.endLayout();
    }
    // Rounding up keeps a fractional height from cutting off the last line.
    return static_cast<int>(std::ceil(height));
}

void CLabelUI::PaintText(QPainter& painter)
{
    DrawTextIn(painter, m_rcItem.marginsRemoved(m_rcTextPadding), EffectiveTextColor());
}

QWidget* CLabelUI::CreateWidget()
{
    return new kit::ControlWidget(this);
}

void CLabelUI::OnTextChanged()
{
    // The accessible name is refreshed from the new text before the repaint.
    UpdateAccessibleName();
    Invalidate();
}
