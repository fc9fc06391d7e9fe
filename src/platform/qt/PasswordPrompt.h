// The saver's password prompt on Qt: a dialog over the saver that holds the password service's
// conversation with the user. The service runs on a thread of its own, so that a slow or hung
// module leaves the saver (its ticks, its playback) running; what is typed is wiped after use.
#pragma once

#include <functional>
#include <string>

#include "saver/PasswordCheck.h"
#include "saver/SaverWnd.h"

namespace zelm {

class QtPasswordPrompt : public IScreenSaverPassword {
  public:
    // moveGrab: takes the keyboard and pointer for the prompt's window, and back (0) after.
    QtPasswordPrompt(IPasswordCheck& check, std::function<void(WindowHandle)> moveGrab)
        : m_check(check), m_moveGrab(std::move(moveGrab)) {}
    bool IsAvailable() override { return m_check.IsConfigured(); }
    bool MayBeAvailable() override { return IsAvailable(); }
    bool Verify(WindowHandle window) override;

  private:
    IPasswordCheck& m_check;
    std::function<void(WindowHandle)> m_moveGrab;
    std::string m_lastRefusal;  // shown when the prompt opens next
};

}  // namespace zelm
