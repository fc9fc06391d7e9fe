// Prints how Zelm's playback engine compares with plain mpv on the same private X server and
// the same video output: the time until a clip's first frame is on screen, the gap on screen
// when one file follows another, and the CPU time and peak memory of 5 s of 1080p playback.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Media.h"
#include "Screen.h"
#include "TestSupport.h"
#include "platform/mpv/MpvMedia.h"
#include "platform/posix/RegFileStore.h"
#include "player/Playlist.h"
#include "player/SaverPlayback.h"
#include "settings/Profile.h"
#include "settings/Settings.h"

using namespace zelm;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;
constexpr int kRuns = 5;
constexpr auto kTick = 50ms;    // the saver window's timer
constexpr auto kTimeout = 15s;  // any single wait; a stuck player is a failed run
constexpr double kPlaySeconds = 5.0;

long long NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

double MsBetween(long long from, long long to) {
    return static_cast<double>(to - from) / 1e6;
}

using XWindow = std::uint64_t;

enum class Colour { Other, Black, Red, Blue };

Colour ColourOf(const test::Rgb& pixel) {
    if (pixel.IsRed())
        return Colour::Red;
    if (pixel.IsBlue())
        return Colour::Blue;
    if (pixel.IsBlack())
        return Colour::Black;
    return Colour::Other;
}

Colour CentreColour(test::TestScreen& screen) {
    return ColourOf(screen.PixelAt(kScreenWidth / 2, kScreenHeight / 2));
}

// Samples the screen's centre pixel every millisecond on a connection of its own, so the
// screen stays watched while the engine blocks inside a build. It waits for one colour and
// then another. Times are NowNs(); 0 is never.
class ColourWatch {
  public:
    ColourWatch(Colour first, Colour next)
        : m_first(first), m_next(next), m_thread([this] { Run(); }) {}
    ~ColourWatch() {
        m_stop = true;
        m_thread.join();
    }
    long long FirstShown() const { return m_firstShown; }
    // The last sample of the first colour before it first went away. The gap counts from
    // there, even if an old frame of it flashes up again later.
    long long FirstGone() const { return m_firstGone; }
    long long NextShown() const { return m_nextShown; }
    // An old picture flashed up: the next colour before the first, or the first again after
    // it had gone and before the next.
    bool Flashed() const { return m_flashed; }

  private:
    void Run() {
        test::TestScreen screen;
        if (!screen.Ok())
            return;
        long long lastFirst = 0;
        while (!m_stop) {
            const Colour colour = CentreColour(screen);
            const long long now = NowNs();
            if (colour == m_first) {
                if (!m_firstShown)
                    m_firstShown = now;
                if (!m_firstGone)
                    lastFirst = now;
                else if (!m_nextShown)
                    m_flashed = true;
            } else if (m_firstShown && !m_firstGone) {
                m_firstGone = lastFirst;
            }
            if (colour == m_next) {
                if (!m_firstShown)
                    m_flashed = true;
                else if (!m_nextShown)
                    m_nextShown = now;
            }
            std::this_thread::sleep_for(1ms);
        }
    }

    const Colour m_first, m_next;
    std::atomic<bool> m_stop{false};
    std::atomic<long long> m_firstShown{0}, m_firstGone{0}, m_nextShown{0};
    std::atomic<bool> m_flashed{false};
    std::thread m_thread;  // last: it starts once the members above exist
};

