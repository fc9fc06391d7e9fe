// What the benches share: a private world (folders, a 1920x1080 Xvfb, a grey desktop), the
// settings file, plain mpv's command line, the colour at the screen centre, what /proc tells
// about a program and its children, and the min/median/max lines they print.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Screen.h"
#include "TestSupport.h"

namespace zelm::bench {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start);

inline constexpr int kScreenWidth = 1920;
inline constexpr int kScreenHeight = 1080;

// What the screen centre shows. The desktop is painted grey, so a black window is seen as a
// window, and the desktop coming back means the last program's windows are gone.
enum class Seen { Desktop, Black, Red, Green, Blue, Other };

// A private Xvfb 1920x1080x24 and private XDG_CONFIG_HOME and XDG_RUNTIME_DIR, set in this
// process's environment, so every program started from here inherits them.
class BenchWorld {
  public:
    BenchWorld();
    ~BenchWorld();
    BenchWorld(const BenchWorld&) = delete;
    BenchWorld& operator=(const BenchWorld&) = delete;
    bool Ok() const { return m_screen && m_screen->Ok() && m_blockReader; }
    const std::string& Display() const { return m_server->Display(); }
    std::string SettingsPath() const { return m_dir / "config/RQZ/user.reg"; }
    // The play list and dword values such as "VideoSize".
    void WriteSettings(const std::vector<std::string>& files,
                       const std::map<std::string, int>& dwords = {});
    Seen Centre();
    // True when any pixel of a 9x9 block at the centre is light (a dialog's or a list's
    // background): one glyph of text cannot cover it all.
    bool CentreHasLight();
    // Waits until the centre shows the desktop again; false after 15 s.
    bool WaitForDesktop();

  private:
    test::TempDir m_dir;
    std::unique_ptr<test::XvfbServer> m_server;
    std::unique_ptr<test::TestScreen> m_screen;
    void* m_blockReader = nullptr;  // an Xlib connection of its own for CentreHasLight
};

// Sleeps a little between two samples of the screen, so that sampling leaves the programs
// measured most of a core.
void Pace();

// Plain mpv, full screen, with zelm's player's own options (the player's pause at the load
// aside: it plays at once), so that both sides do the same work; muted as the player is with
// "Mute" set: no sound output.
std::vector<std::string> MpvCommand(const std::vector<std::string>& files, bool muted = false);
// The command without its files, as one line for the benches' headings.
std::string MpvCommandLine(bool muted = false);

// The program with process id pid and every process below it, as /proc shows them now.
std::vector<int> ProcessTree(int pid);
// The short command name of a process ("zelm", "zelm-player").
std::string CommandName(int pid);
// utime + stime of the process (all its threads) plus cutime + cstime (the children it has
// already waited for), in seconds; -1 when it cannot be read.
double CpuSeconds(int pid);
double TreeCpuSeconds(const std::vector<int>& pids);
// A "Vm..." line of /proc/<pid>/status in MiB; -1 when missing (an ended process).
double StatusMiB(int pid, const std::string& field);
int OpenFileCount(int pid);

// A process's identity that survives its end: the pid with its start time, so that a reused
// pid is not mistaken for it.
struct ProcessId {
    int pid = -1;
    unsigned long long startTicks = 0;
};
std::vector<ProcessId> Identify(const std::vector<int>& pids);
// Waits until none of the processes exists any more; false after 15 s.
bool WaitUntilGone(const std::vector<ProcessId>& processes);

// One untimed run of each side first (libraries, fonts and clips into the caches), then `pairs`
// alternating runs, first side then second; the figures of each side's timed runs.
template <typename First, typename Second>
auto WarmThenInterleave(int pairs, First first, Second second) {
    first();
    second();
    std::pair<std::vector<decltype(first())>, std::vector<decltype(second())>> runs;
    for (int i = 0; i < pairs; ++i) {
        runs.first.push_back(first());
        runs.second.push_back(second());
    }
    return runs;
}

// Ends a measured program: SIGTERM, its end and its children's, and the desktop back on screen,
// so that the next run starts on the same empty screen.
void EndRun(BenchWorld& world, test::BackgroundProcess& program);

// Lines of figures: min, median and max of one side's runs (negative values are failed runs),
// and the ratio of two sides' medians.
double Median(std::vector<double> values);
void PrintSide(const std::string& label, const std::vector<double>& values, const char* unit);
void PrintRatio(const std::string& label, const std::vector<double>& numerator,
                const std::vector<double>& denominator);

}  // namespace zelm::bench
