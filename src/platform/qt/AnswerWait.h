// Waiting for the player's answer in a nested event loop: input, signals and timers go on
// being handled while a file loads.
#pragma once

#include "platform/player/RemoteMedia.h"

class QEventLoop;
class QSocketNotifier;

namespace zelm {

class QtAnswerWait : public IAnswerWait {
  public:
    QtAnswerWait() = default;
    ~QtAnswerWait() override { Watch(-1, {}); }
    QtAnswerWait(const QtAnswerWait&) = delete;
    QtAnswerWait& operator=(const QtAnswerWait&) = delete;
    End WaitReadable(int fd, int timeoutMs) override;
    void Cancel() override;
    void Watch(int fd, std::function<void()> onReadable) override;

  private:
    QEventLoop* m_loop = nullptr;
    bool m_cancelled = false;
    bool m_timeUp = false;
    QSocketNotifier* m_watched = nullptr;
    bool m_inWatchCall = false;  // the watched notifier's call runs
};

}  // namespace zelm
