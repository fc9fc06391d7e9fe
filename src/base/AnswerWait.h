// Waiting for another process's answer while this process's own events go on being handled:
// the seam between a proxy of another process (the player's) and the event loop it runs on.
#pragma once

#include <functional>

namespace zelm {

class IAnswerWait {
  public:
    enum class End { Done, TimeUp, Cancelled };
    virtual ~IAnswerWait() = default;
    // Handles this process's events until done() holds (it is asked after each watched call),
    // the time is up, or the wait was cancelled (by Cancel, or because the program is ending).
    virtual End WaitFor(const std::function<bool()>& done, int timeoutMs) = 0;
    // Ends the wait under way, if any; called from inside it.
    virtual void Cancel() = 0;
    // Calls onReadable from this process's event loop whenever fd is readable, until Unwatch.
    virtual void Watch(int fd, std::function<void()> onReadable) = 0;
    virtual void Unwatch(int fd) = 0;
};

}  // namespace zelm
