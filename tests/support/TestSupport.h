// What the tests and the benches share around processes: private folders, child processes with
// their own environment and output, their cost, and private X servers.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace zelm::test {

// A fresh folder under the temporary folder, removed with its content at destruction.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

  private:
    std::string m_path;
};

using Environment = std::map<std::string, std::string>;

struct ProcessResult {
    int exitCode = -1;  // -1 when killed by a signal or not started
    std::string out;
    std::string err;
};

// Runs argv with the given variables set (an empty value removes the variable), waits at most
// timeoutSeconds, and returns its status and output.
ProcessResult RunProcess(const std::vector<std::string>& argv, const Environment& env,
                         int timeoutSeconds = 30);

// Runs argv to its end with its output discarded; its exit status, -1 for a signal.
int RunQuietly(const std::vector<std::string>& argv, const Environment& env = {});

// What a process cost, known once it has ended: user and system CPU, and its peak memory.
struct ProcessUsage {
    double cpuSeconds = 0;
    double peakRssMiB = 0;
};

// Where a background process's standard output and error go.
enum class Output { Inherit, Discard };

// A process left running while a test or a bench drives it. It gets SIGTERM when the thread
// that started it ends, and is killed at destruction if still running.
class BackgroundProcess {
  public:
    BackgroundProcess(const std::vector<std::string>& argv, const Environment& env,
                      Output output = Output::Inherit);
    // With standard output and error on the given descriptors (-1: this process's own).
    BackgroundProcess(const std::vector<std::string>& argv, const Environment& env, int outFd,
                      int errFd);
    ~BackgroundProcess();
    BackgroundProcess(const BackgroundProcess&) = delete;
    BackgroundProcess& operator=(const BackgroundProcess&) = delete;
    // The exit status once it has ended within timeoutSeconds; -1 for a signal, -2 for a
    // process still running (which is then killed).
    int Wait(int timeoutSeconds);
    // Waits as long as it takes; the exit status, -1 for a signal.
    int WaitForEnd();
    // Sends SIGTERM and waits for the end; the exit status, -1 for a signal.
    int Terminate();
    // Sends the signal while the process runs; nothing once it has ended and been waited for.
    void Signal(int signal);
    // True when the process is still running after the given time.
    bool Alive(int milliseconds);
    // -1 once the process has ended and been waited for: never a target for kill().
    int Pid() const { return m_pid; }
    // Zero until the process has ended and been waited for.
    const ProcessUsage& Usage() const { return m_usage; }
    // "exit status N" or "signal N" once it has ended and been waited for.
    const std::string& HowItEnded() const { return m_howItEnded; }

  private:
    bool Reap(bool block);  // true once the process has ended and its status is kept
    int m_pid = -1;
    int m_exitCode = -1;
    std::string m_howItEnded = "still running";
    ProcessUsage m_usage;
};

// The ticks of a program started with ZELM_TICK_TRACE=Path() (each tick appends a byte): how a
// test sees that input which should change nothing has been handled and nothing followed.
class TickCount {
  public:
    explicit TickCount(std::string path) : m_path(std::move(path)) {}
    const std::string& Path() const { return m_path; }
    // The ticks handled so far.
    long Now() const;
    // True once the process has handled `ticks` more than `since` and still runs; false as soon
    // as it has ended, or when its ticks do not come within timeoutSeconds.
    bool GoesOn(BackgroundProcess& process, long since, long ticks, int timeoutSeconds = 60) const;

  private:
    std::string m_path;
};

// A private X server for the length of a test or a bench; Display() is empty when it could
// not start. The server gets SIGTERM when the thread that started it ends.
class XServer {
  public:
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    const std::string& Display() const { return m_display; }

  protected:
    XServer() = default;
    // Starts argv ("-displayfd" is added) and waits until the server accepts clients; what the
    // server writes on stderr goes to the file errorLog, else nowhere.
    void Launch(std::vector<std::string> argv, const std::string& errorLog = "");
    void Stop();

  private:
    int m_pid = -1;
    std::string m_display;
};

// Xvfb, by default with one 640 x 480 screen.
class XvfbServer : public XServer {
  public:
    explicit XvfbServer(std::vector<std::string> extraArgs = {"-screen", "0", "640x480x24"});
};

// Xvfb as a session's server runs: it resets when its last client leaves. Each client's coming
// and going is written to the file auditLog ("client N connected from ... pid=P )", "client N
// disconnected").
class ResettingXvfbServer : public XServer {
  public:
    explicit ResettingXvfbServer(const std::string& auditLog);
};

// Xorg with the dummy driver, from a configuration whose ServerFlags and Monitor sections (one
// 640 x 480 mode, "monitor") are written here; the server runs in a folder of its own.
class XorgServer : public XServer {
  public:
    ~XorgServer();

  protected:
    XorgServer() = default;
    // Starts the server with the rest of the configuration (devices, screens, layout), with
    // Xinerama or not, and with the extra arguments.
    void Launch(bool xinerama, const std::string& rest, std::vector<std::string> extraArgs = {});

  private:
    std::string m_folder;
};

// A real X server with two 640 x 480 monitors side by side (Xorg's dummy driver with Xinerama),
// for what Xvfb cannot show: Xvfb puts its screens on top of each other. The primary monitor
// (Xinerama's first) is the left one, or the right one when asked.
class TwoMonitorServer : public XorgServer {
  public:
    explicit TwoMonitorServer(bool primaryOnTheRight = false);
};

// Xorg's dummy driver with one screen whose size and monitors RandR changes, as a laptop's do
// when a monitor is plugged in: it starts 640 x 480 on the output DUMMY0; `xrandr --fb` grows or
// shrinks it, and DUMMY1 and on are monitors that can be switched on beside it (Xvfb's screen
// cannot change its size). With composite false, the server has no Composite extension.
class ResizableServer : public XorgServer {
  public:
    explicit ResizableServer(bool composite = true);
};

// The user nobody, for what a test as root must run unprivileged; empty when there is none.
struct Nobody {
    std::string uid, gid;
    // setpriv's arguments that run a command as nobody.
    std::vector<std::string> Run() const;
};
Nobody FindNobody();
// Why nobody cannot run a test's programs: the first of paths that it cannot read (a checkout
// in a folder only its owner may enter, such as /root, mode 0700), said as what to do; empty
// when it can read them all.
std::string WhyNobodyCannotRead(const Nobody& nobody, const std::vector<std::string>& paths);

// xdotool with the given arguments and variables; at most 60 s.
ProcessResult Xdotool(const std::vector<std::string>& args, const Environment& env);

std::string ReadFile(const std::string& path);
// True when the bytes are anywhere in the writable memory of process pid (read through /proc,
// which a test running as root may do even for a process kept out of core dumps). Throws when
// the memory cannot be read at all.
bool MemoryHolds(int pid, const std::string& bytes);
// The memory process pid keeps locked, in kB; -1 when unknown.
long LockedMemoryKb(int pid);
void WriteFile(const std::string& path, const std::string& content);

// The processes named dbus-launch or dbus-daemon that run for the given display, as "pid name"
// (a display number of a server gone before may have some of its own: compare with what ran
// before).
std::vector<std::string> BusesOn(const std::string& display);

}  // namespace zelm::test
