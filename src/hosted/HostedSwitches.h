// The switches by which screen-saver hosts (XScreenSaver, xsecurelock) start a display hack:
// -window-id/--window-id ID plays into that window; -root/--root into the window named by
// $XSCREENSAVER_WINDOW, or the root window when that is unset. They are looked for among all
// arguments, before the screen saver's own command line. Beside them, the hack's own switches
// (the ones XScreenSaver's settings panel writes, res/linux/zelm.xml) set some of the playback
// settings for the run, each with one or two dashes: mute / no-mute, random / no-random and
// size NAME (PictureSizeNames()). The last one given wins; other arguments are left alone.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/WindowHandle.h"

namespace zelm {

// The playback settings a run's switches set; a value not set is the settings file's.
struct HostedOptions {
    std::optional<int> mute;       // "Mute"
    std::optional<int> random;     // "Random"
    std::optional<int> videoSize;  // "VideoSize"

    bool operator==(const HostedOptions&) const = default;
};

struct HostedTarget {
    WindowHandle window = 0;  // 0: the root window
    bool valid = true;        // false: the id given is not a window id
    std::string given;        // the text of an id that is not valid
    HostedOptions options;
    // The text after a size switch that names no picture size ("" when there is none).
    std::optional<std::string> badSize;
};

// Nothing when no hack switch is among args. xscreensaverWindow: the variable's value, or null.
std::optional<HostedTarget> FindHostedSwitches(const std::vector<std::string>& args,
                                               const char* xscreensaverWindow);

// A window id as hosts write it: hexadecimal after 0x or 0X, else decimal; whole text only,
// 1 to 2^32 - 1. 0 when it is not one.
WindowHandle ParseWindowId(const std::string& text);

// The names the size switch takes, in the dialog's order, for a line that lists them.
std::string PictureSizeNames();

}  // namespace zelm
