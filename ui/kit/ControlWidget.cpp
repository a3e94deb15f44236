#include "ui/kit/ControlWidget.h"

#include "ui/kit/CControlUI.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>

namespace kit {
namespace {

// The role a screen reader announces for a painted control: a label is
// text, a container a pane around its children, the rest a plain area.
// Buttons, fields and lists are Qt's own widgets and have Qt's roles.
QAccessibleInterface* PaintedControlAccessible(const QString& className, QObject* object)
{
    if (className != QLatin1String("kit::ControlWidget"))
        return nullptr;
    auto* widget = static_cast<ControlWidget*>(object);
    return new QAccessibleWidget(widget, widget->AccessibleRole());
}

} // namespace

ControlWidget::ControlWidget(CControlUI* control) : m_pControl(control)
{
    static const bool installed = [] {
        QAccessible::installFactory(PaintedControlAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

void ControlWidget::PaintControl(QWidget* widget, CControlUI* control)
{
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(-control->GetPos().topLeft());
    control->DoPaint(painter);
}

QAccessible::Role ControlWidget::AccessibleRole() const
{
    const QString cls = m_pControl->GetClass();
    if (cls == QLatin1String("LabelUI"))
        return QAccessible::StaticText;
    if (cls == QLatin1String("GroupBox"))
        return QAccessible::Grouping;
    if (cls.endsWith(QLatin1String("LayoutUI")) || cls == QLatin1String("ContainerUI"))
        return QAccessible::Pane;
    return QAccessible::Client;
}

void ControlWidget::paintEvent(QPaintEvent*)
{
    PaintControl(this, m_pControl);
}

} // namespace kit
