/*
 * Wraps the dynamic loader, starts programs and reads the active window from the X server. A
 * password change goes through Prepare, which keeps the paths FindProgram returns, and then Run,
 * which hands them to RunAndWait and blocks until the terminal command exits.
 */
#include "platform/linux/LinuxPlatform.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

extern char** environ;

namespace zelm {

void* DlLibraryLoader::Load(const std::string& fileName) {
    // RTLD_NOW makes a library with unresolved functions fail here, with null, instead of at a
    // later call; RTLD_LOCAL keeps its symbols from libraries loaded afterwards.
    return dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* DlLibraryLoader::Find(void* library, const std::string& entry) {
    return dlsym(library, entry.c_str());
}

void DlLibraryLoader::Free(void* library) {
    dlclose(library);
}

std::string FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        // Empty parts are skipped, not taken as the current folder: "/a::/b" tries /a, then /b.
        if (!dir.empty()) {
            std::string candidate = dir + "/" + name;
            struct stat st {};
            // Folders can carry the execute bit too, hence the test for a regular file.
            if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                access(candidate.c_str(), X_OK) == 0) {
                return candidate;
            }
        }
        start = end + 1;
    }
    return {};
}

int RunAndWait(const std::vector<std::string>& argv) {
    if (argv.empty())
        return -1;
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0)
        return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        // A signal can interrupt the wait while the child still runs, so EINTR waits again.
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

IPasswordChange::Availability TerminalPasswordChange::Prepare() {
    m_terminal = FindProgram("x-terminal-emulator");
    if (m_terminal.empty())
        return Availability::ProviderMissing;
    m_passwd = FindProgram("passwd");
    if (m_passwd.empty())
        return Availability::EntryMissing;
    return Availability::Ready;
}

void TerminalPasswordChange::Run(WindowHandle) {
    // Terminals take no parent window; the result is not examined, as with any password dialog.
    RunAndWait({m_terminal, "-e", m_passwd});
}

WindowHandle ActiveX11Window() {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 0;
    WindowHandle active = 0;
    // True looks the atom up without creating it; None means nobody has used the name on this
    // server.
    Atom property = XInternAtom(display, "_NET_ACTIVE_WINDOW", True);
    if (property != None) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, DefaultRootWindow(display), property, 0, 1, False,
                               AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
            data && format == 32 && count == 1) {
            // Xlib delivers 32-bit items as unsigned long, even where that is 8 bytes wide, hence
            // the cast.
            active = static_cast<WindowHandle>(*reinterpret_cast<unsigned long*>(data));
        }
        // Data can be allocated even when the test above fails, so it is freed either way.
        if (data)
            XFree(data);
    }
    XCloseDisplay(display);
    return active;
}

}  // namespace zelm
