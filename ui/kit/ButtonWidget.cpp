#include "ui/kit/ButtonWidget.h"

#include "ui/kit/CButtonUI.h"
#include "ui/kit/ControlWidget.h"

#include <QMouseEvent>
#include <QPainter>

namespace kit {

ButtonWidget::ButtonWidget(CButtonUI* control) : m_pControl(control)
{
    // Reached with Tab (and pressed with Space) for the keyboard; a click
    // still hands the focus to the window, so a scan after it reaches it.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    setAttribute(Qt::WA_NoSystemBackground);
    connect(this, &QAbstractButton::clicked, this, [this] { m_pControl->Activate(); });
}

namespace {
constexpr const char* kAccessKeyProperty = "kitAccessKey";
}

void ButtonWidget::SetAccessKey(QWidget* button, QChar key)
{
    button->setProperty(kAccessKeyProperty, key.isNull() ? QVariant() : QVariant(QString(key.toUpper())));
}

ButtonWidget* ButtonWidget::WithAccessKey(QWidget* window, QChar key)
{
    const QString wanted(key.toUpper());
    for (ButtonWidget* button : window->findChildren<ButtonWidget*>()) {
        if (button->property(kAccessKeyProperty).toString() == wanted && button->isVisibleTo(window)
            && button->isEnabled())
            return button;
    }
    return nullptr;
}

void ButtonWidget::paintEvent(QPaintEvent*)
{
    ControlWidget::PaintControl(this, m_pControl);
    if (hasFocus()) {
        // Only the keyboard gives a button the focus: the frame shows where
        // Space acts, in amber, seen on the blue header and on white alike.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(0xF5, 0x9E, 0x0B), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 5, 5);
    }
}

void ButtonWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        window()->setFocus(Qt::MouseFocusReason);
    QAbstractButton::mousePressEvent(event);
}

void ButtonWidget::focusInEvent(QFocusEvent* event)
{
    QAbstractButton::focusInEvent(event);
    update();
}

void ButtonWidget::focusOutEvent(QFocusEvent* event)
{
    QAbstractButton::focusOutEvent(event);
    update();
}

bool ButtonWidget::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
        update();
        break;
    default:
        break;
    }
    return QAbstractButton::event(event);
}

} // namespace kit
