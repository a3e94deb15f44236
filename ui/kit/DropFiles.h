#pragma once

#include "ui/kit/KitDefs.h"

#include <QPoint>
#include <QStringList>

// Files dropped on a window, as the program's platform offers them: a
// window asks for them once, then gets WM_DROPFILES with every drop of
// local files or folders and reads the paths from the message.
namespace kit {

void DragAcceptFiles(HWND window, bool accept);
// What a WM_DROPFILES message's wParam points to.
struct DroppedFiles {
    QStringList paths;
    QPoint point; // where they were dropped, in the window's client coordinates
};

// The paths of a WM_DROPFILES message's wParam; only during that message.
QStringList DragQueryFiles(WPARAM drop);
// Where the files were dropped, in the window's client coordinates.
QPoint DragQueryPoint(WPARAM drop);

} // namespace kit
