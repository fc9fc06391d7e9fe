// The screen-saver command line: which mode a process runs and with which window.
#pragma once

#include <string>

#include "base/SystemCommands.h"
#include "base/WindowHandle.h"

namespace zelm {

// True when arg starts with '-' or '/' followed by letter (case-sensitive); the rest is ignored.
bool IsSwitch(const std::string& arg, char letter);

// Reads a handle the way atol does: leading white space, one optional sign, digits up to the
// first other character; text without leading digits gives 0. Out-of-range values saturate.
WindowHandle ReadHandleArgument(const std::string& arg);

enum class Mode { Configuration, FullScreen, PasswordChange, Preview };

enum class Owner {
    None,              // no owner or parent window
    ForegroundWindow,  // the window in the foreground when the process started
    HandleArgument,    // the handle given as second argument
};

struct ModeChoice {
    Mode mode;
    Owner owner;
};

// The mode table, first matching row from the top.
ModeChoice ChooseMode(const std::string& firstArg);

// True for the queued system commands that no window of the process may receive:
// "start the screen saver" and "close".
bool FilterSystemCommand(unsigned message, std::uintptr_t wParam);

}  // namespace zelm
