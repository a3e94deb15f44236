#pragma once

#include "ui/kit/KitDefs.h"

#include <QPoint>
#include <QRect>
#include <QString>

#include <memory>

// Operations on a window known only by its handle (any kit window).
namespace kit {

class ScannerInput;

// True while the handle names a live window.
bool IsWindow(HWND hWnd);
// The owner window, null for a window without one.
HWND GetParent(HWND hWnd);
// Walks up the owners to the window that has none.
HWND GetTopLevelOwner(HWND hWnd);
LRESULT SendMessage(HWND hWnd, UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0);
void PostMessage(HWND hWnd, UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0);
QPoint ClientToScreen(HWND hWnd, const QPoint& pt);
QPoint ScreenToClient(HWND hWnd, const QPoint& pt);
QRect GetWindowRect(HWND hWnd);
// Work area of the screen of the window (the primary screen for null).
QRect GetWorkArea(HWND hWnd);
// False while a modal window owned by it runs.
bool IsWindowEnabled(HWND hWnd);
bool IsWindowVisible(HWND hWnd);
// The window that has the keyboard focus, null when none of the kit's.
HWND GetFocusWindow();
// Gives the window the keyboard focus (the window itself, not a child).
void SetFocus(HWND hWnd);
QString GetWindowClassName(HWND hWnd);
// The window a keyboard-wedge scanner's payloads are for: a payload typed
// while another window holds the keyboard (a prompt, a file dialog) never
// acts there and reaches this one as WM_KIT_KEYBURST, marked blocked. The
// window's scanner input is told every key typed into the window's fields
// or while another window holds the keyboard; the window tells it the
// characters it gets itself.
void SetScanWindow(HWND hWnd, std::shared_ptr<ScannerInput> scanner);
// The time of the key message being handled, on the scanner input's clock
// (the key event's own time); a message the program sent itself is timed
// now.
qint64 GetMessageTime();
// Whether the edit a field reports now comes from a scanner's burst of keys
// (its eighth key on, and the field put back when the burst is taken), and
// whether its key began a run of keys: a remark field tells so the clerk's
// own typing from a scan that landed in it.
struct FieldKeyOrigin {
    bool startsRun = true;
    bool scanners = false;
};
FieldKeyOrigin CurrentFieldKeyOrigin();

} // namespace kit
