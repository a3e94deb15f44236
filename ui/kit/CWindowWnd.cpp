/*
 * Wraps one kit::WindowWidget in a message-driven window object. Most calls run their work on the
 * GUI thread through RunOnGuiThread while the caller waits, and Close and PostMessage queue theirs
 * with PostToGuiThread. Create builds the widget, sends WM_CREATE and may schedule a deferred
 * show. SendMessage feeds the virtual HandleMessage, whose WM_CLOSE default calls DestroyWindow;
 * that sends WM_DESTROY, detaches the widget and deletes it later, and OnWidgetGone then ends a
 * running modal loop with the stored close result and calls OnFinalMessage. m_pAlive is a shared
 * cell nulled by the destructor, so queued messages that outlive the object are dropped.
 */
#include "ui/kit/CWindowWnd.h"

#include "ui/kit/GuiThread.h"
#include "ui/kit/WindowWidget.h"

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QIcon>
#include <QPointer>
#include <QScreen>
#include <QTimer>

namespace {

// Size given to the widget when Create gets CW_USEDEFAULT for either the width or the height;
// m_bDefaultSize records that the size was not chosen.
constexpr int kFallbackWidth = 400;
constexpr int kFallbackHeight = 300;

// Falls back from the widget's screen to the primary screen, and to a fixed rectangle when no
// screen exists at all, so callers always get a usable work area even for a null widget.
QRect AvailableGeometryFor(QWidget* widget)
{
    QScreen* screen = widget ? widget->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

} // namespace

// The cell starts out pointing at this object; posted work holds its own copy of the shared_ptr,
// so the cell outlives the object and can be read safely after it is gone.
CWindowWnd::CWindowWnd() : m_pAlive(std::make_shared<std::atomic<CWindowWnd*>>(this)) {}

CWindowWnd::~CWindowWnd()
{
    // Cleared first so that PostMessage work still in the queue loads null and does nothing
    // instead of reaching a destroyed object.
    m_pAlive->store(nullptr);
    if (kit::WindowWidget* widget = m_pWidget) {
        m_pWidget = nullptr;
        // Detached before deletion so that events the widget still gets no longer call back into
        // this half-destroyed object.
        widget->DetachOwner();
        // A QWidget may only be deleted on its own thread; from another thread the deletion is
        // queued to the widget through deleteLater.
        if (kit::IsGuiThread())
            delete widget;
        else
            QMetaObject::invokeMethod(widget, "deleteLater", Qt::QueuedConnection);
    }
}

HWND CWindowWnd::GetHWND() const
{
    return m_pWidget;
}

HWND CWindowWnd::Create(HWND hwndParent, const QString& name, DWORD style, DWORD exStyle, int x,
                        int y, int cx, int cy, void*)
{
    HWND result = nullptr;
    // Capturing by reference is valid only because RunOnGuiThread waits for the lambda to finish
    // before Create returns.
    kit::RunOnGuiThread([&] { result = CreateOnGuiThread(hwndParent, name, style, exStyle, x, y, cx, cy); });
    return result;
}

HWND CWindowWnd::CreateOnGuiThread(HWND hwndParent, const QString& name, DWORD style, DWORD exStyle,
                                   int x, int y, int cx, int cy)
{
    // A second Create returns the existing widget unchanged: flags, title and size stay as they
    // were first set.
    if (m_pWidget)
        return m_pWidget;
    // Every window is frameless. WS_EX_TOOLWINDOW takes precedence and gives a tool window;
    // otherwise a parent makes a dialog and no parent a plain top-level window.
    Qt::WindowFlags flags = Qt::FramelessWindowHint;
    if (exStyle & WS_EX_TOOLWINDOW)
        flags |= Qt::Tool;
    else if (hwndParent)
        flags |= Qt::Dialog;
    else
        flags |= Qt::Window;
    auto* widget = new kit::WindowWidget(this, hwndParent, flags);
    widget->setWindowTitle(name);
    // Layered windows never take activation when shown, so they also get WA_ShowWithoutActivating.
    if (exStyle & WS_EX_LAYERED) {
        widget->SetLayered(true);
        widget->setAttribute(Qt::WA_ShowWithoutActivating);
    }
    // One CW_USEDEFAULT is enough: cx 500 with cy CW_USEDEFAULT still gives 400x300, and the flag
    // is set.
    widget->m_bDefaultSize = (cx == CW_USEDEFAULT || cy == CW_USEDEFAULT);
    widget->resize(widget->m_bDefaultSize ? QSize(kFallbackWidth, kFallbackHeight) : QSize(cx, cy));
    if (x != CW_USEDEFAULT && y != CW_USEDEFAULT)
        widget->move(x, y);
    m_pWidget = widget;

    // The WM_CREATE handler may destroy the window itself; the QPointer turns null then and Create
    // returns null without touching the freed widget.
    QPointer<kit::WindowWidget> guard(widget);
    const LRESULT created = widget->Send(WM_CREATE, 0, 0);
    if (!guard)
        return nullptr;
    if (created == -1) {
        // Creation failed: the window never existed for the object, so no
        // final message (a self-deleting object stays with its caller).
        qWarning("Kestrin: window %s could not be created", qUtf8Printable(GetWindowClassName()));
        // Detach and stop timers before deleteLater so no timer or event reaches the object
        // meanwhile. OnWidgetGone is not called on this path, so OnFinalMessage never runs for a
        // failed creation.
        widget->DetachOwner();
        widget->StopAllTimers();
        m_pWidget = nullptr;
        widget->deleteLater();
        return nullptr;
    }
    // Keys go to the window itself, not to the first edit box, unless the
    // window gave a control the focus as it was laid out (a prompt's 取消).
    if (!widget->focusWidget())
        widget->setFocus(Qt::OtherFocusReason);
    if (style & WS_VISIBLE) {
        // The show waits for a zero-delay timer so the caller can still CenterWindow or resize
        // first. Any explicit ShowWindow clears m_bShowPending, and DetachOwner makes Owner()
        // null, so in either case the deferred show does nothing.
        widget->m_bShowPending = true;
        // Same rule as above: a layered window appears without taking activation.
        const bool activate = !(exStyle & WS_EX_LAYERED);
        QTimer::singleShot(0, widget, [widget, activate] {
            if (widget->m_bShowPending && widget->Owner())
                widget->Owner()->ShowWindow(true, activate);
        });
    }
    return widget;
}

void CWindowWnd::ShowWindow(bool show, bool takeFocus)
{
    kit::RunOnGuiThread([&] {
        kit::WindowWidget* widget = m_pWidget;
        if (!widget)
            return;
        // An explicit show or hide cancels the deferred show that Create may have scheduled.
        widget->m_bShowPending = false;
        if (!show) {
            widget->hide();
            return;
        }
        if (takeFocus) {
            widget->show();
            widget->raise();
            widget->activateWindow();
            // Focus goes back to the control that last had it inside the window, or to the window
            // itself when there is none.
            QWidget* focus = widget->focusWidget();
            (focus ? focus : widget)->setFocus(Qt::ActiveWindowFocusReason);
        } else {
            // The attribute is set only for this show and then restored, so a layered window keeps
            // its own WS_EX_LAYERED setting.
            const bool noActivate = widget->testAttribute(Qt::WA_ShowWithoutActivating);
            widget->setAttribute(Qt::WA_ShowWithoutActivating, true);
            widget->show();
            widget->setAttribute(Qt::WA_ShowWithoutActivating, noActivate);
        }
    });
}

UINT CWindowWnd::ShowModal()
{
    UINT result = 0;
    // Off the GUI thread the modal loop runs there while this thread waits;
    // the object may be gone when it returns.
    kit::RunOnGuiThread([&] { result = ShowModalOnGuiThread(); });
    // Returns 0 when no widget exists, for example after WM_CREATE returned -1; otherwise returns
    // the exit code that OnWidgetGone passes to the loop.
    return result;
}

UINT CWindowWnd::ShowModalOnGuiThread()
{
    kit::WindowWidget* widget = m_pWidget;
    if (!widget)
        return 0;
    // Held as a QPointer because the owner may be deleted while the nested loop runs.
    QPointer<kit::WindowWidget> owner = widget->OwnerWindow();
    if (owner)
        owner->BlockInput(true);
    ShowWindow(true, true);

    QEventLoop loop;
    // OnWidgetGone exits the loop through this pointer; the loop object lives on this stack frame
    // until exec returns.
    m_pModalLoop = &loop;
    const int result = loop.exec(QEventLoop::DialogExec);
    // `this` may have been deleted by OnFinalMessage: touch locals only.
    if (owner) {
        owner->BlockInput(false);
        // The owner is reactivated only if no other block remains and it is visible, so a
        // still-running second modal window keeps the focus.
        if (!owner->IsInputBlocked() && owner->isVisible()) {
            owner->activateWindow();
            if (!owner->focusWidget())
                owner->setFocus(Qt::ActiveWindowFocusReason);
        }
    }
    return static_cast<UINT>(result);
}

void CWindowWnd::Close(UINT result)
{
    // Posted so the call returns at once from any thread. The result travels as wParam and is
    // stored in m_nCloseResult when SendMessage handles WM_CLOSE.
    PostMessage(WM_CLOSE, result, 0);
}

void CWindowWnd::CenterWindow()
{
    kit::RunOnGuiThread([&] {
        kit::WindowWidget* widget = m_pWidget;
        if (!widget)
            return;
        QWidget* owner = widget->parentWidget();
        // Example: work area 1920x1040 at 0,0, visible owner frame 400x300 at 1700,100 (centre
        // 1900,250), window 300x200. The centred rectangle starts at 1750,150, its right edge 2049
        // exceeds 1919, and moveRight gives left 1620.
        const QRect workArea = AvailableGeometryFor(owner ? owner : widget);
        QRect around = workArea;
        if (owner && owner->isVisible() && !owner->isMinimized())
            around = owner->frameGeometry();
        QRect rc(QPoint(0, 0), widget->size());
        rc.moveCenter(around.center());
        if (rc.right() > workArea.right())
            rc.moveRight(workArea.right());
        if (rc.bottom() > workArea.bottom())
            rc.moveBottom(workArea.bottom());
        // Left and top are clamped after right and bottom, so a window larger than the work area
        // keeps its top-left corner visible.
        if (rc.left() < workArea.left())
            rc.moveLeft(workArea.left());
        if (rc.top() < workArea.top())
            rc.moveTop(workArea.top());
        widget->move(rc.topLeft());
    });
}

void CWindowWnd::SetIcon(const QIcon& icon)
{
    // The icon's address goes through lParam. This works only because SendMessage waits for
    // HandleMessage to finish; posting it would leave a dangling pointer.
    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(&icon));
}

