// A poll() event loop for a process without a toolkit (the screen lock): descriptors to watch,
// one periodic timer, calls posted for later, and nested runs, so that a wait for a child's or
// a player's answer keeps input and ticks going.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace zelm {

class EventLoop {
  public:
    using Clock = std::chrono::steady_clock;

    // onReadable runs whenever fd is readable (or closed by its other end) until Unwatch.
    // Watching a descriptor again replaces its call.
    void Watch(int fd, std::function<void()> onReadable);
    void Unwatch(int fd);
    // The periodic timer: onTick every milliseconds from now; 0 stops it.
    void SetTimer(int milliseconds, std::function<void()> onTick);
    // work runs from the loop once the current call has returned.
    void Post(std::function<void()> work);
    // call runs before each wait, for a source whose data may already be read from its
    // descriptor into a queue of its own (Xlib's): it posts what is left to handle.
    void BeforeEachWait(std::function<void()> call) { m_beforeWait = std::move(call); }

    // Runs until Exit; returns its status.
    int Run();
    // Runs until done() is true, the deadline has passed or the loop was told to exit; true when
    // done() was. Calls may run from inside it (a nested run).
    bool RunUntil(const std::function<bool()>& done, std::optional<Clock::time_point> deadline);
    void Exit(int status);
    bool Exiting() const { return m_exitStatus.has_value(); }

  private:
    // Waits at most until the next timer or the deadline and runs what is due; once.
    void RunOnce(std::optional<Clock::time_point> deadline);

    std::map<int, std::function<void()>> m_watched;
    std::vector<std::function<void()>> m_posted;
    int m_period = 0;
    Clock::time_point m_nextTick;
    std::function<void()> m_onTick;
    std::function<void()> m_beforeWait;
    std::optional<int> m_exitStatus;
};

}  // namespace zelm
