/*
 * Implements the base control, which keeps its state in members. Setters update that state, push
 * it to the widget when one exists (PeekWidget) and repaint. GetWidget creates the widget lazily
 * on the GUI thread with CreateWidget and then ApplyStateToWidget. The control is registered with
 * its manager under its name. Calls made off the GUI thread are posted there together with
 * m_pAlive, which the destructor clears so that work queued for a dead control is skipped. DoPaint
 * draws through the Paint* hooks in a fixed order.
 */
#include "ui/kit/CControlUI.h"

#include "ui/kit/DeskLog.h"

#include "ui/kit/AttributeParsing.h"
#include "ui/kit/CContainerUI.h"
#include "ui/kit/CPaintManagerUI.h"
#include "ui/kit/CRenderEngine.h"
#include "ui/kit/ControlWidget.h"
#include "ui/kit/GuiThread.h"

#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <algorithm>

// Lambdas posted from other threads copy this shared pointer and test it before running.
CControlUI::CControlUI() : m_pAlive(std::make_shared<CControlUI*>(this)) {}

// Clears the alive flag first, then unregisters from the manager, then deletes the widget:
// directly on the GUI thread, otherwise with a queued deleteLater so the widget dies on its own
// thread.
CControlUI::~CControlUI()
{
    *m_pAlive = nullptr;
    if (m_pManager)
        m_pManager->UnregisterControl(this);
    if (QWidget* widget = m_pWidget.data()) {
        // The control stops referring to the widget before it is deleted.
        m_pWidget.clear();
        if (kit::IsGuiThread())
            delete widget;
        else
            QMetaObject::invokeMethod(widget, "deleteLater", Qt::QueuedConnection);
    }
}

QString CControlUI::GetClass() const
{
    return QStringLiteral("ControlUI");
}

CControlUI* CControlUI::GetInterface(const QString& name)
{
    return name == QLatin1String("Control") ? this : nullptr;
}

void CControlUI::SetName(const QString& name)
{
    // Setting the same name again does no re-registration.
    if (name == m_sName)
        return;
    // Unregisters while the control still carries its old name, then registers again with the new
    // one.
    if (m_pManager)
        m_pManager->UnregisterControl(this);
    m_sName = name;
    if (m_pManager)
        m_pManager->RegisterControl(this);
}

QString CControlUI::GetText() const
{
    return m_sText;
}

void CControlUI::SetText(const QString& text)
{
    // Off the GUI thread the call posts itself and returns; on the GUI thread the helper returns
    // false and the change goes ahead.
    if (PostToGuiThreadIfNeeded([this, text] { SetText(text); }))
        return;
    // Unchanged text is neither logged nor repainted.
    if (m_sText == text)
        return;
    m_sText = text;
    // Only named controls are logged, as name, a tab, then the text.
    if (!m_sName.isEmpty())
        kit::LogShown("text", m_sName + u'\t' + text);
    OnTextChanged();
}

void CControlUI::OnTextChanged()
{
    Invalidate();
}

void CControlUI::SetToolTip(const QString& text)
{
    m_sToolTip = text;
    if (QWidget* widget = PeekWidget())
        widget->setToolTip(text);
    UpdateAccessibleName();
}

void CControlUI::SetPos(const QRect& rc)
{
    m_rcItem = rc;
    if (QWidget* widget = PeekWidget()) {
        // The widget sits inside its parent's widget, so the window-coordinate rect is shifted:
        // rect (110,50) under a parent at (100,40) lands at (10,10).
        const QPoint origin = m_pParent ? m_pParent->GetPos().topLeft() : QPoint(0, 0);
        widget->setGeometry(rc.translated(-origin));
        widget->update();
    }
}

void CControlUI::SetVisible(bool visible)
{
    if (m_bVisible == visible)
        return;
    m_bVisible = visible;
    QWidget* widget = PeekWidget();
    // Only a widget that already has a parent is shown or hidden.
    if (widget && widget->parentWidget())
        widget->setVisible(visible);
    // The parent's layout changes with a child's visibility.
    if (m_pParent)
        m_pParent->SetPos(m_pParent->GetPos());
}

void CControlUI::SetEnabled(bool enabled)
{
    // Logs only a real change of a named control; the state and the widget are updated in every
    // case.
    if (enabled != m_bEnabled && !m_sName.isEmpty())
        kit::LogShown("enabled", m_sName + (enabled ? QStringLiteral("\t1") : QStringLiteral("\t0")));
    m_bEnabled = enabled;
    if (QWidget* widget = PeekWidget())
        widget->setEnabled(enabled);
    Invalidate();
}

