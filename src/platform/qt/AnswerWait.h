// Waiting for the player's answer in a nested event loop: input, signals and timers go on
// being handled while a file loads.
#pragma once

#include "platform/player/RemoteMedia.h"

class QEventLoop;

namespace zelm {

class QtAnswerWait : public IAnswerWait {
  public:
    End WaitReadable(int fd, int timeoutMs) override;
    void Cancel() override;

  private:
    QEventLoop* m_loop = nullptr;
    bool m_cancelled = false;
    bool m_timeUp = false;
};

}  // namespace zelm
