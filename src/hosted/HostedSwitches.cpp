/*
 * Turns a hosted start's arguments into one target: the window to play in and the settings the run
 * overrides. A single pass strips each switch's dashes and hands ids and size names to small
 * parsers. What they reject is kept in the target instead of ending the scan, so the caller can
 * print the offending text. The environment's window is looked at after the pass, since an id
 * among the arguments goes before it.
 */
#include "hosted/HostedSwitches.h"

#include <cstdint>

namespace zelm {

WindowHandle ParseWindowId(const std::string& text) {
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::size_t first = hex ? 2 : 0;
    // The length limit keeps the sum far inside 64 bits. Ten decimal digits can still exceed 32
    // bits: 4294967296 gets through here and becomes 0 at the final check. A bare "0x" is too
    // short to count as hexadecimal and fails at its 'x'.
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

// The size switch's names and the "VideoSize" value each stands for.
struct PictureSize {
    const char* name;
    int videoSize;
};
constexpr PictureSize kPictureSizes[] = {
    {"320x240", 320},    {"640x480", 640}, {"800x600", 800}, {"1024x768", 1024}, {"1152x864", 1152},
    {"1280x1024", 1280}, {"original", 0},  {"full", 1},      {"ping-pong", 2},
};

std::optional<int> VideoSizeNamed(const std::string& name) {
    for (const PictureSize& size : kPictureSizes) {
        if (name == size.name)
            return size.videoSize;
    }
    return std::nullopt;
}

// The switch's name without its one or two dashes; empty when the argument is no switch.
std::string SwitchName(const std::string& arg) {
    if (arg.size() > 2 && arg.compare(0, 2, "--") == 0)
        return arg.substr(2);
    if (arg.size() > 1 && arg[0] == '-' && arg[1] != '-')
        return arg.substr(1);
    return {};
}

void TakeWindow(HostedTarget& target, const std::string& text) {
    target.window = ParseWindowId(text);
    // An id of 0 is refused like malformed text; the root window is reached by leaving the
    // target's default untouched.
    target.valid = target.window != 0;
    if (!target.valid)
        target.given = text;
}

}  // namespace

std::string PictureSizeNames() {
    std::string names;
    for (const PictureSize& size : kPictureSizes)
        names += (names.empty() ? "" : ", ") + std::string(size.name);
    return names;
}

std::optional<HostedTarget> FindHostedSwitches(const std::vector<std::string>& args,
                                               const char* xscreensaverWindow) {
    HostedTarget target;
    bool root = false;
    bool windowGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string name = SwitchName(args[i]);
        const bool hasValue = i + 1 < args.size();
        if (name == "window-id") {
            // The first id counts; the text after the switch is its value in any case.
            if (!windowGiven)
                TakeWindow(target, hasValue ? args[i + 1] : std::string());
            windowGiven = true;
            ++i;
        } else if (name == "root") {
            root = true;
        } else if (name == "mute" || name == "no-mute") {
            target.options.mute = name == "mute";
        } else if (name == "random" || name == "no-random") {
            target.options.random = name == "random";
        } else if (name == "size") {
            const std::string value = hasValue ? args[i + 1] : std::string();
            target.options.videoSize = VideoSizeNamed(value);
            if (!target.options.videoSize)
                target.badSize = value;
            // The value is skipped even when it looks like a switch: in "-size -mute", "-mute" is
            // a bad size and mutes nothing.
            ++i;
        }
    }
    // Playback switches alone don't make a hosted run, so "--mute" without a window or root switch
    // yields nothing.
    if (!windowGiven && !root)
        return std::nullopt;
    // With the variable unset or empty, the target stays valid with window 0.
    if (!windowGiven && xscreensaverWindow && *xscreensaverWindow)
        TakeWindow(target, xscreensaverWindow);
    return target;
}

}  // namespace zelm
