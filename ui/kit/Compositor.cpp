/*
 * Decides whether translucent windows are composited. A probe set by SetCompositorProbe overrides
 * the check. On xcb, the X server is asked whether any client owns _NET_WM_CM_S<screen> for the
 * screen named in DISPLAY; every other platform counts as compositing.
 */
#include "ui/kit/Compositor.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <string>

namespace kit {
namespace {

CompositorProbe g_probe;

bool X11HasCompositor()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    // Without an X11 native interface or connection the answer is no compositor.
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr)
        return false;
    // The screen the program was started on; Qt's X11 windows live on it.
    int screen = 0;
    // DISPLAY ":0.1" gives dot 2 after colon 0, so screen 1 and the name _NET_WM_CM_S1. ":0" has
    // no dot and stays 0, and a dot only before the colon also leaves 0.
    if (const char* display = std::getenv("DISPLAY")) {
        const std::string text(display);
        const auto dot = text.rfind('.');
        const auto colon = text.rfind(':');
        if (dot != std::string::npos && colon != std::string::npos && dot > colon)
            screen = std::atoi(text.c_str() + dot + 1);
    }
    const std::string name = "_NET_WM_CM_S" + std::to_string(screen);
    // only_if_exists is 0, so the atom is created if needed and the check still works when no
    // manager has ever run.
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.c_str()),
                              nullptr);
    if (atom == nullptr)
        return false;
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
    const bool owned = owner != nullptr && owner->owner != XCB_NONE;
    // XCB replies are malloc'd and owned by the caller, so both are freed with free; a null owner
    // reply is fine to pass.
    std::free(owner);
    std::free(atom);
    return owned;
}

} // namespace

bool HasCompositor()
{
    if (g_probe)
        return g_probe();
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb"))
        return X11HasCompositor();
    return true;
}

CompositorProbe SetCompositorProbe(CompositorProbe probe)
{
    // The previous probe is returned so a test can restore it afterwards.
    CompositorProbe previous = std::move(g_probe);
    g_probe = std::move(probe);
    return previous;
}

} // namespace kit
