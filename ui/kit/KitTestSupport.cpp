/*
 * Drives kit windows in tests with real Qt input. Clicks and keys go through QTest or sendEvent to
 * the widget a user's input would reach, so event filters and the controls' own handlers run as
 * they would by hand. Windows are found among Qt's top-level widgets by their owner's class name.
 * Waits pump the event loop in short slices until a condition holds or a deadline passes. Deferred
 * actions run from a polling timer on the application object, so they fire while the test is
 * blocked inside a modal loop. Focus queries map Qt's focused widget back to the window's control
 * tree.
 */
#include "ui/kit/KitTestSupport.h"

#include "ui/kit/CButtonUI.h"
#include "ui/kit/CContainerUI.h"
#include "ui/kit/CControlUI.h"
#include "ui/kit/CPaintManagerUI.h"
#include "ui/kit/CListUI.h"
#include "ui/kit/CWindowWnd.h"
#include "ui/kit/INotifyUI.h"
#include "ui/kit/VirtualKeys.h"
#include "ui/kit/WindowWidget.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>
#include <QTest>
#include <QTimer>

namespace kit::test {
namespace {

// The widget keys would reach: the window's focused child, or the window itself when no child has
// the focus.
QWidget* FocusTarget(HWND hWnd)
{
    QWidget* focus = hWnd->focusWidget();
    return focus ? focus : hWnd;
}

// The widget that receives mouse input at the centre of the control.
QWidget* MouseTarget(CControlUI* control, QPoint& local)
{
    // A null control, a control without a widget or a hidden widget all yield null, so the callers
    // return false instead of clicking.
    QWidget* widget = control ? control->PeekWidget() : nullptr;
    if (!widget || !widget->isVisible())
        return nullptr;
    local = widget->rect().center();
    // An item view takes mouse input on its viewport, so both the target and the point are taken
    // in the viewport's own coordinates.
    if (auto* view = qobject_cast<QAbstractItemView*>(widget)) {
        local = view->viewport()->rect().center();
        return view->viewport();
    }
    // A child at the centre, such as the inner line edit of a composite control, gets the click in
    // its own coordinates, as a real click there would.
    QWidget* child = widget->childAt(local);
    if (child) {
        local = child->mapFrom(widget, local);
        return child;
    }
    return widget;
}

// Activation is requested only when needed, and one processEvents lets it be handled before the
// click or focus change that follows.
void EnsureActive(HWND hWnd)
{
    if (!hWnd)
        return;
    if (!hWnd->isActiveWindow()) {
        hWnd->activateWindow();
        QApplication::processEvents();
    }
}

} // namespace

void ProcessEvents(int ms)
{
    // Runs processEvents once even for zero, so ProcessEvents() just flushes pending events; a
    // negative ms adds no wait.
    QApplication::processEvents();
    if (ms > 0)
        QTest::qWait(ms);
}

// An already true condition returns at once without touching the event loop. On expiry the
// condition is checked once more, so a state reached during the last slice still counts. Each
// round processes events for at most 10 ms, then qWait(5) runs the loop again.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return condition();
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QTest::qWait(5);
    }
    return true;
}

// Windows without an owner and hidden ones are skipped. Among matches the highest m_nSerial wins:
// with serials 3 and 7, the window with serial 7 is returned.
HWND FindWindow(const QString& className)
{
    WindowWidget* newest = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<WindowWidget*>(widget);
        if (!window || !window->Owner() || !window->isVisible())
            continue;
        if (window->Owner()->GetWindowClassName() != className)
            continue;
        if (!newest || window->m_nSerial > newest->m_nSerial)
            newest = window;
    }
    return newest;
}

HWND WaitForWindow(const QString& className, int timeoutMs)
{
    HWND found = nullptr;
    // The lambda keeps the last match in found, so the window returned is the one that ended the
    // wait; null on timeout.
    WaitUntil([&] { return (found = FindWindow(className)) != nullptr; }, timeoutMs);
    return found;
}

bool WaitForWindowGone(HWND hWnd, int timeoutMs)
{
    // The QPointer turns null when the widget is deleted; a live window whose Owner is null also
    // counts as gone.
    QPointer<QWidget> guard(hWnd);
    return WaitUntil([&] { return !guard || !static_cast<WindowWidget*>(guard.data())->Owner(); },
                     timeoutMs);
}

