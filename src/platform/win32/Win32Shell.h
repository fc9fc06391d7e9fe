// The shell on Win32: "open" for addresses, the registered web-page command as the link's
// fallback, the proxy credentials dialog (resource template 140).
#pragma once

#include "base/Shell.h"
#include "config/HyperLink.h"
#include "update/ProxyCredentials.h"

namespace zelm {

class Win32Shell : public IShell {
  public:
    void Open(const std::string& target) override;
};

// ShellExecute's result; the ".htm" class's open command, whose "%1" placeholder the link
// logic cuts at; WinExec of the command line made from the arguments.
class Win32LinkPlatform : public ILinkPlatform {
  public:
    int ShellOpen(const std::string& address) override;
    std::optional<std::string> WebPageCommand() override;
    int Run(const std::vector<std::string>& argv) override;
    void Beep() override;
};

// A command line whose words the system splits back into argv.
std::string JoinCommandLine(const std::vector<std::string>& argv);

class Win32ProxyDialog : public IProxyDialog {
  public:
    int Show(std::string& usernameEntry, std::string& passwordEntry) override;
};

}  // namespace zelm
