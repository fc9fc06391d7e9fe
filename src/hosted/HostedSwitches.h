// The switches by which screen-saver hosts (XScreenSaver, xsecurelock) start a display hack:
// -window-id/--window-id ID plays into that window; -root/--root into the window named by
// $XSCREENSAVER_WINDOW, or the root window when that is unset. They are looked for among all
// arguments, before the screen saver's own command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/WindowHandle.h"

namespace zelm {

struct HostedTarget {
    WindowHandle window = 0;  // 0: the root window
    bool valid = true;        // false: the id given is not a window id
    std::string given;        // the text of an id that is not valid
};

// Nothing when no hack switch is among args. xscreensaverWindow: the variable's value, or null.
std::optional<HostedTarget> FindHostedSwitches(const std::vector<std::string>& args,
                                               const char* xscreensaverWindow);

// A window id as hosts write it: hexadecimal after 0x or 0X, else decimal; whole text only,
// 1 to 2^32 - 1. 0 when it is not one.
WindowHandle ParseWindowId(const std::string& text);

}  // namespace zelm
