/*
 * Starts programs and X servers for the tests, waits for them, and inspects processes through
 * /proc. Children are forked in StartChild; BackgroundProcess then follows one through Reap,
 * RunProcess collects its output through two pipes, and XServer waits for the display number that
 * the server reports. Whoever holds a process id must reap it once and then forget it, because the
 * system may give the number to another process. The Xvfb and Xorg classes differ in the arguments
 * and configuration they hand to Launch.
 */
#include "TestSupport.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>

namespace zelm::test {

// An empty TMPDIR counts as unset. mkdtemp replaces the six X characters in place, so the pattern
// has to be a writable string, which afterwards is the path.
TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/zelm-test-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // Folders a test made read-only must become writable again to be removed.
    for (auto it = std::filesystem::recursive_directory_iterator(m_path, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // The iterator enters a folder when it is incremented, after this body has run, so a
        // folder without read permission is opened up just before its contents are listed.
        if (it->is_directory(ec)) {
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
        }
    }
    // The loop visits what lies below m_path but not m_path itself.
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(m_path, ec);
}

namespace {

// Descriptor values for StartChild besides real descriptors.
constexpr int kInherit = -1;
constexpr int kDiscard = -2;

// Starts argv with the variables set (an empty value removes one) and its standard output and
// error on outFd and errFd. The child gets SIGTERM when the thread that started it ends, so
// nothing outlives a test or a bench that crashed. The process id, or -1.
pid_t StartChild(const std::vector<std::string>& argv, const Environment& env, int outFd,
                 int errFd) {
    // Holds pointers into argv's strings, which stay valid because argv outlives the call. Built
    // before the fork, so that the child has little left to do before execvp.
    std::vector<char*> args(argv.size() + 1, nullptr);  // execvp's list ends with a null
    std::transform(argv.begin(), argv.end(), args.begin(),
                   [](const std::string& arg) { return const_cast<char*>(arg.c_str()); });
    const pid_t pid = fork();
    // Returns in the parent, and also when the fork failed (-1); the code below runs in the child.
    if (pid != 0)
        return pid;
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    const int devnull = outFd == kDiscard || errFd == kDiscard ? open("/dev/null", O_WRONLY) : -1;
    // The copy that dup2 makes has no close-on-exec flag. Pipe ends opened with O_CLOEXEC thus
    // reach the program as its standard output and error and under no other number.
    if (outFd != kInherit)
        dup2(outFd == kDiscard ? devnull : outFd, STDOUT_FILENO);
    if (errFd != kInherit)
        dup2(errFd == kDiscard ? devnull : errFd, STDERR_FILENO);
    for (const auto& [name, value] : env) {
        if (value.empty()) {
            unsetenv(name.c_str());
        } else {
            setenv(name.c_str(), value.c_str(), 1);
        }
    }
    execvp(args[0], args.data());
    // Reached when execvp failed, for example because the program is not installed; callers see
    // exit status 127. _exit skips the exit handlers and the buffered output that the child copied
    // from the test.
    _exit(127);
}

// An exit with status 3 gives 3; an end by a signal gives -1, which no exit status can be.
int ExitCodeOf(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

double Seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

}  // namespace

BackgroundProcess::BackgroundProcess(const std::vector<std::string>& argv, const Environment& env,
                                     Output output)
    : BackgroundProcess(argv, env, output == Output::Discard ? kDiscard : kInherit,
                        output == Output::Discard ? kDiscard : kInherit) {}

BackgroundProcess::BackgroundProcess(const std::vector<std::string>& argv, const Environment& env,
                                     int outFd, int errFd)
    : m_pid(StartChild(argv, env, outFd, errFd)) {}

// Kills without a warning and then waits, so that neither a running process nor a zombie is left
// behind.
BackgroundProcess::~BackgroundProcess() {
    if (m_pid > 0) {
        kill(m_pid, SIGKILL);
        Reap(true);
    }
}

// Collects the process if it has ended and returns whether it has; with block it waits for the
// end. The exit code, the description and the usage are stored once, then m_pid becomes -1, so
// later calls return true at once and no signal can hit a new process with the same number. A
// failed fork also counts as ended.
bool BackgroundProcess::Reap(bool block) {
    if (m_pid <= 0)
        return true;
    int status = 0;
    rusage usage{};
    pid_t ended;
    // A signal caught by the test can interrupt the wait, which is then tried again.
    while ((ended = wait4(m_pid, &status, block ? 0 : WNOHANG, &usage)) < 0 && errno == EINTR) {
    }
    if (ended == 0)
        return false;
    // A process that cannot be waited for (someone else reaped it) counts as ended.
    m_exitCode = ended == m_pid ? ExitCodeOf(status) : -1;
    // The first case must come first: without a process collected, status holds nothing to decode.
    // A process ended by SIGKILL gives "signal 9".
    m_howItEnded = ended != m_pid        ? "reaped elsewhere"
                   : WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                         : "exit status " + std::to_string(WEXITSTATUS(status));
    // User and system time are added up to CPU seconds; Linux gives the peak memory in KiB, so it
    // is divided to MiB.
    m_usage = {Seconds(usage.ru_utime) + Seconds(usage.ru_stime),
               static_cast<double>(usage.ru_maxrss) / 1024.0};
    m_pid = -1;
    return true;
}

// Returns -2 after a timeout, when the process has been killed and reaped, to set it apart from
// the -1 of a process that a signal ended. The end is noticed up to about 20 ms late.
int BackgroundProcess::Wait(int timeoutSeconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    while (!Reap(false)) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(m_pid, SIGKILL);
            Reap(true);
            return -2;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return m_exitCode;
}

int BackgroundProcess::WaitForEnd() {
    Reap(true);
    return m_exitCode;
}

// Has no time limit: a process that ignores SIGTERM keeps the caller waiting. Wait has a limit.
int BackgroundProcess::Terminate() {
    if (m_pid > 0)
        kill(m_pid, SIGTERM);
    return WaitForEnd();
}

void BackgroundProcess::Signal(int signal) {
    if (m_pid > 0)
        kill(m_pid, signal);
}

// Sleeps the full time even if the process ends early, then looks once. Alive(0) is a plain check.
// A process found to have ended is reaped here, so its exit code is known from then on.
bool BackgroundProcess::Alive(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    return !Reap(false);
}

// The count is the size of the file in bytes; a file that does not exist yet counts as 0.
long TickCount::Now() const {
    std::error_code error;
    const auto size = std::filesystem::file_size(m_path, error);
    return error ? 0 : static_cast<long>(size);
}

// With since = 10 and ticks = 5 this waits until the count reaches 15. An end of the process or
// the timeout gives false.
bool TickCount::GoesOn(BackgroundProcess& process, long since, long ticks,
                       int timeoutSeconds) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    while (process.Alive(0)) {
        // Asks again, so that a process which ended just after its last tick does not pass as
        // going on.
        if (Now() >= since + ticks)
            return process.Alive(0);
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

ProcessResult RunProcess(const std::vector<std::string>& argv, const Environment& env,
                         int timeoutSeconds) {
    int outPipe[2], errPipe[2];
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0)
        return {};
    const pid_t pid = StartChild(argv, env, outPipe[1], errPipe[1]);
    // The parent's copies of the write ends must go: while one is open, the pipes never report
    // their end and the loop below would run until the deadline.
    close(outPipe[1]);
    close(errPipe[1]);
    ProcessResult result;
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    int open = 2;
    // Reads both pipes as data comes. Reading one to its end first could hang, with the program
    // blocked on the other, full pipe. The loop ends when both are closed; a grandchild that
    // inherited one keeps it open, and then the deadline ends the loop. What was read by then
    // stays in the result.
    while (open > 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            kill(pid, SIGKILL);
            break;
        }
        // A timeout or an interrupted poll goes back to the top, where the time left is worked out
        // anew.
        if (poll(fds, 2, static_cast<int>(left.count())) <= 0)
            continue;
        for (int i = 0; i < 2; ++i) {
            // POLLHUP can come while data is still in the pipe, so it leads to a read as well; the
            // pipe is closed when read returns no more.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP)))
                continue;
            char buf[4096];
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                sinks[i]->append(buf, static_cast<std::size_t>(n));
            } else {
                close(fds[i].fd);
                // poll passes over an entry with a negative descriptor, so the other pipe can go
                // on alone.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (auto& fd : fds) {
        if (fd.fd >= 0)
            close(fd.fd);
    }
    int status = 0;
    if (pid > 0)
        waitpid(pid, &status, 0);
    // A program killed at the deadline gives -1, like any other ended by a signal.
    result.exitCode = pid > 0 ? ExitCodeOf(status) : -1;
    return result;
}

int RunQuietly(const std::vector<std::string>& argv, const Environment& env) {
    return BackgroundProcess(argv, env, Output::Discard).WaitForEnd();
}

// Goes in front of a command line to run it as nobody. Clearing the groups matters: root's
// supplementary groups would otherwise stay and could grant access that nobody lacks. The final
// "--" keeps setpriv from reading the command's options as its own.
std::vector<std::string> Nobody::Run() const {
    return {"setpriv", "--reuid=" + uid, "--regid=" + gid, "--clear-groups", "--"};
}

Nobody FindNobody() {
    const passwd* nobody = getpwnam("nobody");
    if (!nobody)
        return {};
    return {std::to_string(nobody->pw_uid), std::to_string(nobody->pw_gid)};
}

// Tries each path as the user nobody, because the permissions of every folder above the file count
// too. Returns the reason for the first path that fails, or "" when all can be read; a setpriv
// that cannot run is reported the same way.
std::string WhyNobodyCannotRead(const Nobody& nobody, const std::vector<std::string>& paths) {
    if (nobody.uid.empty())
        return "this system has no user nobody to run the test as";
    for (const std::string& path : paths) {
        std::vector<std::string> argv = nobody.Run();
        argv.insert(argv.end(), {"test", "-r", path});
        if (RunQuietly(argv) != 0) {
            return "the user nobody cannot read " + path +
                   ": as root this test runs zelm as nobody; put the checkout where every user "
                   "may read it";
        }
    }
    return "";
}

ProcessResult Xdotool(const std::vector<std::string>& args, const Environment& env) {
    std::vector<std::string> argv = {"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProcess(argv, env, 60);  // a "search --sync" waits for its window
}

XServer::~XServer() {
    Stop();
}

// Returns once the server has given its display number, or has ended, or has been silent for 30 s.
// argv must hold at least the program's name, since the option goes in right after it.
void XServer::Launch(std::vector<std::string> argv, const std::string& errorLog) {
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0)
        return;
    // The server writes its display number to this descriptor once it accepts clients; the
    // copy has no close-on-exec, so the server inherits it.
    const int inherited = dup(ready[1]);
    argv.insert(argv.begin() + 1, {"-displayfd", std::to_string(inherited)});
    // If the log cannot be opened, the -1 from open equals kInherit, and the server writes its
    // errors to the test's own standard error.
    const int errors = errorLog.empty()
                           ? kDiscard
                           : open(errorLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    m_pid = StartChild(argv, {}, kDiscard, errors);
    if (errors >= 0)
        close(errors);
    // With both write ends closed here, a server that dies while starting ends the pipe, and the
    // read below returns 0 instead of waiting out the time.
    close(inherited);
    close(ready[1]);
    std::string number;
    char buf[32];
    pollfd pfd{ready[0], POLLIN, 0};
    // The number may come in pieces; the newline marks it as complete. The 30 s count anew for
    // each piece.
    while (m_pid > 0 && poll(&pfd, 1, 30000) > 0) {
        ssize_t n = read(ready[0], buf, sizeof buf);
        if (n <= 0)
            break;
        number.append(buf, static_cast<std::size_t>(n));
        if (number.find('\n') != std::string::npos)
            break;
    }
    close(ready[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == ' '))
        number.pop_back();
    // "7" and its newline become ":7". Without a number m_display is left as it was.
    if (!number.empty())
        m_display = ":" + number;
}

void XServer::Stop() {
    if (m_pid <= 0)
        return;
    // A SIGTERM that reaches the server just before it goes to sleep waits there for the next
    // event, which may never come: it is sent again until the server has gone, and after 10 s
    // the server is killed.
    for (int tick = 0; waitpid(m_pid, nullptr, WNOHANG) == 0; ++tick) {
        // A tick is 10 ms: SIGTERM goes out at ticks 0, 50 and so on up to 950, SIGKILL from tick
        // 1000.
        if (tick % 50 == 0)  // every half second
            kill(m_pid, tick < 1000 ? SIGTERM : SIGKILL);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    m_pid = -1;
}

XvfbServer::XvfbServer(std::vector<std::string> extraArgs) {
    std::vector<std::string> argv = {"Xvfb", "-nolisten", "tcp", "-noreset"};
    argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
    Launch(argv);
}

// Leaves out the -noreset that XvfbServer passes, so the server resets when its last client
// disconnects. The audit messages go to its standard error and so into auditLog.
ResettingXvfbServer::ResettingXvfbServer(const std::string& auditLog) {
    Launch({"Xvfb", "-nolisten", "tcp", "-audit", "4", "-screen", "0", "640x480x24"}, auditLog);
}

// The base class's destructor calls Stop again, which returns at once because m_pid is -1 by then.
XorgServer::~XorgServer() {
    Stop();  // before its folder goes: it writes its log there until the end
    if (!m_folder.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }
}

// Writes the configuration into a new folder and starts Xorg on it. rest has to bring the Device
// and Screen sections, and its screens refer to the section named "monitor" written here. Without
// a folder no server is started.
void XorgServer::Launch(bool xinerama, const std::string& rest,
                        std::vector<std::string> extraArgs) {
    char pattern[] = "/tmp/zelm-xorg-XXXXXX";
    if (!mkdtemp(pattern))
        return;
    m_folder = pattern;
    WriteFile(m_folder + "/xorg.conf", std::string(R"(Section "ServerFlags"
    Option "AutoAddDevices" "false"
    Option "DontVTSwitch" "true"
)") + (xinerama ? "    Option \"Xinerama\" \"true\"\n" : "") +
                                           R"(EndSection
Section "Monitor"
    Identifier "monitor"
    HorizSync 5.0-1000.0
    VertRefresh 5.0-200.0
    Modeline "640x480" 25.175 640 656 752 800 480 490 492 525
EndSection
)" + rest);
    std::vector<std::string> argv = {"Xorg",
                                     "-config",
                                     m_folder + "/xorg.conf",
                                     "-logfile",
                                     m_folder + "/xorg.log",
                                     "-noreset",
                                     "-nolisten",
                                     "tcp",
                                     "-novtswitch",
                                     "-sharevts"};
    argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
    XServer::Launch(std::move(argv));
}

// Two dummy cards, one 640 x 480 screen each, the second right of the first, as one Xinerama
// desktop.
TwoMonitorServer::TwoMonitorServer(bool primaryOnTheRight) {
    std::string config;
    for (const char* card : {"card0", "card1"}) {
        config += std::string("Section \"Device\"\n    Identifier \"") + card +
                  "\"\n    Driver \"dummy\"\n    VideoRam 16000\nEndSection\n";
    }
    // Pairs each screen with its own card; the layout below refers to the names "left" and
    // "right".
    for (const auto& [screen, card] : {std::pair{"left", "card0"}, std::pair{"right", "card1"}}) {
        config += std::string("Section \"Screen\"\n    Identifier \"") + screen +
                  "\"\n    Device \"" + card +
                  "\"\n    Monitor \"monitor\"\n    DefaultDepth 24\n    SubSection \"Display\"\n"
                  "        Depth 24\n        Modes \"640x480\"\n    EndSubSection\nEndSection\n";
    }
    // Xinerama lists the screens in the layout's order: the first is the primary.
    config += primaryOnTheRight ? R"(Section "ServerLayout"
    Identifier "layout"
    Screen 0 "right" 640 0
    Screen 1 "left" 0 0
EndSection
)"
                                : R"(Section "ServerLayout"
    Identifier "layout"
    Screen 0 "left" 0 0
    Screen 1 "right" RightOf "left"
EndSection
)";
    Launch(true, config);
}

// Starts at 640 x 480 with a virtual size of 1280 x 480, which leaves room to widen the screen
// while the server runs. Without composite the extension is switched off, and
// TestScreen::OverlayWindow returns 0.
ResizableServer::ResizableServer(bool composite) {
    Launch(false, R"(Section "Device"
    Identifier "card"
    Driver "dummy"
    VideoRam 16000
EndSection
Section "Screen"
    Identifier "screen"
    Device "card"
    Monitor "monitor"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Virtual 1280 480
        Modes "640x480"
    EndSubSection
EndSection
)",
           composite ? std::vector<std::string>{}
                     : std::vector<std::string>{"-extension", "Composite"});
}

