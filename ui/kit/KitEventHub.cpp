#include "ui/kit/KitEventHub.h"

#include "ui/kit/ButtonWidget.h"
#include "ui/kit/CPaintManagerUI.h"
#include "ui/kit/VirtualKeys.h"
#include "ui/kit/WindowWidget.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>

namespace kit {
namespace {

constexpr const char* kOwnsKeysProperty = "kitOwnsKeys";
KitEventHub* g_hub = nullptr;

bool IsUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
        return true;
    default:
        return false;
    }
}

WindowWidget* KitWindowOf(QWidget* widget)
{
    return widget ? qobject_cast<WindowWidget*>(widget->window()) : nullptr;
}

} // namespace

KitEventHub::KitEventHub(QObject* parent) : QObject(parent)
{
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, &KitEventHub::OnFocusChanged);
}

void KitEventHub::Install()
{
    if (!g_hub && qApp)
        g_hub = new KitEventHub(qApp);
}

void KitEventHub::SetOwnsKeys(QWidget* widget)
{
    if (widget)
        widget->setProperty(kOwnsKeysProperty, true);
}

bool KitEventHub::OwnsKeys(QWidget* widget, QWidget* window)
{
    for (QWidget* w = widget; w && w != window; w = w->parentWidget())
        if (w->property(kOwnsKeysProperty).toBool())
            return true;
    return false;
}

bool KitEventHub::eventFilter(QObject* watched, QEvent* event)
{
    if (!watched->isWidgetType())
        return false;
    const QEvent::Type type = event->type();
    const bool input = IsUserInput(type);
    if (!input && type != QEvent::MouseMove)
        return false;
    auto* receiver = static_cast<QWidget*>(watched);
    WindowWidget* window = KitWindowOf(receiver);
    if (!window)
        return false;
    if (input && window->IsInputBlocked())
        return true;
    switch (type) {
    case QEvent::KeyPress:
        return HandleKeyPress(window, receiver, static_cast<QKeyEvent*>(event));
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        if (CPaintManagerUI* manager = window->PaintManager()) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            manager->SetMousePos(receiver->mapTo(window, mouse->position().toPoint()));
        }
        return false;
    default:
        return false;
    }
}

bool KitEventHub::HandleKeyPress(WindowWidget* window, QWidget* receiver, QKeyEvent* event)
{
    // Act once, where the key is first delivered: at the window's focus.
    // A key the focused control ignores travels up to its parents; those
    // deliveries are not new keys.
    QWidget* focus = window->focusWidget() ? window->focusWidget() : window;
    if (receiver != focus)
        return false;
    if (OfferAccelerator(window, event))
        return true;
    if (OwnsKeys(receiver, window))
        return HandleFieldKey(window, receiver, event);

    QPointer<WindowWidget> guard(window);
    bool passOn = true;
    const WPARAM vk = VirtualKeyFromQtKey(event->key());
    if (vk != 0) {
        const LPARAM lParam = 1 | (event->isAutoRepeat() ? (LPARAM(1) << 30) : 0);
        passOn = window->SendKey(WM_KEYDOWN, vk, lParam);
    }
    for (const QChar ch : event->text()) {
        if (!guard)
            return true;
        if (ch.unicode() < 0x20 || ch.unicode() == 0x7F)
            continue;
        passOn = window->SendKey(WM_CHAR, ch.unicode(), 1) && passOn;
    }
    return !guard || !passOn;
}

bool KitEventHub::OfferAccelerator(WindowWidget* window, QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers();
    // Alt and a letter: the shown button with that access key. It is
    // never text, also without such a button: no field types the letter.
    if ((mods & (Qt::AltModifier | Qt::ControlModifier)) == Qt::AltModifier && event->key() >= Qt::Key_A
        && event->key() <= Qt::Key_Z) {
        if (ButtonWidget* button = ButtonWidget::WithAccessKey(window, QChar(event->key())))
            button->click();
        return true;
    }
    const bool functionKey = event->key() >= Qt::Key_F1 && event->key() <= Qt::Key_F12;
    if (!(mods & Qt::ControlModifier) && !functionKey)
        return false;
    const WPARAM vk = VirtualKeyFromQtKey(event->key());
    if (vk == 0)
        return false;
    const LPARAM lParam = ((mods & Qt::ControlModifier) ? kModCtrl : 0) | ((mods & Qt::ShiftModifier) ? kModShift : 0)
                          | ((mods & Qt::AltModifier) ? kModAlt : 0);
    return window->Send(WM_KIT_ACCELERATOR, vk, lParam) == 1;
}

bool KitEventHub::HandleFieldKey(WindowWidget* window, QWidget* receiver, QKeyEvent* event)
{
    auto* edit = qobject_cast<QLineEdit*>(receiver);
    if (edit == nullptr)
        return false;
    // A function key means nothing to a text field: the window gets it, so
    // F5 runs a query wherever the focus is.
    if (event->key() >= Qt::Key_F1 && event->key() <= Qt::Key_F12) {
        m_burst.Reset();
        if (const WPARAM vk = VirtualKeyFromQtKey(event->key()); vk != 0)
            return !window->SendKey(WM_KEYDOWN, vk, 1);
        return false;
    }
    const auto now = KeyBurst::Clock::now();
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!enter) {
        const QString text = event->text();
        const bool printable = !text.isEmpty() && text.at(0).unicode() >= 0x20 && text.at(0).unicode() != 0x7F;
        if (printable && (event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) == 0)
            m_burst.Typed(edit, edit->text(), edit->cursorPosition(), text, now);
        else
            m_burst.Reset();
        return false;
    }
    if (!m_burst.EndsBurst(edit, now)) {
        m_burst.Reset();
        return false;
    }
    // The burst is taken out of the field while the window looks at it, so
    // that what the window reads there is what the clerk had typed; it goes
    // back in when the window leaves it to the field.
    const QString typed = edit->text();
    const int cursor = edit->cursorPosition();
    KeyBurstMessage message{m_burst.Text(), false};
    const QString before = m_burst.FieldTextBefore();
    const int cursorBefore = m_burst.CursorBefore();
    m_burst.Reset();
    QPointer<QLineEdit> guard(edit);
    edit->setText(before);
    edit->setCursorPosition(cursorBefore);
    emit edit->textEdited(before);
    window->Send(WM_KIT_KEYBURST, 0, reinterpret_cast<LPARAM>(&message));
    if (message.taken || !guard)
        return true;
    guard->setText(typed);
    guard->setCursorPosition(cursor);
    emit guard->textEdited(typed);
    return false;
}

void KitEventHub::OnFocusChanged(QWidget* old, QWidget* now)
{
    QPointer<WindowWidget> oldWindow = KitWindowOf(old);
    WindowWidget* newWindow = KitWindowOf(now);
    if (!oldWindow || oldWindow == newWindow)
        return;
    oldWindow->Send(WM_KILLFOCUS, reinterpret_cast<WPARAM>(static_cast<HWND>(newWindow)), 0);
}

} // namespace kit
