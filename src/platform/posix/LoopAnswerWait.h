// Waiting for another process (the player) in a nested run of the lock's own event loop.
#pragma once

#include <utility>

#include "base/AnswerWait.h"
#include "platform/posix/EventLoop.h"

namespace zelm {

class LoopAnswerWait : public IAnswerWait {
  public:
    explicit LoopAnswerWait(EventLoop& loop) : m_loop(loop) {}
    End WaitFor(const std::function<bool()>& done, int timeoutMs) override {
        const bool outerCancelled = std::exchange(m_cancelled, false);
        const bool finished =
            m_loop.RunUntil([&] { return m_cancelled || done(); },
                            EventLoop::Clock::now() + std::chrono::milliseconds(timeoutMs));
        const bool cancelled = std::exchange(m_cancelled, outerCancelled);
        if (done())
            return End::Done;
        return finished || cancelled || m_loop.Exiting() ? End::Cancelled : End::TimeUp;
    }
    void Cancel() override { m_cancelled = true; }
    void Watch(int fd, std::function<void()> onReadable) override {
        m_loop.Watch(fd, std::move(onReadable));
    }
    void Unwatch(int fd) override { m_loop.Unwatch(fd); }

  private:
    EventLoop& m_loop;
    bool m_cancelled = false;
};

}  // namespace zelm