void CControlUI::SetFocus()
{
    QWidget* widget = PeekWidget();
    if (widget == nullptr)
        return;
    // For a composite widget that takes no focus, the focus goes to the first QLineEdit found
    // among its descendants.
    if (widget->focusPolicy() == Qt::NoFocus) {
        if (auto* field = widget->findChild<QLineEdit*>())
            widget = field;
    }
    widget->setFocus(Qt::OtherFocusReason);
}

void CControlUI::Invalidate()
{
    // PostToGuiThreadIfNeeded posts the call here because this thread is not the GUI thread.
    if (!kit::IsGuiThread()) {
        PostToGuiThreadIfNeeded([this] { Invalidate(); });
        return;
    }
    if (QWidget* widget = PeekWidget())
        widget->update();
}

void CControlUI::SetBkColor(DWORD color)
{
    m_dwBkColor = color;
    Invalidate();
}

void CControlUI::SetBorderColor(DWORD color)
{
    m_dwBorderColor = color;
    Invalidate();
}

void CControlUI::SetBorderSize(int size)
{
    m_nBorderSize = size;
    Invalidate();
}

void CControlUI::SetBorderRound(const QSize& cxcy)
{
    m_szBorderRound = cxcy;
    Invalidate();
}

void CControlUI::SetBkImage(const QString& image)
{
    m_sBkImage = image;
    Invalidate();
}

void CControlUI::SetFixedWidth(int cx)
{
    // A negative width becomes 0, which means "stretch"; the parent then lays itself out again at
    // its current rect.
    m_cxyFixed.setWidth(cx < 0 ? 0 : cx);
    if (m_pParent)
        m_pParent->SetPos(m_pParent->GetPos());
}

void CControlUI::SetFixedHeight(int cy)
{
    m_cxyFixed.setHeight(cy < 0 ? 0 : cy);
    if (m_pParent)
        m_pParent->SetPos(m_pParent->GetPos());
}

void CControlUI::SetPadding(const QMargins& padding)
{
    // Triggers no relayout and no repaint.
    m_rcPadding = padding;
}

void CControlUI::SetFloat(bool isFloat)
{
    m_bFloat = isFloat;
}

void CControlUI::SetFloatPos(const QRect& rc)
{
    m_rcFloat = rc;
    // Giving a position also makes the control floating.
    m_bFloat = true;
}

void CControlUI::SetAttribute(const QString& name, const QString& value)
{
    // Unknown names fall through every branch and are ignored.
    if (name == QLatin1String("name"))
        SetName(value);
    else if (name == QLatin1String("text"))
        SetText(value);
    else if (name == QLatin1String("tooltip"))
        SetToolTip(value);
    else if (name == QLatin1String("width"))
        SetFixedWidth(kit::ParseInt(value));
    else if (name == QLatin1String("height"))
        SetFixedHeight(kit::ParseInt(value));
    else if (name == QLatin1String("padding"))
        SetPadding(kit::ParseMargins(value));
    else if (name == QLatin1String("float"))
        SetFloat(kit::ParseBool(value));
    else if (name == QLatin1String("pos"))
        SetFloatPos(kit::ParseRect(value));
    else if (name == QLatin1String("bkcolor"))
        SetBkColor(kit::ParseColor(value));
    else if (name == QLatin1String("bordercolor"))
        SetBorderColor(kit::ParseColor(value));
    else if (name == QLatin1String("bordersize"))
        SetBorderSize(kit::ParseInt(value));
    else if (name == QLatin1String("borderround"))
        SetBorderRound(kit::ParseSize(value));
    else if (name == QLatin1String("bkimage"))
        SetBkImage(value);
    else if (name == QLatin1String("visible"))
        SetVisible(kit::ParseBool(value));
    else if (name == QLatin1String("enabled"))
        SetEnabled(kit::ParseBool(value));
}

void CControlUI::DoPaint(QPainter& painter)
{
    // The border comes last, so it is drawn over the text and images.
    PaintBkColor(painter);
    PaintBkImage(painter);
    PaintStatusImage(painter);
    PaintText(painter);
    PaintBorder(painter);
}

namespace {

QPainterPath RoundedPath(const QRectF& rc, const QSize& round)
{
    QPainterPath path;
    // Both values must be positive; the radii are half of them, so "8,8" gives 4-pixel corners.
    if (round.width() > 0 && round.height() > 0)
        path.addRoundedRect(rc, round.width() / 2.0, round.height() / 2.0);
    else
        path.addRect(rc);
    return path;
}

} // namespace