void CWindowWnd::SetWindowText(const QString& text)
{
    kit::RunOnGuiThread([&] {
        if (m_pWidget)
            m_pWidget->setWindowTitle(text);
    });
}

QString CWindowWnd::GetWindowText() const
{
    QString text;
    kit::RunOnGuiThread([&] {
        if (m_pWidget)
            text = m_pWidget->windowTitle();
    });
    return text;
}

LRESULT CWindowWnd::SendMessage(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    kit::RunOnGuiThread([&] {
        if (!m_pWidget)
            return;
        // The close result is stored before dispatch, so a modal loop ends with it even when an
        // override of HandleMessage handles WM_CLOSE and destroys the window itself.
        if (uMsg == WM_CLOSE)
            m_nCloseResult = static_cast<UINT>(wParam);
        result = HandleMessage(uMsg, wParam, lParam);
    });
    return result;
}

void CWindowWnd::PostMessage(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    // Captures the shared alive cell, not `this`, and checks it on the GUI thread; a message
    // posted after the object is gone is silently dropped.
    kit::PostToGuiThread([alive = m_pAlive, uMsg, wParam, lParam] {
        if (CWindowWnd* self = alive->load())
            self->SendMessage(uMsg, wParam, lParam);
    });
}

QRect CWindowWnd::GetWindowRect() const
{
    QRect rc;
    kit::RunOnGuiThread([&] {
        if (m_pWidget)
            rc = m_pWidget->geometry();
    });
    return rc;
}

