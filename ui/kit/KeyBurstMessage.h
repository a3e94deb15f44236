#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace kit {

// What a window is handed with WM_KIT_KEYBURST: a scanner's payload, ended
// by its Enter. `blocked` says that it arrived while a prompt or another
// window held the keyboard, which neither saw nor answered it.
struct KeyBurstMessage {
    QString text;
    bool blocked = false;
    bool taken = false;
    // The field it was typed into, null when none.
    QWidget* field = nullptr;
    // For a burst typed into a field: puts its first `count` characters
    // back into the field, as the clerk's own typing that ran into the
    // scan. Empty for a blocked burst.
    std::function<void(qsizetype count)> keepTyped;
};

} // namespace kit
