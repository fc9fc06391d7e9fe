// The system's password-change program, passwd, in a terminal window.
#pragma once

#include <string>

#include "app/ZelmApp.h"

namespace zelm {

class TerminalPasswordChange : public IPasswordChange {
  public:
    Availability Prepare() override;
    void Run(WindowHandle parent) override;

  private:
    std::string m_terminal;
    std::string m_passwd;
};

}  // namespace zelm