// Searches the mappings that are both readable and writable, one at a time, so bytes that run
// across two mappings are not found. The caller needs the right to read the other process's
// memory. Given its own process id it would find its own copy of the bytes.
bool MemoryHolds(int pid, const std::string& bytes) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    const int memory = open(("/proc/" + std::to_string(pid) + "/mem").c_str(), O_RDONLY);
    if (!maps || memory < 0)
        throw std::runtime_error("the memory of process " + std::to_string(pid) + " is unreadable");
    bool found = false;
    bool readAny = false;
    std::string line;
    std::vector<char> buffer;
    while (!found && std::getline(maps, line)) {
        unsigned long start = 0, end = 0;
        char permissions[5] = {};
        // A line starts like "7f10a000-7f10c000 rw-p": two hexadecimal addresses, here 0x2000
        // bytes apart, and four permission letters, which fill the array with its terminating
        // null.
        if (std::sscanf(line.c_str(), "%lx-%lx %4s", &start, &end, permissions) != 3 ||
            permissions[0] != 'r' || permissions[1] != 'w') {
            continue;
        }
        buffer.resize(end - start);
        // May return less than was asked for, so the search covers just the bytes that were read;
        // the rest of the buffer can hold those of an earlier mapping.
        const ssize_t got = pread(memory, buffer.data(), buffer.size(), static_cast<off_t>(start));
        if (got <= 0)
            continue;
        readAny = true;
        found = std::search(buffer.begin(), buffer.begin() + got, bytes.begin(), bytes.end()) !=
                buffer.begin() + got;
    }
    close(memory);
    // Tells "not found" from "could not look": if no mapping could be read, false would let a test
    // pass that had checked nothing.
    if (!readAny)
        throw std::runtime_error("the memory of process " + std::to_string(pid) + " is unreadable");
    return found;
}

