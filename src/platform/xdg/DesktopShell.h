// Opening addresses on the Linux desktop: xdg-open, and the default web browser's desktop
// entry as the fallback for links.
#pragma once

#include <functional>

#include "base/MessageBox.h"
#include "base/Shell.h"
#include "config/HyperLink.h"

namespace zelm {

// xdg-open started detached, its result not awaited (donation page, support mail, download
// page). xdg-open comes with xdg-utils, which the package only recommends: where it is not on
// PATH, a box says so instead of a click that does nothing.
class XdgShell : public IShell {
  public:
    explicit XdgShell(IMessageBox& messages) : m_messages(messages) {}
    void Open(const std::string& target) override;

  private:
    IMessageBox& m_messages;
};

// The box's text; its caption is the program's name.
inline constexpr char kNoXdgOpenText[] =
    "Zelm opens web pages and mail with xdg-open, which is not installed.\n\n"
    "Install the package xdg-utils to use this button.";

// Link opening. xdg-open's exit status maps onto the shell's result codes:
//   0 -> 42 (success), 1 (bad arguments) -> 27, 2 (file not found) -> 2,
//   3 (no tool for it) -> 31, 4 (the action failed) -> 31, cannot start xdg-open -> 2.
// An xdg-open still running after two seconds has started something: success.
class XdgLinkPlatform : public ILinkPlatform {
  public:
    // beep: the desktop's warning sound (the toolkit's).
    explicit XdgLinkPlatform(std::function<void()> beep) : m_beep(std::move(beep)) {}
    int ShellOpen(const std::string& address) override;
    std::optional<std::string> WebPageCommand() override;
    // The desktop entry's words as the program's arguments, without a shell.
    std::optional<int> RunWebPageCommand(const std::string& command,
                                         const std::string& address) override;
    void Beep() override;

  private:
    std::function<void()> m_beep;
};

int XdgOpenResult(int exitStatus);

// The Exec= line of a desktop entry file, or nothing.
std::optional<std::string> DesktopEntryExec(const std::string& path);

}  // namespace zelm
