// The saver's password check as a process of its own, started for each close (zelm-prompt):
// it shows the prompt and runs the password service. This process keeps the grab, sends it the
// keys typed and waits, keeping its own events going. The saver may close only on the child's
// explicit success: its report with the word given to it, then a clean exit. A crash, a
// signal, any other status or a child that stays silent past the bound keeps the lock.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

#include "platform/posix/EventLoop.h"
#include "platform/posix/PromptChannel.h"
#include "saver/SaverWnd.h"

namespace zelm {

struct PromptProcessSettings {
    std::string program;  // zelm-prompt's full path
    // How long a prompt may go without a key before it is ended: someone who walked away, or a
    // service that hangs. The next input opens a new one.
    int idleBoundMs = 60000;
    // How long it may take to show its window; the next input then starts another.
    int startBoundMs = 20000;
};

// What the prompt needs of the screen: the keys while it is open, and its window taken in.
struct PromptScreen {
    std::function<void(std::function<void(const ForwardedKey&)>)> forwardKeys;
    std::function<void(unsigned long)> takeIn;
};

class PromptProcess : public IScreenSaverPassword {
  public:
    PromptProcess(EventLoop& loop, PromptProcessSettings settings,
                  std::function<bool()> isConfigured, PromptScreen screen)
        : m_loop(loop),
          m_settings(std::move(settings)),
          m_isConfigured(std::move(isConfigured)),
          m_screen(std::move(screen)) {}
    bool IsAvailable() override { return m_isConfigured(); }
    bool MayBeAvailable() override { return IsAvailable(); }
    bool Verify(WindowHandle window) override;
    // A note the prompt shows each time it opens, above a refusal's (what the lock has to say
    // about its run, such as a play list with nothing to play).
    void SetNotice(std::string notice) { m_notice = std::move(notice); }

  private:
    EventLoop& m_loop;
    PromptProcessSettings m_settings;
    std::function<bool()> m_isConfigured;
    PromptScreen m_screen;
    std::string m_lastRefusal;  // shown when the prompt opens next
    std::string m_notice;
};

}  // namespace zelm
