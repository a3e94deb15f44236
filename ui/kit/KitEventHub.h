#pragma once

#include "ui/kit/ScannerInput.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <optional>

class QKeyEvent;
class QLineEdit;
class QWidget;

namespace kit {

class WindowWidget;

// The kit's application-wide event filter (one per process, GUI thread):
// - keys pressed while a kit window's own focus is on the window or on a
//   control that does not edit text become WM_KEYDOWN / WM_CHAR first;
// - input to a window blocked by a modal window it owns is dropped;
// - the last mouse position in a window is recorded for notifications;
// - a window losing the keyboard focus to another window gets WM_KILLFOCUS;
// - a scanner's burst of keys ended by Enter in a text field is offered to
//   its window (WM_KIT_KEYBURST) before the field acts on the Enter;
// - a burst typed while another window holds the keyboard (a prompt, a
//   file dialog) never acts there: it is handed to the window that takes
//   scans, marked as blocked;
// - a widget that must never keep the keyboard (the start page's browser)
//   hands the focus back to its window.
class KitEventHub : public QObject {
    Q_OBJECT
public:
    static void Install();

    // Marks a widget whose keys belong to it (edit boxes, date fields):
    // they never become window messages.
    static void SetOwnsKeys(QWidget* widget);
    static bool OwnsKeys(QWidget* widget, QWidget* window);
    // Marks a widget that may be clicked but never keeps the keyboard focus.
    static void SetNeverKeepsFocus(QWidget* widget);
    // The window that a scanner's keys are meant for (the desk), and its
    // scanner input, which is told the keys typed into the window's fields
    // or while another window holds the keyboard.
    static void SetScanWindow(WindowWidget* window, std::shared_ptr<ScannerInput> scanner);
    // The time of the key being handled now, on the scanner input's clock;
    // a message the program sends itself is timed when it is handled.
    static ScannerInput::Millis CurrentKeyTime();
    // The key typed into a field that is being handled now (its edit is
    // reported before the next key comes): whether it began a run of keys,
    // and whether that run is a scanner's by now.
    struct FieldKey {
        bool startsRun = true;
        bool scanners = false;
    };
    static FieldKey CurrentFieldKey();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit KitEventHub(QObject* parent);
    bool HandleKeyPress(WindowWidget* window, QWidget* receiver, QKeyEvent* event);
    // Keys typed into a text field: true when the key is consumed.
    // Ctrl+key and function keys go to the window first (WM_KIT_ACCELERATOR).
    bool OfferAccelerator(WindowWidget* window, QKeyEvent* event);
    bool HandleFieldKey(WindowWidget* window, QLineEdit* edit, QKeyEvent* event, ScannerInput& scanner,
                        ScannerInput::Millis at);
    // A key for a window other than the scan window (a prompt, a menu, a
    // file dialog): true when it is a scanner's and is kept from it.
    bool HoldScannerKey(QWidget* receiver, QKeyEvent* event, ScannerInput& scanner, ScannerInput::Millis at);
    // A letter typed by hand in a prompt presses the button with that
    // access key, unless a scanner's next key follows at once.
    bool ArmAccessKey(WindowWidget* window, QKeyEvent* event);
    void PressArmedAccessKey();
    void OnFocusChanged(QWidget* old, QWidget* now);
    // The scan window's scanner input, null while there is no scan window.
    ScannerInput* Scanner() const;

    FieldKey m_fieldKey;
    QPointer<WindowWidget> m_scanWindow;
    // Shared with the window: whichever goes last lets it go.
    std::shared_ptr<ScannerInput> m_scanner;
    // The time of the key whose messages the window is handling.
    std::optional<ScannerInput::Millis> m_keyTime;
    QTimer m_accessKeyTimer;
    QPointer<WindowWidget> m_accessKeyWindow;
    QChar m_accessKey;
};

} // namespace kit