// Jobs that mpv's threads hand to the UI thread, run by our loops as the event loop would.
class UiQueue {
  public:
    void Post(std::function<void()> job) {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    void RunAll() {
        std::vector<std::function<void()>> jobs;
        {
            std::lock_guard lock(m_mutex);
            jobs.swap(m_jobs);
        }
        for (auto& job : jobs)
            job();
    }

  private:
    std::mutex m_mutex;
    std::vector<std::function<void()>> m_jobs;
};

MpvSettings EngineSettings() {
    return {{{"ao", "null"}}, 10000};
}

class BenchHost : public IPlaybackHost {
  public:
    explicit BenchHost(WindowHandle window) : m_window(window) {}
    WindowHandle OwnWindow() override { return m_window; }
    bool SetScreenSaverRunning(bool running) override { return std::exchange(m_running, running); }
    Point GetCursorPos() override { return {}; }
    void SetCursorPos(Point) override {}
    int ScreenWidth() override { return kScreenWidth; }
    int ScreenHeight() override { return kScreenHeight; }
    void StartTimer() override {}  // our loops tick all along
    void StopTimer() override {}
    void RequestClose() override { closeRequested = true; }
    void PostQuitMessage(int) override {}
    bool closeRequested = false;

  private:
    WindowHandle m_window;
    bool m_running = false;
};

// The engine over one full-screen window, with the geometry the saver window gives it.
struct SaverRig {
    SaverRig(IMediaService& media, CProfile& profile, WindowHandle window)
        : host(window), saver({media, profile, random, host}) {
        saver.m_nDesktopWidth = saver.m_nAreaWidth = kScreenWidth;
        saver.m_nDesktopHeight = saver.m_nAreaHeight = kScreenHeight;
        saver.m_hOwner = window;
        saver.m_nVideoSize = PlayerDefaults::kVideoSize;
        saver.m_bMaintainAspect = PlayerDefaults::kMaintainAspect == 1;
        saver.LoadVolume();
    }
    BenchHost host;
    CLibraryRandom random;
    CSaverPlayback saver;
};

// Ticks the engine every 50 ms until done() or the timeout; false on the timeout.
bool TickUntil(CSaverPlayback& saver, UiQueue& ui, const std::function<bool()>& done,
               Clock::duration timeout) {
    const auto deadline = Clock::now() + timeout;
    auto next = Clock::now() + kTick;
    while (!done()) {
        if (Clock::now() > deadline)
            return false;
        ui.RunAll();
        std::this_thread::sleep_until(next);
        saver.OnTimer(kPlaybackTimerId);
        // A tick that blocked in a build is followed by the next one at once, not by a burst.
        next = std::max(next + kTick, Clock::now());
    }
    return true;
}

// Waits for done(), running the UI thread's jobs meanwhile when there is a queue.
bool WaitUntil(const std::function<bool()>& done, UiQueue* ui = nullptr) {
    return test::WaitUntil(
        [&] {
            if (ui)
                ui->RunAll();
            return done();
        },
        static_cast<int>(std::chrono::milliseconds(kTimeout).count()), 1);
}

void WriteList(const std::string& path, const std::vector<std::string>& files) {
    RegFileStore store(path);
    CProfile profile(store, kAppName);
    profile.SetRegistryKey(kRegistryCompany);
    store.BeginBatch();
    for (std::size_t i = 0; i < files.size(); ++i)
        profile.WriteProfileString(kConfigSection, FileNameKey(static_cast<int>(i)), files[i]);
    profile.WriteProfileInt(kConfigSection, value::kNumFiles, static_cast<int>(files.size()));
    store.EndBatch();
}

// The child of the CPU figure: the saver's engine in a fresh process, playing the list for a
// while with the window's timer running, as the saver does.
int PlayChild(const std::string& settingsPath, double seconds) {
    test::TestScreen screen;
    if (!screen.Ok())
        return 2;
    const XWindow window = screen.CreateWindow(0, 0, kScreenWidth, kScreenHeight);
    UiQueue ui;
    MpvMediaService media(EngineSettings(),
                          [&ui](std::function<void()> job) { ui.Post(std::move(job)); });
    RegFileStore store(settingsPath);
    CProfile profile(store, kAppName);
    profile.SetRegistryKey(kRegistryCompany);
    SaverRig rig(media, profile, static_cast<WindowHandle>(window));
    rig.saver.StartSaver();
    if (rig.host.closeRequested)
        return 1;
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    TickUntil(
        rig.saver, ui, [&] { return Clock::now() >= end; }, kTimeout);
    rig.saver.StopPlayback();
    screen.DestroyWindow(window);
    return 0;
}

class Bench {
  public:
    Bench(test::TestScreen& screen, std::string selfPath, std::string red, std::string blue,
          std::string hd, std::string listSettings, std::string hdSettings)
        : m_screen(screen),
          m_self(std::move(selfPath)),
          m_red(std::move(red)),
          m_blue(std::move(blue)),
          m_hd(std::move(hd)),
          m_hdSettings(std::move(hdSettings)),
          m_store(std::move(listSettings)) {
        m_profile.SetRegistryKey(kRegistryCompany);
    }

