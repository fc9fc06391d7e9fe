// Work that blocks (a network request) run on a thread of its own while the windows go on
// painting under the busy pointer. Input stays queued until the work is done, so nothing the
// user does runs in the middle of it.
#pragma once

#include <functional>

namespace zelm {

void RunWhileBusy(const std::function<void()>& work);

}  // namespace zelm
