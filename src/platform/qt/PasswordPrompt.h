// The saver's password prompt on Qt: a masked field over the saver; what is typed goes to the
// system's password check and is wiped.
#pragma once

#include <functional>

#include "saver/PasswordCheck.h"
#include "saver/SaverWnd.h"

namespace zelm {

class QtPasswordPrompt : public IScreenSaverPassword {
  public:
    // moveGrab: takes the keyboard and pointer for the prompt's window, and back (0) after.
    QtPasswordPrompt(IPasswordCheck& check, std::function<void(WindowHandle)> moveGrab)
        : m_check(check), m_moveGrab(std::move(moveGrab)) {}
    bool IsAvailable() override { return m_check.IsConfigured(); }
    bool Verify(WindowHandle window) override;

  private:
    IPasswordCheck& m_check;
    std::function<void(WindowHandle)> m_moveGrab;
};

}  // namespace zelm