    // One timed run; ms is -1 when it failed.
    struct Run {
        double ms = -1;
        bool flashed = false;
    };

    // From the engine's build call until the clip's colour is on screen.
    Run EngineFirstFrame(Colour colour) {
        const XWindow window = NewWindow();
        SaverRig rig(m_media, m_profile, static_cast<WindowHandle>(window));
        ColourWatch watch(colour, Other(colour));
        const long long start = NowNs();
        rig.saver.OpenAndPlay(Clip(colour));
        const bool seen = WaitUntil([&] { return watch.FirstShown() != 0; }, &m_ui);
        rig.saver.StopPlayback();
        DropWindow(window);
        return {seen ? MsBetween(start, watch.FirstShown()) : -1, watch.Flashed()};
    }

    // From starting mpv until the clip's colour is on screen.
    Run MpvFirstFrame(Colour colour) {
        const XWindow window = NewWindow();
        ColourWatch watch(colour, Other(colour));
        const long long start = NowNs();
        test::BackgroundProcess mpv(MpvCommand(window, {Clip(colour)}), {}, test::Output::Discard);
        const bool seen = WaitUntil([&] { return watch.FirstShown() != 0; });
        mpv.Terminate();
        DropWindow(window);
        return {seen ? MsBetween(start, watch.FirstShown()) : -1, watch.Flashed()};
    }

    // From red leaving the screen to the first blue, as the player moves on from the red file.
    Run EngineGap() {
        const XWindow window = NewWindow();
        SaverRig rig(m_media, m_profile, static_cast<WindowHandle>(window));
        s_nListPosition = 0;  // each saver is a new process: its list starts at the top
        ColourWatch watch(Colour::Red, Colour::Blue);
        rig.saver.StartSaver();
        const bool seen = !rig.host.closeRequested &&
                          TickUntil(
                              rig.saver, m_ui, [&] { return watch.NextShown() != 0; }, kTimeout);
        rig.saver.StopPlayback();
        DropWindow(window);
        return Gap(seen, watch);
    }

    Run MpvGap() {
        const XWindow window = NewWindow();
        ColourWatch watch(Colour::Red, Colour::Blue);
        test::BackgroundProcess mpv(MpvCommand(window, {m_red, m_blue}), {}, test::Output::Discard);
        const bool seen = WaitUntil([&] { return watch.NextShown() != 0; });
        mpv.Terminate();
        DropWindow(window);
        return Gap(seen, watch);
    }

    struct Usage {
        double wallS = -1, cpuS = 0, rssMiB = 0;
    };

    Usage EngineUsage(double seconds) {
        return Measure({m_self, "--play", m_hdSettings, std::to_string(seconds)});
    }

    Usage MpvUsage(double seconds) {
        const XWindow window = NewWindow();
        const Usage usage =
            Measure(MpvCommand(window, {"--length=" + std::to_string(seconds), m_hd}));
        DropWindow(window);
        return usage;
    }

  private:
    // The engine's options, as far as the command line has them.
    std::vector<std::string> MpvCommand(XWindow window, const std::vector<std::string>& rest) {
        std::vector<std::string> argv = {"mpv",
                                         "--no-config",
                                         "--no-terminal",
                                         "--wid=" + std::to_string(window),
                                         "--vo=gpu",
                                         "--gpu-sw=yes",
                                         "--hwdec=auto-safe",
                                         "--keepaspect=no",
                                         "--ao=null",
                                         "--osc=no",
                                         "--osd-level=0",
                                         "--input-default-bindings=no",
                                         "--input-vo-keyboard=no",
                                         "--input-cursor=no",
                                         "--stop-screensaver=no"};
        argv.insert(argv.end(), rest.begin(), rest.end());
        return argv;
    }

