#pragma once

#include "ui/kit/KitDefs.h"

#include <QString>
#include <QStringList>

#include <functional>

// Choosing several files and the clipboard, replaceable like the services
// of DesktopServices.h (which also chooses where to save a file) (tests install
// their own so no dialog blocks). An empty handler restores the desktop's.
// GUI thread.
namespace kit {

// Lets the clerk choose existing files; `filter` as a file dialog takes it
// ("发票文件 (*.pdf *.ofd)"), starting in `startFolder` (a replaced picker
// is not told). The chosen paths, none on cancel.
using OpenFilesPicker = std::function<QStringList(HWND owner, const QString& title, const QString& filter)>;
QStringList PickOpenFiles(HWND owner, const QString& title, const QString& filter, const QString& startFolder = {});
OpenFilesPicker SetOpenFilesPicker(OpenFilesPicker picker);

// Puts text on the clipboard.
void CopyToClipboard(const QString& text);

} // namespace kit