namespace {

void WhenWindowReady(const QString& className, std::function<void(HWND)> action, int timeoutMs,
                     bool modal)
{
    // Parented to qApp so it outlives this call; it deletes itself with deleteLater on success or
    // timeout. The elapsed timer is shared so every copy of the lambda measures from the same
    // start. Polls every 10 ms.
    auto* timer = new QTimer(qApp);
    auto elapsed = std::make_shared<QElapsedTimer>();
    elapsed->start();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        HWND window = FindWindow(className);
        // In modal mode a shown window is not enough: its owner must already be in its modal loop,
        // so an action that closes the window does so from inside that loop.
        if (window && (!modal || (window->Owner() && window->Owner()->IsInModalLoop()))) {
            // Stopped before the action runs, so an action that enters an event loop does not get
            // a second call from the next tick.
            timer->stop();
            timer->deleteLater();
            action(window);
            return;
        }
        // After the timeout the timer just goes away; the action is never called.
        if (elapsed->elapsed() > timeoutMs) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

} // namespace

void WhenWindowShown(const QString& className, std::function<void(HWND)> action, int timeoutMs)
{
    WhenWindowReady(className, std::move(action), timeoutMs, false);
}

void WhenModalWindowShown(const QString& className, std::function<void(HWND)> action, int timeoutMs)
{
    WhenWindowReady(className, std::move(action), timeoutMs, true);
}

bool Click(CControlUI* control)
{
    QPoint local;
    QWidget* target = MouseTarget(control, local);
    if (!target)
        return false;
    EnsureActive(qobject_cast<WindowWidget*>(target->window()));
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, local);
    return true;
}

bool Click(HWND hWnd, const QString& controlName)
{
    if (!hWnd || !hWnd->PaintManager())
        return false;
    return Click(hWnd->PaintManager()->FindControl(controlName));
}

void Notify(INotifyUI& receiver, const QString& type, const QString& senderName)
{
    // The sender is a temporary button on this stack frame; pSender is only valid during the
    // Notify call.
    CButtonUI sender;
    sender.SetName(senderName);
    TNotifyUI msg;
    msg.sType = type;
    msg.pSender = &sender;
    receiver.Notify(msg);
}

bool ClickAt(HWND hWnd, const QPoint& clientPt)
{
    if (!hWnd)
        return false;
    // The deepest child under the point gets the click, with the point mapped into its
    // coordinates; the window itself when no child is there.
    QWidget* target = hWnd->childAt(clientPt);
    if (!target)
        target = hWnd;
    EnsureActive(hWnd);
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(hWnd, clientPt));
    return true;
}

bool RightClick(CControlUI* control)
{
    QPoint local;
    QWidget* target = MouseTarget(control, local);
    if (!target)
        return false;
    // Unlike Click, the window is not activated first.
    QTest::mouseClick(target, Qt::RightButton, Qt::NoModifier, local);
    return true;
}

bool ClickListRow(CControlUI* list, int row, bool addToSelection)
{
    // Only a CListUI whose widget is a QTableView can be clicked; anything else returns false.
    auto* listControl = dynamic_cast<CListUI*>(list);
    auto* view = listControl ? qobject_cast<QTableView*>(listControl->PeekWidget()) : nullptr;
    if (!view)
        return false;
    // Pending rows are flushed first so the row exists in the model; otherwise the index is
    // invalid, its visualRect is empty and false is returned.
    listControl->FlushPendingRows();
    const QModelIndex index = view->model()->index(row, 0);
    // Scrolling first puts the row's rect inside the viewport, where the click at its centre
    // lands.
    view->scrollTo(index);
    const QRect rc = view->visualRect(index);
    if (!rc.isValid())
        return false;
    EnsureActive(qobject_cast<WindowWidget*>(view->window()));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, addToSelection ? Qt::ControlModifier : Qt::NoModifier,
                      rc.center());
    return true;
}

bool DoubleClick(CControlUI* control)
{
    QPoint local;
    QWidget* target = MouseTarget(control, local);
    if (!target)
        return false;
    QTest::mouseDClick(target, Qt::LeftButton, Qt::NoModifier, local);
    return true;
}