    static Run Gap(bool seen, const ColourWatch& watch) {
        if (!seen || !watch.FirstGone())
            return {-1, watch.Flashed()};
        return {MsBetween(watch.FirstGone(), watch.NextShown()), watch.Flashed()};
    }

    static Colour Other(Colour colour) {
        return colour == Colour::Red ? Colour::Blue : Colour::Red;
    }
    const std::string& Clip(Colour colour) const { return colour == Colour::Red ? m_red : m_blue; }

    Usage Measure(const std::vector<std::string>& argv) {
        const long long start = NowNs();
        test::BackgroundProcess program(argv, {}, test::Output::Discard);
        const int status = program.WaitForEnd();
        if (status != 0) {
            std::fprintf(stderr, "%s: exit status %d\n", argv[0].c_str(), status);
            return {};
        }
        return {MsBetween(start, NowNs()) / 1000, program.Usage().cpuSeconds,
                program.Usage().peakRssMiB};
    }

    // A fresh black full-screen window, so no run starts on the last run's colour.
    XWindow NewWindow() {
        const XWindow window = m_screen.CreateWindow(0, 0, kScreenWidth, kScreenHeight);
        WaitUntil([&] { return CentreColour(m_screen) == Colour::Black; });
        return window;
    }

    void DropWindow(XWindow window) { m_screen.DestroyWindow(window); }

    test::TestScreen& m_screen;
    std::string m_self, m_red, m_blue, m_hd, m_hdSettings;
    UiQueue m_ui;
    MpvMediaService m_media{EngineSettings(),
                            [this](std::function<void()> job) { m_ui.Post(std::move(job)); }};
    RegFileStore m_store;
    CProfile m_profile{m_store, kAppName};
};

struct Stats {
    double median = 0, min = 0, max = 0;
    int failed = 0, flashed = 0;
};

Stats Summarise(const std::vector<Bench::Run>& runs) {
    Stats stats;
    std::vector<double> ms;
    for (const auto& run : runs) {
        stats.flashed += run.flashed;
        if (run.ms < 0)
            ++stats.failed;
        else
            ms.push_back(run.ms);
    }
    if (ms.empty())
        return stats;
    std::sort(ms.begin(), ms.end());
    const std::size_t n = ms.size();
    stats.median = n % 2 ? ms[n / 2] : (ms[n / 2 - 1] + ms[n / 2]) / 2;
    stats.min = ms.front();
    stats.max = ms.back();
    return stats;
}

void PrintRow(const char* name, const std::vector<Bench::Run>& runs) {
    const Stats s = Summarise(runs);
    std::printf("  %-14s %8.1f %8.1f %8.1f %8d", name, s.median, s.min, s.max, s.flashed);
    if (s.failed)
        std::printf("   (%d of %zu runs failed)", s.failed, runs.size());
    std::printf("\n");
}

void PrintTable(const char* title, const std::vector<Bench::Run>& engine,
                const std::vector<Bench::Run>& mpv) {
    std::printf("%-16s %8s %8s %8s %8s\n", title, "median", "min", "max", "flashes");
    PrintRow("Zelm engine", engine);
    PrintRow("mpv", mpv);
}

void PrintUsage(const char* name, const Bench::Usage& u) {
    if (u.wallS < 0) {
        std::printf("  %-14s failed\n", name);
        return;
    }
    std::printf("  %-14s %8.2f %8.2f %8.1f %13.1f\n", name, u.wallS, u.cpuS, 100 * u.cpuS / u.wallS,
                u.rssMiB);
}

}  // namespace

