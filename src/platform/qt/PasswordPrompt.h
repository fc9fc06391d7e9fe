// The saver's password prompt on Qt, in a process of its own that the lock starts for each
// close: a dialog that holds the password service's conversation with the user. The lock keeps
// the keyboard and sends the keys typed; the service runs on a thread of its own, so that a slow
// or hung module leaves the prompt answering. What is typed is kept in locked memory and wiped.
#pragma once

#include <functional>
#include <string>

#include "saver/PasswordCheck.h"

namespace zelm {

struct PromptOutcome {
    enum class End { Accepted, Refused, Cancelled } end = End::Cancelled;
    std::string told;  // what the service said, for a refusal
};

struct PromptOptions {
    int keysFd = 0;           // the lock's key records
    std::string lastRefusal;  // shown as the prompt opens
    // Called with the prompt's X window once it is mapped, so the lock can take it in.
    std::function<void(unsigned long)> onShown;
};

// Shows the prompt and holds the check's conversation until the service decides or the user
// cancels (Escape, or the lock's keys end).
PromptOutcome RunPasswordPrompt(IPasswordCheck& check, const PromptOptions& options);

}  // namespace zelm
