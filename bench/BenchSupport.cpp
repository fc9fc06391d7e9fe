/*
 * Drives the benches' private X screen and reads what /proc and the screen's pixels tell about the
 * programs run on it. A BenchWorld has to exist before a program starts, because its constructor
 * puts the display and the private folders into the environment that children inherit. A run then
 * polls Centre or CentreHasLight, and ends in EndRun, which waits for the processes and their
 * windows to go. Figures travel as doubles in which a negative value marks a failure, and Median
 * and the printing functions leave those values out.
 */
#include "BenchSupport.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "Media.h"
#include "SettingsFile.h"
#include "platform/mpv/MpvMedia.h"

namespace zelm::bench {

namespace {

constexpr unsigned long kDesktopGrey = 0x404040;

// Accepts each channel within 8 of the painted 0x40, so 0x38 and 0x48 still count and 0x49 does
// not.
bool IsDesktop(const test::Rgb& pixel) {
    auto near = [](int channel) { return channel >= 0x38 && channel <= 0x48; };
    return near(pixel.r) && near(pixel.g) && near(pixel.b);
}

bool IsLight(const test::Rgb& pixel) {
    return pixel.r >= 200 && pixel.g >= 200 && pixel.b >= 200;
}

// The first matching test wins. The painted grey (64, 64, 64) cannot pass as green, which needs a
// green channel above 100.
Seen ColourOf(const test::Rgb& pixel) {
    if (pixel.IsRed())
        return Seen::Red;
    if (pixel.IsBlue())
        return Seen::Blue;
    if (pixel.g > 100 && pixel.r < 70 && pixel.b < 70)
        return Seen::Green;
    if (pixel.IsBlack())
        return Seen::Black;
    if (IsDesktop(pixel))
        return Seen::Desktop;
    return Seen::Other;
}

// The fields of /proc/<pid>/stat after the command name, which may itself hold spaces and
// parentheses: fields[0] is the state (field 3 of proc(5)).
std::vector<std::string> StatFields(int pid) {
    const std::string text = test::ReadFile("/proc/" + std::to_string(pid) + "/stat");
    // The last parenthesis ends the name: "12 (a) b) S 1" leaves " S 1". Text without one yields
    // no fields, which callers take for a process that is gone.
    const auto close = text.rfind(')');
    if (close == std::string::npos)
        return {};
    std::istringstream rest(text.substr(close + 1));
    std::vector<std::string> fields;
    for (std::string field; rest >> field;)
        fields.push_back(field);
    return fields;
}

// Field n of proc(5) (1-based, as the manual counts) as a number.
unsigned long long StatField(const std::vector<std::string>& fields, std::size_t n) {
    // Field 4, the parent's pid, is fields[1]. The test n >= 3 comes first because n is unsigned
    // and n - 3 would wrap; a field out of range reads as 0.
    return n >= 3 && n - 3 < fields.size() ? std::strtoull(fields[n - 3].c_str(), nullptr, 10) : 0;
}

std::vector<int> AllPids() {
    std::vector<int> pids;
    DIR* proc = opendir("/proc");
    if (!proc)
        return pids;
    while (const dirent* entry = readdir(proc)) {
        // atoi gives 0 for names such as "self" or "meminfo", so only the numbered process folders
        // pass.
        const int pid = std::atoi(entry->d_name);
        if (pid > 0)
            pids.push_back(pid);
    }
    closedir(proc);
    return pids;
}

}  // namespace

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

BenchWorld::BenchWorld() {
    // mkdir makes one level at a time, so "config" comes before "config/RQZ".
    mkdir((m_dir / "config").c_str(), 0700);
    mkdir((m_dir / "config/RQZ").c_str(), 0700);
    mkdir((m_dir / "run").c_str(), 0700);
    setenv("XDG_CONFIG_HOME", (m_dir / "config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (m_dir / "run").c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");  // Qt programs must take the private X server
    m_server = std::make_unique<test::XvfbServer>(std::vector<std::string>{
        "-screen", "0",
        std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24"});
    // Leaves m_screen and m_blockReader null, which makes Ok() false.
    if (m_server->Display().empty())
        return;
    // Must precede XOpenDisplay(nullptr), which takes the server's name from DISPLAY.
    setenv("DISPLAY", m_server->Display().c_str(), 1);
    m_screen = std::make_unique<test::TestScreen>();
    if (m_screen->Ok())
        m_screen->SetDesktopColour(kDesktopGrey);
    m_blockReader = XOpenDisplay(nullptr);
}

BenchWorld::~BenchWorld() {
    // The destructor's body runs before the members are destroyed, so this connection closes while
    // m_server still exists.
    if (m_blockReader)
        XCloseDisplay(static_cast<::Display*>(m_blockReader));
}

void BenchWorld::WriteSettings(const std::vector<std::string>& files,
                               const std::map<std::string, int>& dwords) {
    test::WriteSettingsFile(SettingsPath(), {files, {dwords.begin(), dwords.end()}});
}

// Call only when Ok() is true: m_screen is used unchecked.
Seen BenchWorld::Centre() {
    return ColourOf(m_screen->PixelAt(kScreenWidth / 2, kScreenHeight / 2));
}

bool BenchWorld::CentreHasLight() {
    // TestScreen reads one pixel a round trip; the block is read in one.
    auto* display = static_cast<::Display*>(m_blockReader);
    // An odd side puts the block evenly round the centre: columns 956 to 964 and rows 536 to 544.
    constexpr int kSide = 9;
    XImage* image = XGetImage(display, DefaultRootWindow(display), kScreenWidth / 2 - kSide / 2,
                              kScreenHeight / 2 - kSide / 2, kSide, kSide, AllPlanes, ZPixmap);
    // A failed read counts as no light, so a polling caller simply samples again.
    if (!image)
        return false;
    bool light = false;
    for (int y = 0; y < kSide && !light; ++y) {
        for (int x = 0; x < kSide && !light; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            // At depth 24 the pixel is taken as 0xRRGGBB; the desktop's 0x404040 splits into 64,
            // 64, 64 and is not light.
            light =
                IsLight({static_cast<int>((pixel >> 16) & 0xff),
                         static_cast<int>((pixel >> 8) & 0xff), static_cast<int>(pixel & 0xff)});
        }
    }
    XDestroyImage(image);
    return light;
}

bool BenchWorld::WaitForDesktop() {
    return test::WaitUntil([&] { return Centre() == Seen::Desktop; }, 15000, 2);
}

void Pace() {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
}

std::vector<std::string> MpvCommand(const std::vector<std::string>& files, bool muted) {
    std::vector<std::string> argv = {"mpv", "--fs", "--really-quiet"};
    for (const auto& [name, value] : MpvPlayerOptions(muted)) {
        if (name != "pause")
            argv.push_back("--" + name + "=" + value);
    }
    if (muted)
        argv.push_back("--mute=yes");
    argv.insert(argv.end(), files.begin(), files.end());
    return argv;
}

std::string MpvCommandLine(bool muted) {
    std::string line;
    for (const std::string& word : MpvCommand({}, muted))
        line += (line.empty() ? "" : " ") + word;
    return line;
}

// Groups all processes by parent in one pass, then uses the result as a queue: if 10 has children
// 11 and 12, and 11 has 13, it grows to {10, 11, 12, 13}. The given pid is always first, even if
// it has ended.
std::vector<int> ProcessTree(int pid) {
    std::vector<int> tree = {pid};
    std::map<int, std::vector<int>> children;
    for (const int each : AllPids())
        children[static_cast<int>(StatField(StatFields(each), 4))].push_back(each);
    // Goes by index and rereads size(), since the insert below lengthens the vector and may move
    // it.
    for (std::size_t i = 0; i < tree.size(); ++i) {
        const auto& below = children[tree[i]];
        tree.insert(tree.end(), below.begin(), below.end());
    }
    return tree;
}

std::string CommandName(int pid) {
    std::string name = test::ReadFile("/proc/" + std::to_string(pid) + "/comm");
    if (!name.empty() && name.back() == '\n')
        name.pop_back();
    return name;
}

double CpuSeconds(int pid) {
    const auto fields = StatFields(pid);
    if (fields.empty())
        return -1;
    // The sum is in clock ticks: 250 ticks at 100 a second make 2.5 s.
    const auto ticks = StatField(fields, 14) + StatField(fields, 15) + StatField(fields, 16) +
                       StatField(fields, 17);
    return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double TreeCpuSeconds(const std::vector<int>& pids) {
    double sum = 0;
    for (const int pid : pids) {
        const double seconds = CpuSeconds(pid);
        // One unreadable process fails the whole sum, as a partial one would pass for a low but
        // valid figure.
        if (seconds < 0)
            return -1;
        sum += seconds;
    }
    return sum;
}

double StatusMiB(int pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        // Matches only at the start of the line, up to the colon. "VmRSS:  2048 kB" gives 2.0, as
        // atof skips the blanks and stops at the unit.
        if (line.rfind(field + ":", 0) == 0)
            return std::atof(line.c_str() + field.size() + 1) / 1024.0;  // the line is in kB
    }
    return -1;
}

int OpenFileCount(int pid) {
    DIR* fds = opendir(("/proc/" + std::to_string(pid) + "/fd").c_str());
    if (!fds)
        return -1;
    int count = 0;
    while (const dirent* entry = readdir(fds))
        count += entry->d_name[0] != '.';
    closedir(fds);
    return count;
}

// Field 22 is the start time in ticks since boot; a process already gone gets 0.
std::vector<ProcessId> Identify(const std::vector<int>& pids) {
    std::vector<ProcessId> ids;
    for (const int pid : pids)
        ids.push_back({pid, StatField(StatFields(pid), 22)});
    return ids;
}

bool WaitUntilGone(const std::vector<ProcessId>& processes) {
    return test::WaitUntil(
        [&] {
            return std::none_of(processes.begin(), processes.end(), [](const ProcessId& id) {
                const auto fields = StatFields(id.pid);
                // An ended process that its parent has not yet waited for keeps its stat entry, so
                // it still counts as present.
                return !fields.empty() && StatField(fields, 22) == id.startTicks;
            });
        },
        15000, 2);
}

void EndRun(BenchWorld& world, test::BackgroundProcess& program) {
    // Taken before the signal: once a parent ends, its children get another parent and could not
    // be found from this pid.
    const auto processes = Identify(ProcessTree(program.Pid()));
    program.Terminate();
    // A timeout here or below is only reported; the bench goes on.
    if (!WaitUntilGone(processes))
        std::fprintf(stderr, "a process of the last run is still there after 15 s\n");
    if (!world.WaitForDesktop())
        std::fprintf(stderr, "the desktop did not come back within 15 s\n");
}

// Sorts its own copy, so the caller's order stays. {5, -1, 1, 3} gives 3, {1, 3, 5, 9} gives 4,
// and no valid value gives -1.
double Median(std::vector<double> values) {
    values.erase(std::remove_if(values.begin(), values.end(), [](double v) { return v < 0; }),
                 values.end());
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void PrintSide(const std::string& label, const std::vector<double>& values, const char* unit) {
    std::vector<double> good;
    std::copy_if(values.begin(), values.end(), std::back_inserter(good),
                 [](double v) { return v >= 0; });
    std::printf("  %-44s", label.c_str());
    // Has to come before minmax_element, whose results could not be dereferenced for an empty
    // range.
    if (good.empty()) {
        std::printf(" no successful run of %zu\n", values.size());
        return;
    }
    const auto [min, max] = std::minmax_element(good.begin(), good.end());
    std::printf(" min %8.1f  median %8.1f  max %8.1f %s  (%zu runs", *min, Median(good), *max, unit,
                good.size());
    if (good.size() < values.size())
        std::printf(", %zu failed", values.size() - good.size());
    std::printf(")\n");
}

void PrintRatio(const std::string& label, const std::vector<double>& numerator,
                const std::vector<double>& denominator) {
    const double top = Median(numerator);
    const double bottom = Median(denominator);
    // A zero denominator is refused as well as a failed one; a zero numerator is valid and prints
    // 0.00.
    if (top < 0 || bottom <= 0) {
        std::printf("  %-44s n/a\n", label.c_str());
        return;
    }
    std::printf("  %-44s %.2f\n", label.c_str(), top / bottom);
}

}  // namespace zelm::bench