// The space in the format matches any run of blanks, so "VmLck:      64 kB" gives 64. Returns -1
// when the process has gone or has no such line.
long LockedMemoryKb(int pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        long kb = -1;
        if (std::sscanf(line.c_str(), "VmLck: %ld kB", &kb) == 1)
            return kb;
    }
    return -1;
}

// A file that cannot be opened reads as "", the same as an empty one.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Replaces the content. The stream is closed on return, so a program started next finds the whole
// text. A failure is not reported.
void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

// Returns entries such as "1234 dbus-daemon", and none when /proc cannot be opened.
std::vector<std::string> BusesOn(const std::string& display) {
    std::vector<std::string> found;
    DIR* proc = opendir("/proc");
    while (dirent* entry = proc ? readdir(proc) : nullptr) {
        const std::string pid = entry->d_name;
        // Process folders have names made of digits; this also drops "." and "..".
        if (pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream comm("/proc/" + pid + "/comm");
        std::string name;
        std::getline(comm, name);
        if (name != "dbus-launch" && name != "dbus-daemon")
            continue;
        // The variables are separated by null characters and are those the process was started
        // with. If they cannot be read, the process is left out.
        std::ifstream environment("/proc/" + pid + "/environ");
        for (std::string variable; std::getline(environment, variable, '\0');) {
            // Compares the whole variable, so a search for ":1" does not pick up a process on
            // ":10".
            if (variable == "DISPLAY=" + display)
                found.push_back(pid + " " + name);
        }
    }
    if (proc)
        closedir(proc);
    return found;
}

}  // namespace zelm::test