QRect CWindowWnd::GetClientRect() const
{
    QRect rc;
    kit::RunOnGuiThread([&] {
        if (m_pWidget)
            rc = m_pWidget->rect();
    });
    return rc;
}

QPoint CWindowWnd::ClientToScreen(const QPoint& pt) const
{
    QPoint result = pt;
    kit::RunOnGuiThread([&] {
        if (m_pWidget)
            result = m_pWidget->mapToGlobal(pt);
    });
    return result;
}

void CWindowWnd::MoveWindow(int x, int y)
{
    kit::RunOnGuiThread([&] {
        if (m_pWidget)
            m_pWidget->move(x, y);
    });
}

void CWindowWnd::ResizeClient(int cx, int cy)
{
    kit::RunOnGuiThread([&] {
        if (m_pWidget)
            m_pWidget->resize(cx, cy);
    });
}

bool CWindowWnd::IsMaximized() const
{
    return m_pWidget && m_pWidget->isMaximized();
}

QByteArray CWindowWnd::SaveGeometry() const
{
    QByteArray geometry;
    kit::RunOnGuiThread([&] {
        if (m_pWidget)
            geometry = m_pWidget->saveGeometry();
    });
    return geometry;
}

bool CWindowWnd::RestoreGeometry(const QByteArray& geometry)
{
    bool restored = false;
    kit::RunOnGuiThread([&] {
        // An empty value returns false without calling restoreGeometry.
        if (m_pWidget && !geometry.isEmpty())
            restored = m_pWidget->restoreGeometry(geometry);
    });
    return restored;
}

