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

// ShellExecute's result; the ".htm" class's open command, run with WinExec as a Windows
// command line (WebPageCommandLine).
class Win32LinkPlatform : public ILinkPlatform {
  public:
    int ShellOpen(const std::string& address) override;
    std::optional<std::string> WebPageCommand() override;
    std::optional<int> RunWebPageCommand(const std::string& command,
                                         const std::string& address) override;
    void Beep() override;
};

class Win32ProxyDialog : public IProxyDialog {
  public:
    int Show(std::string& usernameEntry, std::string& passwordEntry) override;
};

}  // namespace zelm