void TypeText(HWND hWnd, const QString& text)
{
    if (!hWnd)
        return;
    for (const QChar ch : text) {
        // The target is read again for each character, since Enter or Tab may move the focus or
        // close the window; the QPointer notices a target deleted while handling the press.
        QPointer<QWidget> target = FocusTarget(hWnd);
        if (ch == QLatin1Char('\n') || ch == QLatin1Char('\r')) {
            QTest::keyClick(target, Qt::Key_Return);
            continue;
        }
        if (ch == QLatin1Char('\t')) {
            QTest::keyClick(target, Qt::Key_Tab);
            continue;
        }
        const char16_t code = ch.unicode();
        int key = 0;
        Qt::KeyboardModifiers mods = Qt::NoModifier;
        // 'c' becomes Key_A + 2, which is Key_C; 'C' becomes Key_C with Shift; other ASCII values
        // are used as the key itself ('5' gives Key_5); anything else is Key_unknown with the
        // character still in the event's text.
        if (code >= 'a' && code <= 'z') {
            key = Qt::Key_A + (code - 'a');
        } else if (code >= 'A' && code <= 'Z') {
            key = Qt::Key_A + (code - 'A');
            mods = Qt::ShiftModifier;
        } else if (code < 0x80) {
            key = code;
        } else {
            key = Qt::Key_unknown;
        }
        QKeyEvent press(QEvent::KeyPress, key, mods, QString(ch));
        QKeyEvent release(QEvent::KeyRelease, key, mods, QString(ch));
        QApplication::sendEvent(target, &press);
        // The release is sent only if the target survived its press.
        if (target)
            QApplication::sendEvent(target, &release);
    }
    QApplication::processEvents();
}

void PressKey(HWND hWnd, WPARAM vk)
{
    if (!hWnd)
        return;
    const int key = QtKeyFromVirtualKey(vk);
    // A VK code with no mapping (0) is sent as Key_unknown.
    QTest::keyClick(FocusTarget(hWnd), static_cast<Qt::Key>(key ? key : int(Qt::Key_unknown)));
    QApplication::processEvents();
}

bool TypeInto(CControlUI* control, const QString& text)
{
    if (!FocusControl(control))
        return false;
    // FocusControl succeeded, so the control's widget exists here.
    auto* window = qobject_cast<WindowWidget*>(control->PeekWidget()->window());
    TypeText(window, text);
    return true;
}

void FocusWindow(HWND hWnd)
{
    if (!hWnd)
        return;
    EnsureActive(hWnd);
    hWnd->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
}

bool FocusControl(CControlUI* control)
{
    QWidget* widget = control ? control->PeekWidget() : nullptr;
    if (!widget || !widget->isVisible())
        return false;
    EnsureActive(qobject_cast<WindowWidget*>(widget->window()));
    // A composite control gets the focus on its inner line edit; a widget that is itself a line
    // edit, or has none inside, is focused directly. MouseFocusReason matches a click.
    if (auto* edit = widget->findChild<QLineEdit*>(); edit && !qobject_cast<QLineEdit*>(widget))
        edit->setFocus(Qt::MouseFocusReason);
    else
        widget->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    // The result comes from the actual focus, since setFocus can be refused.
    return ControlHasFocus(control);
}

bool WindowHasFocus(HWND hWnd)
{
    // A focused child makes this false; only the window itself counts.
    return hWnd && hWnd->focusWidget() == hWnd;
}

bool ControlHasFocus(CControlUI* control)
{
    QWidget* widget = control ? control->PeekWidget() : nullptr;
    if (!widget)
        return false;
    QWidget* focus = widget->window()->focusWidget();
    return focus && (focus == widget || widget->isAncestorOf(focus));
}

namespace {

CControlUI* ControlOwningWidget(CControlUI* control, QWidget* focus)
{
    if (!control)
        return nullptr;
    // Children are searched before the container itself, so the innermost owner wins: an edit
    // inside a panel yields the edit's name, not the panel's.
    if (auto* container = dynamic_cast<CContainerUI*>(control))
        for (int i = 0; i < container->GetCount(); ++i)
            if (CControlUI* found = ControlOwningWidget(container->GetItemAt(i), focus))
                return found;
    QWidget* widget = control->PeekWidget();
    if (widget && (widget == focus || widget->isAncestorOf(focus)))
        return control;
    return nullptr;
}

} // namespace

QString FocusedControlName(HWND hWnd)
{
    if (!hWnd || !hWnd->PaintManager())
        return QString();
    QWidget* focus = hWnd->focusWidget();
    // Empty both when nothing has the focus and when the window itself has it.
    if (!focus || focus == hWnd)
        return QString();
    CControlUI* control = ControlOwningWidget(hWnd->PaintManager()->GetRoot(), focus);
    return control ? control->GetName() : QString();
}

bool SaveScreenshot(HWND hWnd, const QString& pngPath)
{
    if (!hWnd)
        return false;
    // False when the grab or the file write fails.
    return hWnd->grab().save(pngPath, "PNG");
}

} // namespace kit::test
