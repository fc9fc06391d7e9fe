// A window as the command line and the window system name it: an X window id on X11, an HWND's
// value on Windows. 0 names no window.
#pragma once

#include <cstdint>

namespace zelm {

using WindowHandle = std::int64_t;

}  // namespace zelm