void CControlUI::PaintBkColor(QPainter& painter)
{
    // 0 means unset, so a fully transparent colour is never painted.
    if (m_dwBkColor == 0)
        return;
    painter.fillPath(RoundedPath(QRectF(m_rcItem), m_szBorderRound), QColor::fromRgba(m_dwBkColor));
}

void CControlUI::PaintBkImage(QPainter& painter)
{
    if (m_sBkImage.isEmpty() || !m_pManager)
        return;
    CRenderEngine::DrawImage(painter, m_pManager, m_rcItem, m_sBkImage);
}

void CControlUI::PaintStatusImage(QPainter&) {}

void CControlUI::PaintText(QPainter&) {}

void CControlUI::PaintBorder(QPainter& painter)
{
    if (m_nBorderSize <= 0 || m_dwBorderColor == 0)
        return;
    // The pen is centred on the path, so the path is inset by half the width to keep the stroke
    // inside m_rcItem; size 2 insets it by 1.
    const qreal half = m_nBorderSize / 2.0;
    QPen pen(QColor::fromRgba(GetAdjustColor(m_dwBorderColor)), m_nBorderSize);
    // save/restore keeps this pen and brush from reaching later painting.
    painter.save();
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(RoundedPath(QRectF(m_rcItem).adjusted(half, half, -half, -half), m_szBorderRound));
    painter.restore();
}

QWidget* CControlUI::GetWidget()
{
    if (QWidget* widget = m_pWidget.data())
        return widget;
    // Off the GUI thread it returns null and creates nothing.
    if (!kit::IsGuiThread())
        return nullptr;
    QWidget* widget = CreateWidget();
    m_pWidget = widget;
    // State is applied once here; later setters update the widget themselves.
    ApplyStateToWidget(widget);
    return widget;
}

QWidget* CControlUI::PeekWidget() const
{
    return m_pWidget.data();
}

void CControlUI::SetManager(CPaintManagerUI* manager, CControlUI* parent)
{
    // Unregisters only from a different manager; the new manager is registered with each call.
    if (m_pManager && m_pManager != manager)
        m_pManager->UnregisterControl(this);
    m_pParent = parent;
    m_pManager = manager;
    if (m_pManager)
        m_pManager->RegisterControl(this);
}

QWidget* CControlUI::CreateWidget()
{
    return new kit::ControlWidget(this);
}

QString CControlUI::AccessibleName() const
{
    // A field is named by the label before it, as the clerk reads the form.
    const QString cls = GetClass();
    // Edit and date fields take the text of the sibling just before them when it is a LabelUI with
    // text; otherwise they use the tool tip, or the name when there is none.
    if (cls == QLatin1String("EditUI") || cls == QLatin1String("DateTimeUI")) {
        if (const auto* parent = dynamic_cast<const CContainerUI*>(m_pParent)) {
            const int index = parent->GetItemIndex(const_cast<CControlUI*>(this));
            const CControlUI* before = index > 0 ? parent->GetItemAt(index - 1) : nullptr;
            if (before != nullptr && before->GetClass() == QLatin1String("LabelUI") && !before->GetText().isEmpty())
                return before->GetText();
        }
        return m_sToolTip.isEmpty() ? m_sName : m_sToolTip;
    }
    // A text of words names the control; a symbol (☰, ✕) is explained by
    // its tool tip.
    const QString text = GetText();
    // "✕" has no letter or digit and falls back to the tool tip, while "清空(C)" keeps its text.
    const bool words = std::any_of(text.begin(), text.end(), [](QChar ch) { return ch.isLetterOrNumber(); });
    if (words)
        return text;
    return m_sToolTip.isEmpty() ? m_sName : m_sToolTip;
}

void CControlUI::UpdateAccessibleName()
{
    if (QWidget* widget = PeekWidget()) {
        widget->setAccessibleName(AccessibleName());
        widget->setAccessibleDescription(m_sToolTip);
    }
}

void CControlUI::ApplyStateToWidget(QWidget* widget)
{
    widget->setAccessibleName(AccessibleName());
    widget->setAccessibleDescription(m_sToolTip);
    widget->setToolTip(m_sToolTip);
    widget->setEnabled(m_bEnabled);
    // Shown or hidden when it joins its parent widget; showing a widget
    // without a parent would open a window.
}

bool CControlUI::PostToGuiThreadIfNeeded(std::function<void()> fn)
{
    // On the GUI thread it returns false without running fn; the caller goes on itself.
    if (kit::IsGuiThread())
        return false;
    // The lambda holds its own copy of m_pAlive, so the destructor's clearing is visible when it
    // runs.
    kit::PostToGuiThread([alive = m_pAlive, fn = std::move(fn)] {
        if (*alive)
            fn();
    });
    return true;
}
