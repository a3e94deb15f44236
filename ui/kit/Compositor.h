#pragma once

#include <functional>

namespace kit {

// True when a compositing manager draws translucent windows: on X11 when
// some client owns the selection _NET_WM_CM_S<screen>, always on Wayland.
// Without one a translucent shadow window is drawn as a solid black frame,
// so the caller draws a plain border instead. Other platforms (offscreen)
// count as compositing. Tests may replace the answer.
bool HasCompositor();
using CompositorProbe = std::function<bool()>;
CompositorProbe SetCompositorProbe(CompositorProbe probe);

} // namespace kit
