// Waiting for another process's answer in a nested Qt event loop: input, signals and timers go
// on being handled while a file loads.
#pragma once

#include <map>

#include "base/AnswerWait.h"

class QEventLoop;
class QSocketNotifier;

namespace zelm {

class QtAnswerWait : public IAnswerWait {
  public:
    QtAnswerWait() = default;
    ~QtAnswerWait() override;
    QtAnswerWait(const QtAnswerWait&) = delete;
    QtAnswerWait& operator=(const QtAnswerWait&) = delete;
    End WaitFor(const std::function<bool()>& done, int timeoutMs) override;
    void Cancel() override;
    void Watch(int fd, std::function<void()> onReadable) override;
    void Unwatch(int fd) override;

  private:
    QEventLoop* m_loop = nullptr;
    const std::function<bool()>* m_done = nullptr;
    bool m_cancelled = false;
    std::map<int, QSocketNotifier*> m_watched;
    int m_inWatchCall = 0;  // watched calls running (they may nest)
};

}  // namespace zelm