int main(int argc, char** argv) {
    test::InitXThreads();  // mpv's threads and our watcher use Xlib beside the main thread
    if (argc == 4 && std::string(argv[1]) == "--play")
        return PlayChild(argv[2], std::atof(argv[3]));

    char pattern[] = "/tmp/zelm-playback-bench-XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    const std::string dir = pattern;
    const std::string runtime = dir + "/run";
    mkdir(runtime.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);

    const test::XvfbServer server(
        {"-screen", "0",
         std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24"});
    if (server.Display().empty()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    setenv("DISPLAY", server.Display().c_str(), 1);

    const std::string red = test::ColourClip("red", 640, 360, 2);
    const std::string blue = test::ColourClip("blue", 640, 360, 2);
    const std::string hd =
        test::MediaClip("red-1920x1080-8s-x264.mp4",
                        {"-f", "lavfi", "-i", "color=c=red:s=1920x1080:d=8:r=25", "-c:v", "libx264",
                         "-preset", "veryfast", "-pix_fmt", "yuv420p", "-movflags", "+faststart"});
    if (red.empty() || blue.empty() || hd.empty()) {
        std::fprintf(stderr, "ffmpeg could not make the clips\n");
        return 1;
    }
    const std::string listSettings = dir + "/list.reg";
    const std::string hdSettings = dir + "/hd.reg";
    WriteList(listSettings, {red, blue});
    WriteList(hdSettings, {hd});

    test::TestScreen screen;
    if (!screen.Ok())
        return 1;
    std::error_code error;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe", error);

    std::printf("Xvfb %s %dx%dx24; vo=gpu gpu-sw=yes keepaspect=no ao=null on both sides\n",
                server.Display().c_str(), kScreenWidth, kScreenHeight);
    std::printf("clips: 640x360 mpeg4 red 2 s, blue 2 s; 1920x1080 libx264 8 s\n");
    std::printf("pixel polled at the screen centre every ~1 ms; %d runs each, after a warm-up\n\n",
                kRuns);
    {
        Bench bench(screen, self, red, blue, hd, listSettings, hdSettings);

        // Warm-up: the first start of either player also pays for loading libraries from disk.
        bench.EngineUsage(1);
        bench.MpvUsage(1);

        // Usage comes first: Linux counts the RSS a child had when it called exec, which is
        // ours, in its peak. This process must still be small then, before any engine ran here.
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        const Bench::Usage engineUsage = bench.EngineUsage(kPlaySeconds);
        const Bench::Usage mpvUsage = bench.MpvUsage(kPlaySeconds);

        // Untimed too: a first start pays one-off costs. The runs then alternate the colour, so
        // an old frame of the run before can never pass for the clip's first frame.
        bench.EngineFirstFrame(Colour::Blue);
        bench.MpvFirstFrame(Colour::Blue);
        std::vector<Bench::Run> engine, mpv;
        for (int i = 0; i < kRuns; ++i) {
            const Colour colour = i % 2 ? Colour::Blue : Colour::Red;
            engine.push_back(bench.EngineFirstFrame(colour));
            mpv.push_back(bench.MpvFirstFrame(colour));
        }
        PrintTable("first frame, ms", engine, mpv);

        engine.clear();
        mpv.clear();
        for (int i = 0; i < kRuns; ++i) {
            engine.push_back(bench.EngineGap());
            mpv.push_back(bench.MpvGap());
        }
        std::printf("\n");
        PrintTable("red->blue gap ms", engine, mpv);
        std::printf("  flashes: runs where an old picture came back on screen for a moment\n");

        char title[32];
        std::snprintf(title, sizeof title, "%.0f s of 1080p", kPlaySeconds);
        std::printf("\n%-16s %8s %8s %8s %13s\n", title, "wall s", "CPU s", "CPU %",
                    "peak RSS MiB");
        PrintUsage("Zelm engine", engineUsage);
        PrintUsage("mpv", mpvUsage);
        std::printf("  (this process had %.1f MiB when it started them: a floor for both)\n",
                    static_cast<double>(before.ru_maxrss) / 1024);
    }
    std::filesystem::remove_all(dir, error);
    return 0;
}
