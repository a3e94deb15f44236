/*
 * Reads dropped files from the DroppedFiles that wParam points at, giving no paths or (-1, -1) for
 * a null wParam; accepting drops only toggles the widget's drop flag.
 */
#include "ui/kit/DropFiles.h"

#include "ui/kit/WindowWidget.h"

namespace kit {

void DragAcceptFiles(HWND window, bool accept)
{
    if (window != nullptr)
        window->setAcceptDrops(accept);
}

QStringList DragQueryFiles(WPARAM drop)
{
    const auto* dropped = reinterpret_cast<const DroppedFiles*>(drop);
    return dropped != nullptr ? dropped->paths : QStringList();
}

QPoint DragQueryPoint(WPARAM drop)
{
    const auto* dropped = reinterpret_cast<const DroppedFiles*>(drop);
    return dropped != nullptr ? dropped->point : QPoint(-1, -1);
}

} // namespace kit
