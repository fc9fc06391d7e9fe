/*
 * Opens web pages and mail addresses through xdg-open, and finds and runs the default browser's
 * command as another way to open a link. ShellOpen and RunWebPageCommand start a program, wait a
 * bounded time and turn the outcome into a result code, where 42 is success. WebPageCommand gets
 * the browser's desktop entry name from xdg-mime and reads its command from the first data folder
 * that has one.
 */
#include "platform/xdg/DesktopShell.h"

#include <cstdlib>
#include <fstream>

#include "platform/posix/Subprocess.h"
#include "settings/Settings.h"

namespace zelm {

namespace {

std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' '))
        s.pop_back();
    return s;
}

}  // namespace

void XdgShell::Open(const std::string& target) {
    // Looked for first: a detached start cannot tell that the program was missing.
    if (FindProgram("xdg-open").empty()) {
        m_messages.Show(kNoXdgOpenText, kAppName, kMbOk | kMbIconExclamation);
        return;
    }
    SpawnDetached({"xdg-open", target});
}

int XdgOpenResult(int exitStatus) {
    switch (exitStatus) {
        case 0:
            return 42;
        case 1:
            return 27;
        case 2:
            return 2;
        default:
            return 31;
    }
}

int XdgLinkPlatform::ShellOpen(const std::string& address) {
    const pid_t pid = Spawn({"xdg-open", address});
    if (pid < 0)
        return 2;
    const int status = WaitBriefly(pid, 2000);
    return status == kStillRunning ? 42 : XdgOpenResult(status);
}

std::optional<std::string> DesktopEntryExec(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    bool inEntry = false;
    while (std::getline(in, line)) {
        line = Trim(line);
        // An Exec= line counts only inside the main group: one under a header such as [Desktop
        // Action new-window] is passed over.
        if (!line.empty() && line[0] == '[') {
            inEntry = line == "[Desktop Entry]";
        } else if (inEntry && line.rfind("Exec=", 0) == 0) {
            return line.substr(5);
        }
    }
    return std::nullopt;
}

std::optional<std::string> XdgLinkPlatform::WebPageCommand() {
    // Which desktop entry handles web pages, then where it lies. A desktop entry's name is short.
    std::string entry = ReadOutputOf({"xdg-mime", "query", "default", "text/html"}, 4096);
    entry = Trim(entry);
    // The name is joined to folder paths below; a slash in it would lead out of their applications
    // folders.
    if (entry.empty() || entry.find('/') != std::string::npos)
        return std::nullopt;

    std::vector<std::string> folders;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // The user's own folder comes first, so an entry there wins over the system's.
    folders.push_back(dataHome && *dataHome ? dataHome
                                            : std::string(home ? home : "") + "/.local/share");
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    std::string dirs = dataDirs && *dataDirs ? dataDirs : "/usr/local/share:/usr/share";
    // Empty pieces are skipped: "/a::/b" gives /a and /b, and start then stands past the end,
    // which ends the loop.
    for (std::size_t start = 0; start <= dirs.size();) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        if (end > start)
            folders.push_back(dirs.substr(start, end - start));
        start = end + 1;
    }
    for (const auto& folder : folders) {
        if (auto exec = DesktopEntryExec(folder + "/applications/" + entry))
            return exec;
    }
    return std::nullopt;
}

std::optional<int> XdgLinkPlatform::RunWebPageCommand(const std::string& command,
                                                      const std::string& address) {
    const std::vector<std::string> argv = WebPageArguments(command, address);
    if (argv.empty())
        return std::nullopt;
    const pid_t pid = Spawn(argv);
    if (pid < 0)
        return 2;  // the program was not found
    const int status = WaitBriefly(pid, 500);
    // These statuses are the browser's own, so XdgOpenResult does not apply: 1 and 2 both give 31.
    return status > 0 ? 31 : 42;
}

void XdgLinkPlatform::Beep() {
    // Calling an empty std::function would throw.
    if (m_beep)
        m_beep();
}

}  // namespace zelm
