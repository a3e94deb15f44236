#include "ui/kit/KitEventHub.h"

#include "ui/kit/ButtonWidget.h"
#include "ui/kit/CPaintManagerUI.h"
#include "ui/kit/KeyBurstMessage.h"
#include "ui/kit/VirtualKeys.h"
#include "ui/kit/WindowWidget.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QScopeGuard>

#include <utility>

namespace kit {
namespace {

constexpr const char* kOwnsKeysProperty = "kitOwnsKeys";
constexpr const char* kNeverKeepsFocusProperty = "kitNeverKeepsFocus";
// How long a letter typed in a prompt waits for a scanner's next key before
// it presses its button: longer than a scanner's gap, shorter than a hand's.
constexpr int kAccessKeyWaitMs = 2 * KeyBurst::kScannerGap;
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

bool HasProperty(QWidget* widget, const char* property, const QWidget* stop)
{
    for (QWidget* w = widget; w && w != stop; w = w->parentWidget())
        if (w->property(property).toBool())
            return true;
    return false;
}

// Scanners end a payload with Return; some are set to send a line feed
// (or Ctrl+M, Ctrl+J), which X gives as its own key with that text.
bool IsEnter(const QKeyEvent* event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->text() == QLatin1String("\r")
           || event->text() == QLatin1String("\n");
}

// Shift, Ctrl, Alt and the like: a scanner presses Shift for a capital
// letter inside a payload, so such a key neither continues nor ends a burst.
bool IsModifierOnly(const QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
        return true;
    default:
        return false;
    }
}

// The text a key types, or an empty text for a key that types none (or one
// pressed with Ctrl or Alt).
QString TypedText(const QKeyEvent* event)
{
    const QString text = event->text();
    if (text.isEmpty() || text.at(0).unicode() < 0x20 || text.at(0).unicode() == 0x7F)
        return QString();
    if ((event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier | Qt::GroupSwitchModifier)) != 0)
        return QString();
    return text;
}

// Puts a field back as the scanner input says (as it was before a burst,
// or with the keys typed by hand in it), as if the clerk had typed it.
void RestoreField(QLineEdit* edit, const ScannerInput::Field& state)
{
    edit->setText(state.text);
    edit->setCursorPosition(state.cursor);
    emit edit->textEdited(state.text);
}

} // namespace

KitEventHub::KitEventHub(QObject* parent) : QObject(parent)
{
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, &KitEventHub::OnFocusChanged);
    m_accessKeyTimer.setSingleShot(true);
    connect(&m_accessKeyTimer, &QTimer::timeout, this, &KitEventHub::PressArmedAccessKey);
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
    return HasProperty(widget, kOwnsKeysProperty, window);
}

void KitEventHub::SetNeverKeepsFocus(QWidget* widget)
{
    if (widget)
        widget->setProperty(kNeverKeepsFocusProperty, true);
}

void KitEventHub::SetScanWindow(WindowWidget* window, std::shared_ptr<ScannerInput> scanner)
{
    Install();
    if (!g_hub)
        return;
    g_hub->m_scanWindow = window;
    g_hub->m_scanner = std::move(scanner);
}

ScannerInput::Millis KitEventHub::CurrentKeyTime()
{
    return g_hub && g_hub->m_keyTime ? *g_hub->m_keyTime : ScannerInput::Now();
}

KitEventHub::FieldKey KitEventHub::CurrentFieldKey()
{
    return g_hub ? g_hub->m_fieldKey : FieldKey{};
}

ScannerInput* KitEventHub::Scanner() const
{
    return m_scanWindow ? m_scanner.get() : nullptr;
}

