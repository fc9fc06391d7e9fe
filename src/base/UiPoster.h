// Running a function later on the user-interface thread, after what is queued already. Other
// threads (a player's event callback) use it to hand work to the thread that owns the windows.
#pragma once

#include <functional>

namespace zelm {

using UiPoster = std::function<void(std::function<void()>)>;

}  // namespace zelm
