// The window the user is working in, as the window manager announces it.
#pragma once

#include "base/WindowHandle.h"

namespace zelm {

// The X window named by the root window's _NET_ACTIVE_WINDOW, or 0 (no display, no window
// manager that sets it). Its connection to the display stays open until the next call.
WindowHandle ActiveX11Window();

}  // namespace zelm
