/*
 * Hands addresses and programs to the desktop by spawning child processes without a shell, and
 * turns their outcome into numeric results. ShellOpen and Run start a child through Spawn, give it
 * a short time in WaitBriefly, and count one still running at the limit as a success.
 * WebPageCommand asks xdg-mime for the desktop entry that handles web pages and takes the command
 * line from the first data folder that has one.
 */
#include "platform/linux/DesktopShell.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "platform/linux/LinuxPlatform.h"

extern char** environ;

namespace zelm {

namespace {

// The pointers borrow the strings of argv, which must hold at least the program name; posix_spawnp
// looks that up on PATH.
pid_t Spawn(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0)
        return -1;
    return pid;
}

// Waits up to the limit; the exit status, or -1 while it still runs (it is then left to run).
int WaitBriefly(pid_t pid, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        // WNOHANG makes this a poll, at most 25 times for a limit of 500 ms. A child ended by a
        // signal has no exit status and gives 4, which XdgOpenResult turns into 31.
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 4;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' '))
        s.pop_back();
    return s;
}

}  // namespace

void XdgShell::Open(const std::string& target) {
    // Started from a short-lived child, so that it belongs to init and is never left behind
    // as a zombie of ours.
    const pid_t child = fork();
    if (child == 0) {
        Spawn({"xdg-open", target});
        // _exit skips the exit handlers and unwritten stdio buffers copied from the parent, which
        // would otherwise be run or written twice.
        _exit(0);
    }
    if (child > 0)
        waitpid(child, nullptr, 0);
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
    const int status = WaitBriefly(pid, std::chrono::seconds(2));
    return status < 0 ? 42 : XdgOpenResult(status);
}

std::optional<std::string> DesktopEntryExec(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    bool inEntry = false;
    while (std::getline(in, line)) {
        line = Trim(line);
        if (!line.empty() && line[0] == '[') {
            // Each group header sets the flag anew, so an Exec line in another group, such as a
            // desktop action, is passed over.
            inEntry = line == "[Desktop Entry]";
        } else if (inEntry && line.rfind("Exec=", 0) == 0) {
            return line.substr(5);
        }
    }
    return std::nullopt;
}

std::optional<std::string> XdgLinkPlatform::WebPageCommand() {
    // Which desktop entry handles web pages, then where it lies.
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    char xdgMime[] = "xdg-mime", query[] = "query", def[] = "default", type[] = "text/html";
    char* argv[] = {xdgMime, query, def, type, nullptr};
    pid_t pid = -1;
    const bool started = posix_spawnp(&pid, "xdg-mime", &actions, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end must be closed before reading, or read would never see
    // the end of the output.
    close(pipeFds[1]);
    std::string entry;
    char buf[256];
    for (ssize_t n; started && (n = read(pipeFds[0], buf, sizeof buf)) > 0;)
        entry.append(buf, n);
    close(pipeFds[0]);
    if (started)
        waitpid(pid, nullptr, 0);
    entry = Trim(entry);
    // The name is joined to a folder path below, so one with a slash is refused.
    if (entry.empty() || entry.find('/') != std::string::npos)
        return std::nullopt;

    std::vector<std::string> folders;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // The user's own folder comes first, so its entry wins over a system one of the same name.
    folders.push_back(dataHome && *dataHome ? dataHome
                                            : std::string(home ? home : "") + "/.local/share");
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    std::string dirs = dataDirs && *dataDirs ? dataDirs : "/usr/local/share:/usr/share";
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

int XdgLinkPlatform::Run(const std::vector<std::string>& argv) {
    const pid_t pid = Spawn(argv);
    if (pid < 0)
        return 2;  // the program was not found
    const int status = WaitBriefly(pid, std::chrono::milliseconds(500));
    // Only a positive status is a failure: 0 and the -1 of a program still running both give 42.
    return status > 0 ? 31 : 42;
}

void XdgLinkPlatform::Beep() {
    QApplication::beep();
}

}  // namespace zelm
