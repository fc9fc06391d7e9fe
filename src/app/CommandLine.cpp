/*
 * Turns the first argument into a mode and an owner choice, and the second into a window handle,
 * by text rules that give a result for unknown or malformed text too. ChooseMode does not see the
 * handle: it merely says that one is wanted, and the caller reads it with ReadHandleArgument.
 */
#include "app/CommandLine.h"

#include <limits>

namespace zelm {

bool IsSwitch(const std::string& arg, char letter) {
    return arg.size() >= 2 && (arg[0] == '-' || arg[0] == '/') && arg[1] == letter;
}

WindowHandle ReadHandleArgument(const std::string& arg) {
    std::size_t i = 0;
    auto isSpace = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    };
    while (i < arg.size() && isSpace(arg[i]))
        ++i;
    bool negative = false;
    if (i < arg.size() && (arg[i] == '+' || arg[i] == '-'))
        negative = arg[i++] == '-';
    constexpr auto kMax = std::numeric_limits<WindowHandle>::max();
    WindowHandle value = 0;
    bool overflow = false;
    for (; i < arg.size() && arg[i] >= '0' && arg[i] <= '9'; ++i) {
        int digit = arg[i] - '0';
        // Tests before multiplying, since signed overflow is undefined. With value
        // 922337203685477580 a digit 7 still fits and gives kMax, while 8 sets overflow, and the
        // flag holds through the digits that follow.
        if (value > (kMax - digit) / 10) {
            overflow = true;
        } else {
            value = value * 10 + digit;
        }
    }
    if (overflow)
        return negative ? std::numeric_limits<WindowHandle>::min() : kMax;
    return negative ? -value : value;
}

ModeChoice ChooseMode(const std::string& firstArg) {
    if (firstArg.empty())
        return {Mode::Configuration, Owner::ForegroundWindow};
    auto any = [&firstArg](std::initializer_list<char> letters) {
        for (char c : letters) {
            if (IsSwitch(firstArg, c))
                return true;
        }
        return false;
    };
    if (any({'s', 'S'}))
        return {Mode::FullScreen, Owner::None};
    if (any({'a', 'A'}))
        return {Mode::PasswordChange, Owner::HandleArgument};
    if (any({'p', 'P', 'l', 'L'}))
        return {Mode::Preview, Owner::HandleArgument};
    // Text after the letter does not matter, so "/c:1234" and "-config" both land here.
    if (any({'c', 'C'}))
        return {Mode::Configuration, Owner::ForegroundWindow};
    return {Mode::Configuration, Owner::None};
}

bool FilterSystemCommand(unsigned message, std::uintptr_t wParam) {
    return message == kWmSysCommand && (wParam == kScScreenSave || wParam == kScClose);
}

}  // namespace zelm