void CWindowWnd::SetWindowPos(const QRect& rc, UINT flags)
{
    kit::RunOnGuiThread([&] {
        if (!m_pWidget)
            return;
        if (!(flags & SWP_NOMOVE))
            m_pWidget->move(rc.topLeft());
        if (!(flags & SWP_NOSIZE))
            m_pWidget->resize(rc.size());
    });
}

bool CWindowWnd::IsMinimized() const
{
    bool minimized = false;
    kit::RunOnGuiThread([&] { minimized = m_pWidget && m_pWidget->isMinimized(); });
    return minimized;
}

bool CWindowWnd::IsVisible() const
{
    bool visible = false;
    kit::RunOnGuiThread([&] { visible = m_pWidget && m_pWidget->isVisible(); });
    return visible;
}

QRect CWindowWnd::GetWorkArea() const
{
    QRect rc;
    kit::RunOnGuiThread([&] { rc = AvailableGeometryFor(m_pWidget); });
    return rc;
}

void CWindowWnd::SetWindowRegion(const QRegion& region)
{
    kit::RunOnGuiThread([&] {
        if (m_pWidget)
            m_pWidget->SetUserRegion(region);
    });
}

void CWindowWnd::UpdateLayered(const QImage& image)
{
    kit::RunOnGuiThread([&] {
        if (m_pWidget)
            m_pWidget->SetLayeredImage(image);
    });
}

bool CWindowWnd::SetTimer(UINT id, UINT elapseMs)
{
    bool ok = false;
    // Returns false when there is no widget, as does KillTimer.
    kit::RunOnGuiThread([&] { ok = m_pWidget && m_pWidget->StartTimer(id, elapseMs); });
    return ok;
}

bool CWindowWnd::KillTimer(UINT id)
{
    bool ok = false;
    kit::RunOnGuiThread([&] { ok = m_pWidget && m_pWidget->StopTimer(id); });
    return ok;
}

LRESULT CWindowWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    kit::WindowWidget* widget = m_pWidget;
    switch (uMsg) {
    case WM_CLOSE:
        DestroyWindow();
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits of a system command are masked off before comparing with SC_MINIMIZE,
        // SC_RESTORE and SC_MAXIMIZE. Restore and maximise go through the kit helpers for
        // frameless windows.
        if (widget && (wParam & 0xFFF0) == SC_MINIMIZE)
            widget->showMinimized();
        else if (widget && (wParam & 0xFFF0) == SC_RESTORE)
            kit::RestoreFrameless(widget);
        else if (widget && (wParam & 0xFFF0) == SC_MAXIMIZE)
            kit::MaximizeFrameless(widget);
        return 0;
    case WM_SETICON:
        if (widget && lParam)
            widget->AddIcon(*reinterpret_cast<const QIcon*>(lParam));
        return 0;
    case WM_KEYDOWN:
    case WM_CHAR:
        // Calls MarkKeyDefault, which lets a key that reaches the base handler go on to the
        // focused control, as the class comment describes.
        if (widget)
            widget->MarkKeyDefault();
        return 0;
    case WM_NCACTIVATE:
        return 1;
    default:
        return 0;
    }
}

QString CWindowWnd::GetWindowClassName() const
{
    return QString();
}

void CWindowWnd::OnFinalMessage(HWND) {}

CWindowWnd* CWindowWnd::FromHandle(HWND hWnd)
{
    // A kit HWND is the WindowWidget itself, and its Owner() is null once it has been detached.
    return hWnd ? hWnd->Owner() : nullptr;
}

void CWindowWnd::DestroyWindow()
{
    kit::WindowWidget* widget = m_pWidget;
    if (!widget)
        return;
    // WM_DESTROY is sent while the widget is still attached. m_pWidget is read again afterwards
    // because the handler may already have destroyed the window.
    HandleMessage(WM_DESTROY, 0, 0);
    widget = m_pWidget;
    if (!widget)
        return;
    widget->StopAllTimers();
    widget->DetachOwner();
    m_pWidget = nullptr;
    widget->hide();
    // Deleted from the event loop: we may be inside one of its events.
    widget->deleteLater();
    // OnWidgetGone does the rest of the teardown (modal exit and OnFinalMessage) for both this
    // path and a widget that is deleted by someone else.
    OnWidgetGone(widget);
}

void CWindowWnd::OnWidgetGone(HWND hWnd)
{
    m_pWidget = nullptr;
    if (m_pModalLoop) {
        // The modal loop ends with the last WM_CLOSE result, or IDOK when the window went without
        // one.
        static_cast<QEventLoop*>(m_pModalLoop)->exit(static_cast<int>(m_nCloseResult));
        m_pModalLoop = nullptr;
    }
    // Called last, because OnFinalMessage may delete this object.
    OnFinalMessage(hWnd);
}
