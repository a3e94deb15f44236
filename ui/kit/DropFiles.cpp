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
    const auto* paths = reinterpret_cast<const QStringList*>(drop);
    return paths != nullptr ? *paths : QStringList();
}

} // namespace kit