bool KitEventHub::eventFilter(QObject* watched, QEvent* event)
{
    if (!watched->isWidgetType())
        return false;
    const QEvent::Type type = event->type();
    const bool input = IsUserInput(type);
    if (!input && type != QEvent::MouseMove && type != QEvent::InputMethod)
        return false;
    auto* receiver = static_cast<QWidget*>(watched);
    WindowWidget* window = KitWindowOf(receiver);
    if (!window) {
        // A window that is not the kit's (a file dialog): a scanner's keys
        // never act in it either.
        auto* key = static_cast<QKeyEvent*>(event);
        if (type == QEvent::KeyPress && Scanner() && receiver == QApplication::focusWidget())
            return HoldScannerKey(receiver, key, *Scanner(), ScannerInput::TimeOf(key));
        return false;
    }
    if (input && window->IsInputBlocked())
        return true;
    switch (type) {
    case QEvent::KeyPress:
        return HandleKeyPress(window, receiver, static_cast<QKeyEvent*>(event));
    case QEvent::InputMethod:
        // Text an input method commits into a field is typed text too (a
        // scanner's comma in Chinese mode arrives this way): it belongs to
        // the burst of the keys around it.
        if (auto* edit = qobject_cast<QLineEdit*>(receiver); edit && Scanner()) {
            const QString commit = static_cast<QInputMethodEvent*>(event)->commitString();
            if (!commit.isEmpty())
                Scanner()->Committed({edit, edit->text(), edit->cursorPosition()}, commit);
        }
        return false;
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
    if (IsModifierOnly(event))
        return false;
    const ScannerInput::Millis at = ScannerInput::TimeOf(event);
    ScannerInput* scanner = Scanner();
    if (window != m_scanWindow && scanner && HoldScannerKey(receiver, event, *scanner, at))
        return true;
    if (OfferAccelerator(window, event)) {
        if (scanner)
            scanner->EndBurst();
        return true;
    }
    if (OwnsKeys(receiver, window)) {
        auto* edit = qobject_cast<QLineEdit*>(receiver);
        return edit != nullptr && window == m_scanWindow && scanner ? HandleFieldKey(window, edit, event, *scanner, at)
                                                                    : false;
    }
    if (window != m_scanWindow && ArmAccessKey(window, event))
        return true;

    QPointer<WindowWidget> guard(window);
    // The window's own keys are timed as this event, for its scan (a key
    // handled inside another's messages gives the time back after).
    const std::optional<ScannerInput::Millis> outerKeyTime = std::exchange(m_keyTime, at);
    const auto restoreKeyTime = qScopeGuard([this, outerKeyTime] { m_keyTime = outerKeyTime; });
    bool passOn = true;
    const WPARAM vk = IsEnter(event) ? WPARAM(VK_RETURN) : VirtualKeyFromQtKey(event->key());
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

bool KitEventHub::HandleFieldKey(WindowWidget* window, QLineEdit* edit, QKeyEvent* event, ScannerInput& scanner,
                                 ScannerInput::Millis at)
{
    // A function key means nothing to a text field: the window gets it, so
    // F5 runs a query wherever the focus is.
    if (event->key() >= Qt::Key_F1 && event->key() <= Qt::Key_F12) {
        scanner.EndBurst();
        if (const WPARAM vk = VirtualKeyFromQtKey(event->key()); vk != 0)
            return !window->SendKey(WM_KEYDOWN, vk, 1);
        return false;
    }
    if (!IsEnter(event)) {
        const QString text = TypedText(event);
        m_fieldKey.startsRun = !scanner.ContinuesBurstIn(edit, at);
        if (!text.isEmpty())
            scanner.Typed({edit, edit->text(), edit->cursorPosition()}, text, at);
        else
            scanner.EndBurst();
        m_fieldKey.scanners = scanner.IsScannersBurst();
        return false;
    }
    const std::optional<ScannerInput::Burst> burst = scanner.Enter(edit, at);
    if (!burst) {
        m_fieldKey = FieldKey{};
        return false;
    }
    // The field is put back below: those edits are the scanner's too.
    m_fieldKey = FieldKey{false, true};
    // The burst is taken out of the field while the window looks at it, so
    // that what the window reads there is what the clerk had typed; it goes
    // back in when the window leaves it to the field.
    const QString typed = edit->text();
    const int cursor = edit->cursorPosition();
    KeyBurstMessage message;
    message.text = burst->text;
    message.field = edit;
    QPointer<QLineEdit> guard(edit);
    message.keepTyped = [guard, burst = *burst](qsizetype count) {
        if (guard)
            RestoreField(guard, burst.Keeping(count));
    };
    RestoreField(edit, burst->before);
    window->Send(WM_KIT_KEYBURST, 0, reinterpret_cast<LPARAM>(&message));
    if (message.taken || !guard)
        return true;
    RestoreField(guard, {guard.data(), typed, cursor});
    return false;
}

bool KitEventHub::HoldScannerKey(QWidget* receiver, QKeyEvent* event, ScannerInput& scanner, ScannerInput::Millis at)
{
    if (IsModifierOnly(event))
        return false;
    auto* field = qobject_cast<QLineEdit*>(receiver);
    const bool continues = scanner.ContinuesBurst(at);
    if (continues)
        m_accessKeyTimer.stop(); // the letter before was a scanner's first key
    if (IsEnter(event)) {
        const std::optional<ScannerInput::Burst> burst = scanner.Enter(field, at);
        if (!burst)
            return false;
        // A scanner's payload: it never answers the prompt. The field
        // goes back to what the clerk had typed, and the desk is told.
        KeyBurstMessage message;
        message.text = burst->text;
        message.blocked = true;
        if (field && burst->inField)
            RestoreField(field, burst->before);
        if (m_scanWindow)
            m_scanWindow->Send(WM_KIT_KEYBURST, 0, reinterpret_cast<LPARAM>(&message));
        return true;
    }
    const QString text = TypedText(event);
    if (text.isEmpty()) {
        // Tab or Space inside a burst is the scanner's: it moves no focus
        // and presses no button.
        if (continues && (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Space))
            return true;
        scanner.EndBurst();
        return false;
    }
    scanner.Typed({field, field ? field->text() : QString(), field ? field->cursorPosition() : 0}, text, at);
    // Typed into a field, the keys go in (a hand typing fast loses none);
    // elsewhere a scanner's keys after its first are kept from the window.
    return continues && !field;
}

bool KitEventHub::ArmAccessKey(WindowWidget* window, QKeyEvent* event)
{
    if (event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier))
        return false;
    if (event->key() < Qt::Key_A || event->key() > Qt::Key_Z)
        return false;
    if (ButtonWidget::WithAccessKey(window, QChar(event->key())) == nullptr)
        return false;
    m_accessKeyWindow = window;
    m_accessKey = QChar(event->key());
    m_accessKeyTimer.start(kAccessKeyWaitMs);
    return true;
}

void KitEventHub::PressArmedAccessKey()
{
    if (!m_accessKeyWindow)
        return;
    if (ButtonWidget* button = ButtonWidget::WithAccessKey(m_accessKeyWindow, m_accessKey))
        button->click();
    m_accessKeyWindow.clear();
}

void KitEventHub::OnFocusChanged(QWidget* old, QWidget* now)
{
    QPointer<WindowWidget> oldWindow = KitWindowOf(old);
    WindowWidget* newWindow = KitWindowOf(now);
    if (newWindow && HasProperty(now, kNeverKeepsFocusProperty, newWindow)) {
        // Clicked, or taking the focus as its page loads, the start page
        // would keep every key after it: the keyboard goes back to where
        // it was in the window (a field the clerk is typing into), or to
        // the window itself.
        QWidget* back = old && KitWindowOf(old) == newWindow && !HasProperty(old, kNeverKeepsFocusProperty, newWindow)
                            ? old
                            : newWindow;
        back->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (!oldWindow || oldWindow == newWindow)
        return;
    oldWindow->Send(WM_KILLFOCUS, reinterpret_cast<WPARAM>(static_cast<HWND>(newWindow)), 0);
}

} // namespace kit
