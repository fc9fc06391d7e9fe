/*
 * Turns a host's switches into the window to play in. FindHostedSwitches picks the id's text and
 * TargetFor has ParseWindowId read it; a 0 from there marks the target invalid and keeps the text
 * for the caller's message. An id of "0" is therefore refused, and only the default target stands
 * for the root window.
 */
#include "hosted/HostedSwitches.h"

#include <cstdint>

namespace zelm {

WindowHandle ParseWindowId(const std::string& text) {
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::size_t first = hex ? 2 : 0;
    // At most 8 hex or 10 decimal digits, leading zeros included, so the 64-bit sum below cannot
    // overflow: 9999999999 still fits and fails the final range check.
    if (text.size() <= first || text.size() - first > (hex ? 8u : 10u))
        return 0;
    std::uint64_t value = 0;
    for (std::size_t i = first; i < text.size(); ++i) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (hex && c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (hex && c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            return 0;
        }
        value = value * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
    }
    // X resource ids have 29 bits; anything that fits 32 is passed on for the server to judge.
    return value <= 0xFFFFFFFFu ? static_cast<WindowHandle>(value) : 0;
}

namespace {

HostedTarget TargetFor(const std::string& text) {
    HostedTarget target;
    target.window = ParseWindowId(text);
    target.valid = target.window != 0;
    if (!target.valid)
        target.given = text;
    return target;
}

}  // namespace

std::optional<HostedTarget> FindHostedSwitches(const std::vector<std::string>& args,
                                               const char* xscreensaverWindow) {
    bool root = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Returns at once, so an id wins over -root in either order; a missing id becomes empty
        // text, hence an invalid target.
        if (arg == "-window-id" || arg == "--window-id")
            return TargetFor(i + 1 < args.size() ? args[i + 1] : std::string());
        if (arg == "-root" || arg == "--root")
            root = true;
    }
    if (!root)
        return std::nullopt;
    if (xscreensaverWindow && *xscreensaverWindow)
        return TargetFor(xscreensaverWindow);
    return HostedTarget{};
}

}  // namespace zelm
