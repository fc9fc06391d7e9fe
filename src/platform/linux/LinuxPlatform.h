// Small Linux services of start-up: optional libraries, the active window, the password-change
// program, and a lookup of programs on PATH.
#pragma once

#include <string>
#include <vector>

#include "app/ZelmApp.h"

namespace zelm {

class DlLibraryLoader : public ILibraryLoader {
  public:
    void* Load(const std::string& fileName) override;
    void* Find(void* library, const std::string& entry) override;
    void Free(void* library) override;
};

// The system's password-change program, passwd, in a terminal window.
class TerminalPasswordChange : public IPasswordChange {
  public:
    Availability Prepare() override;
    void Run(WindowHandle parent) override;

  private:
    std::string m_terminal;
    std::string m_passwd;
};

// The full path of a program found on PATH, or empty.
std::string FindProgram(const std::string& name);

// Starts argv[0] (looked up on PATH) with the arguments, without a shell, and waits for it.
// Returns its exit status, or -1 when it could not be started.
int RunAndWait(const std::vector<std::string>& argv);

// The X window named by the root window's _NET_ACTIVE_WINDOW, or 0 (no display, no window
// manager that sets it).
WindowHandle ActiveX11Window();

}  // namespace zelm
