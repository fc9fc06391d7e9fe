// Zelm.scr, the Windows module, under wine on a private X server: what the saver shows, what
// ends it, the guard between processes, and the settings in the real (wine's) registry.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>

#include "Media.h"
#include "Screen.h"
#include "TestSupport.h"
#include "WineWorld.h"

namespace zelm::test {
namespace {

class WineSaver : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(World().ready) << "no X server or wine prefix";
        screen = std::make_unique<TestScreen>(World().server.Display());
        ASSERT_TRUE(screen->Ok());
        screen->SetDesktopColour(0xffffff);  // so that the saver's black shows
    }

    std::unique_ptr<BackgroundProcess> StartSaver(const std::vector<std::string>& args = {"/s"}) {
        std::vector<std::string> argv = {"wine", ZELM_WINDOWS_MODULE};
        argv.insert(argv.end(), args.begin(), args.end());
        startTicks = ticks.Now();
        return std::make_unique<BackgroundProcess>(argv, Env(), Output::Discard);
    }
    // The preview host (PreviewHost.cpp) running the module's preview in its window, its lines
    // kept in a file of the test's; touching the close file closes the host's window.
    struct PreviewHost {
        std::string out, closeFile;
        std::unique_ptr<BackgroundProcess> process;
        bool Said(const std::string& line) const {  // a Windows program ends lines with CR LF
            return ReadFile(out).find(line + "\r\n") != std::string::npos;
        }
    };
    PreviewHost StartPreviewHost(const std::string& name) {
        PreviewHost host{World().home / (name + ".out"), World().home / (name + ".close"), nullptr};
        std::remove(host.closeFile.c_str());
        const int outFd = open(host.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const int nullFd = open("/dev/null", O_WRONLY | O_CLOEXEC);
        host.process = std::make_unique<BackgroundProcess>(
            std::vector<std::string>{"wine", ZELM_WINDOWS_PREVIEW_HOST, ZELM_WINDOWS_MODULE,
                                     WineWorld::WindowsPath(host.closeFile)},
            Env(), outFd, nullFd);
        close(outFd);
        close(nullFd);
        return host;
    }
    // Whether the saver ended within a minute: with status 0, or by a signal inside wine's end
    // of a process whose media graph hangs or faults in its teardown, which comes now and then
    // (Media Foundation's at many a process's end; DirectShow's after a hung stop).
    static bool Ended(BackgroundProcess& saver) {
        const int status = saver.Wait(60);
        return status == 0 || status == -1;
    }
    // The saver ignores input until its first tick, and handles its ticks after the input
    // before them (timer messages come last): input sent once this holds counts.
    bool Ticking(BackgroundProcess& saver) { return ticks.GoesOn(saver, startTicks, 2); }
    // wine's variables, and the count of the saver's or the preview's ticks.
    Environment Env() {
        Environment env = World().env;
        env["ZELM_TICK_TRACE"] = WineWorld::WindowsPath(ticks.Path());
        for (const auto& [name, value] : extraEnv)
            env[name] = value;
        return env;
    }
    Rgb At(int x, int y) { return screen->PixelAt(x, y); }
    bool WaitFor(int x, int y, const std::function<bool(Rgb)>& wanted, int ms = kEventTimeoutMs) {
        return WaitUntil([&] { return wanted(At(x, y)); }, ms);
    }
    // Moves the pointer back and forth, far past the sensitivity, until the saver has ended
    // (a hung one counts moves only once its work has run a while); false when it never ends.
    bool EndsOnMoves(BackgroundProcess& saver) {
        bool far = false;
        return WaitUntil(
            [&] {
                far = !far;
                Xdotool({"mousemove", far ? "640" : "100", far ? "512" : "100"}, World().env);
                return !saver.Alive(100);
            },
            kEventTimeoutMs);
    }
    std::pair<int, int> Pointer() {
        const auto where = Xdotool({"getmouselocation", "--shell"}, World().env);
        int x = -1, y = -1;
        std::sscanf(where.out.c_str(), "X=%d\nY=%d", &x, &y);
        return {x, y};
    }

    std::unique_ptr<TestScreen> screen;
    Environment extraEnv;  // for the module's processes
    TickCount ticks{World().home / "ticks"};
    long startTicks = 0;
};

bool Copy(const std::string& from, const std::string& to) {
    std::error_code error;
    return std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing,
                                      error);
}

bool IsRed(Rgb c) {
    return c.IsRed();
}
bool IsBlue(Rgb c) {
    return c.IsBlue();
}
bool IsGreen(Rgb c) {
    return c.g > 100 && c.r < 70 && c.b < 70;
}
bool IsBlack(Rgb c) {
    return c.IsBlack();
}

TEST_F(WineSaver, PlaysFullScreenAndAKeyEndsItWithThePointerBack) {
    const std::string red = ColourClip("red", 640, 480, 30);
    ASSERT_TRUE(World().ImportReg(ConfigText(
        {red}, {{"NumFiles", 1}, {"VideoSize", 1}, {"MaintainAspect", 1}, {"Volume", 9999}})));
    Xdotool({"mousemove", "300", "200"}, World().env);
    auto saver = StartSaver();
    // Full screen with the aspect kept: 1280 x 960 at 0, 32, black above and below.
    ASSERT_TRUE(WaitFor(640, 512, IsRed)) << At(640, 512).Text();
    EXPECT_TRUE(IsRed(At(2, 34)) && IsRed(At(1277, 989))) << At(2, 34).Text();
    EXPECT_TRUE(IsBlack(At(640, 10)) && IsBlack(At(640, 1015))) << At(640, 10).Text();
    // The pointer waits in the bottom-right corner; an out-of-range volume is repaired in the
    // registry, where the next process reads it.
    EXPECT_EQ(Pointer(), std::make_pair(1279, 1023));
    EXPECT_EQ(World().Query(kConfigKey, "Volume"), "0x3e8");

    ASSERT_TRUE(Ticking(*saver));
    Xdotool({"key", "space"}, World().env);
    EXPECT_EQ(saver->Wait(60), 0);
    EXPECT_EQ(Pointer(), std::make_pair(300, 200));
}

TEST_F(WineSaver, MovesWithinTheSensitivityDoNotEndItAButtonDoes) {
    const std::string red = ColourClip("red", 640, 480, 30);
    ASSERT_TRUE(World().ImportReg(
        ConfigText({red}, {{"NumFiles", 1}, {"VideoSize", 1}, {"MouseSensitivity", 25}})));
    auto saver = StartSaver();
    ASSERT_TRUE(WaitFor(640, 512, IsRed));
    ASSERT_TRUE(Ticking(*saver));
    // Five moves of 20 by 20: a drift, never past 25. Each is handled before the next is made:
    // a tick is handled after the input that came before it (timer messages come last). Two
    // moves waiting together would be one move of 40 (the system merges them), as they would
    // for a busy saver on Windows.
    for (int step = 0; step < 5; ++step) {
        const long before = ticks.Now();
        Xdotool({"mousemove_relative", "--", "-20", "-20"}, World().env);
        ASSERT_TRUE(ticks.GoesOn(*saver, before, 2)) << "after move " << step + 1;
    }
    EXPECT_TRUE(ticks.GoesOn(*saver, ticks.Now(), 10));
    Xdotool({"click", "1"}, World().env);
    EXPECT_EQ(saver->Wait(60), 0);
}

TEST_F(WineSaver, AMovePastTheSensitivityEndsIt) {
    const std::string red = ColourClip("red", 640, 480, 30);
    ASSERT_TRUE(World().ImportReg(
        ConfigText({red}, {{"NumFiles", 1}, {"VideoSize", 1}, {"MouseSensitivity", 25}})));
    auto saver = StartSaver();
    ASSERT_TRUE(WaitFor(640, 512, IsRed));
    ASSERT_TRUE(Ticking(*saver));
    Xdotool({"mousemove_relative", "--", "-26", "0"}, World().env);
    EXPECT_EQ(saver->Wait(60), 0);
}

TEST_F(WineSaver, EachPictureSizeOnA1280By1024Screen) {
    const std::string red = ColourClip("red", 640, 480, 30);
    const struct {
        unsigned videoSize, keepAspect;
        int left, top, width, height;
    } cases[] = {
        {320, 0, 480, 392, 320, 240},
        {0, 0, 320, 272, 640, 480},  // the clip's own size
        {1280, 0, 0, 0, 1280, 1024},
        {1, 1, 0, 32, 1280, 960},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.videoSize);
        ASSERT_TRUE(World().ImportReg(ConfigText(
            {red},
            {{"NumFiles", 1}, {"VideoSize", c.videoSize}, {"MaintainAspect", c.keepAspect}})));
        auto saver = StartSaver();
        const int right = c.left + c.width - 1, bottom = c.top + c.height - 1;
        ASSERT_TRUE(WaitFor(c.left + 2, c.top + 2, IsRed));
        EXPECT_TRUE(IsRed(At(right - 2, bottom - 2))) << At(right - 2, bottom - 2).Text();
        if (c.left > 0) {
            EXPECT_TRUE(IsBlack(At(c.left - 3, c.top + 2))) << At(c.left - 3, c.top + 2).Text();
        }
        if (bottom < 1023) {
            EXPECT_TRUE(IsBlack(At(right - 2, bottom + 3))) << At(right - 2, bottom + 3).Text();
        }
        ASSERT_TRUE(Ticking(*saver));
        Xdotool({"key", "space"}, World().env);
        EXPECT_EQ(saver->Wait(60), 0);
    }
}

// Spanning two monitors side by side, the primary on the left, the picture is centred on both.
// wine takes its monitors from RandR's outputs (of Xinerama's screens it saw only the first),
// so the server is the dummy driver's with a second output switched on. wine's session belongs to
// one X server: this test's runs on that one, the world's ended before each run and started again
// by the next test.
TEST_F(WineSaver, SpanningTwoMonitorsThePictureIsCentredOnBoth) {
    const std::string red = ColourClip("red", 640, 480, 30);
    ResizableServer two;
    ASSERT_FALSE(two.Display().empty()) << "Xorg with the dummy driver did not start";
    Environment onTwo = Env();
    onTwo["DISPLAY"] = two.Display();
    for (std::vector<std::string> args :
         {std::vector<std::string>{"--fb", "1280x480"},
          {"--addmode", "DUMMY1", "640x480"},
          {"--output", "DUMMY1", "--mode", "640x480", "--right-of", "DUMMY0"}}) {
        args.insert(args.begin(), "xrandr");
        ASSERT_EQ(RunQuietly(args, onTwo), 0);
    }
    // A query probes the outputs; wine reads only the state the last probe left.
    ASSERT_EQ(RunQuietly({"xrandr", "--query"}, onTwo), 0);
    const auto endSession = [](const Environment& env) {
        RunProcess({"wineserver", "-k"}, env, 30);
        RunProcess({"wineserver", "-w"}, env, 30);
    };
    TestScreen monitors(two.Display());
    ASSERT_TRUE(monitors.Ok());
    monitors.SetDesktopColour(0xffffff);
    const auto at = [&](int x, int y) { return monitors.PixelAt(x, y); };
    const struct {
        unsigned keepAspect;
        int left, width;  // of the picture, 480 high
    } cases[] = {
        {0, 0, 1280},   // over both monitors
        {1, 320, 640},  // 4:3 in the middle of both
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keepAspect);
        ASSERT_TRUE(World().ImportReg(ConfigText({red}, {{"NumFiles", 1},
                                                         {"MMonitors", 1},
                                                         {"VideoSize", 1},
                                                         {"MaintainAspect", c.keepAspect}})));
        endSession(World().env);
        startTicks = ticks.Now();
        BackgroundProcess saver({"wine", ZELM_WINDOWS_MODULE, "/s"}, onTwo, Output::Discard);
        const int right = c.left + c.width - 1;
        ASSERT_TRUE(WaitUntil([&] { return IsRed(at(640, 240)); }, kEventTimeoutMs))
            << at(640, 240).Text();
        for (const auto& [x, y] : {std::pair{c.left + 2, 240}, {right - 2, 240}, {640, 2}})
            EXPECT_TRUE(IsRed(at(x, y))) << x << "," << y << " " << at(x, y).Text();
        if (c.left > 0) {
            for (const int x : {c.left - 3, right + 3})
                EXPECT_TRUE(IsBlack(at(x, 240))) << x << " " << at(x, 240).Text();
        }
        ASSERT_TRUE(Ticking(saver));
        Xdotool({"key", "space"}, onTwo);
        EXPECT_TRUE(Ended(saver));
        endSession(onTwo);
    }
}

TEST_F(WineSaver, PlaysTheListInOrderAndEndsAtAFileThatCannotBeOpened) {
    const std::vector<std::string> list = {ColourClip("red", 320, 240, 2),
                                           ColourClip("blue", 320, 240, 2),
                                           ColourClip("lime", 320, 240, 2), "/nowhere/gone.mp4"};
    ASSERT_TRUE(
        World().ImportReg(ConfigText(list, {{"NumFiles", 4}, {"VideoSize", 1280}, {"Random", 0}})));
    auto saver = StartSaver();
    EXPECT_TRUE(WaitFor(640, 512, IsRed));
    EXPECT_TRUE(WaitFor(640, 512, IsBlue));
    EXPECT_TRUE(WaitFor(640, 512, IsGreen));
    // The fourth cannot be opened: that closes the saver the ordinary way, without input.
    EXPECT_EQ(saver->Wait(60), 0);
}

// Names in scripts the ANSI code page (1252 here) cannot hold: Cyrillic, CJK, and emoji, which
// take two UTF-16 units.
TEST_F(WineSaver, PlaysFilesNamedInAnyScript) {
    const TempDir named;
    const std::vector<std::pair<std::string, std::string>> clips = {
        {"red", "Видео_视频_🎬.mp4"}, {"blue", "Фильм.mp4"}, {"lime", "電影_🎞.mp4"}};
    std::vector<std::string> list;
    for (const auto& [colour, name] : clips) {
        list.push_back(named / name);
        std::filesystem::copy_file(ColourClip(colour, 320, 240, 2), list.back());
    }
    ASSERT_TRUE(
        World().ImportReg(ConfigText(list, {{"NumFiles", 3}, {"VideoSize", 1280}, {"Random", 0}})));
    ASSERT_EQ(World().QueryText(kConfigKey, "FileName0"), WineWorld::WindowsPath(list[0]));
    auto saver = StartSaver();
    ASSERT_TRUE(WaitFor(640, 512, IsRed)) << At(640, 512).Text();
    EXPECT_TRUE(WaitFor(640, 512, IsBlue)) << At(640, 512).Text();
    EXPECT_TRUE(WaitFor(640, 512, IsGreen)) << At(640, 512).Text();
    ASSERT_TRUE(Ticking(*saver));
    Xdotool({"key", "space"}, World().env);
    EXPECT_EQ(saver->Wait(60), 0);
}

// A missing file is a list with nothing to play: no graph, and no tick after the first.
TEST_F(WineSaver, AFirstFileThatCannotBeOpenedLeavesItBlackUntilInput) {
    const std::string corrupt = World().home / "corrupt.mp4";
    WriteFile(corrupt, std::string(4096, '\x5a'));
    for (const std::string& file : {corrupt, std::string("/nowhere/gone.mp4")}) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(World().ImportReg(ConfigText({file}, {{"NumFiles", 1}, {"VideoSize", 1}})));
        auto saver = StartSaver();
        ASSERT_TRUE(WaitFor(640, 512, IsBlack));
        if (file == corrupt)
            EXPECT_TRUE(ticks.GoesOn(*saver, ticks.Now(), 20));
        else
            ASSERT_TRUE(WaitUntil([&] { return ticks.Now() > startTicks; }, kEventTimeoutMs));
        Xdotool({"key", "space"}, World().env);
        EXPECT_EQ(saver->Wait(60), 0);
    }
}

// A graph that hangs in the window's thread (here the first file's read, a pipe that never
// gives data): moves still end the saver. Under wine the window's thread sometimes waits there
// in a way that still handles its messages (a tick may even come), and then the saver's own
// input watch ends it; otherwise only the hung-graph watch can. (A key is counted through the
// system's last-input time, which wine updates only when a thread of the process reads X
// input; the pointer is read by the watch itself.)
TEST_F(WineSaver, MovesEndASaverWhoseGraphHangs) {
    const std::string pipe = World().home / "hangs.mp4";
    std::remove(pipe.c_str());
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    ASSERT_TRUE(World().ImportReg(ConfigText({pipe}, {{"NumFiles", 1}, {"VideoSize", 1}})));
    auto saver = StartSaver();
    // The graph is in the pipe once a writer can open it; then it waits for data forever.
    int writer = -1;
    ASSERT_TRUE(WaitUntil(
        [&] { return (writer = open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0; },
        kEventTimeoutMs));
    EXPECT_TRUE(EndsOnMoves(*saver));
    EXPECT_TRUE(Ended(*saver));
    close(writer);
}

TEST_F(WineSaver, TheGuardStopsASecondSaverButNotThePasswordChange) {
    const std::string red = ColourClip("red", 640, 480, 30);
    ASSERT_TRUE(World().ImportReg(ConfigText({red}, {{"NumFiles", 1}, {"VideoSize", 1}})));
    auto saver = StartSaver();
    ASSERT_TRUE(WaitFor(640, 512, IsRed));
    const auto second = World().Wine({ZELM_WINDOWS_MODULE, "/s"}, 60);
    EXPECT_EQ(second.exitCode, 0);  // at once and silently: the first goes on
    EXPECT_TRUE(IsRed(At(640, 512)));
    EXPECT_TRUE(saver->Alive(0));

    // Password change passes the guard and calls the system's dialog (a stub in wine, which
    // says so on its debug channel).
    const auto change =
        World().Wine({ZELM_WINDOWS_MODULE, "/a", "0"}, 60, {{"WINEDEBUG", "-all,fixme+mpr"}});
    EXPECT_EQ(change.exitCode, 0);
    EXPECT_NE(change.err.find("PwdChangePasswordA \"SCRSAVE\""), std::string::npos) << change.err;

    ASSERT_TRUE(Ticking(*saver));
    Xdotool({"key", "space"}, World().env);
    EXPECT_EQ(saver->Wait(60), 0);
}

// A close never waits on the media graph for long: the desktop comes back at once and the
// process ends within a few seconds whatever the graph does (wine's DirectShow could hang in
// the stop of a one-file list with sound that had started again twice). Wine's DirectShow with
// sound often shows no more pictures after a rewind, though its position runs on from 0 (seen
// in a trace of the graph's calls), and can hang in the rewind itself: an attempt whose next
// start does not show is repeated, up to four, and input must end the saver in every attempt.
TEST_F(WineSaver, InputEndsTheSaverAfterAOneFileListWithSoundStartedAgainTwice) {
    const std::string clip = H264Clip("red-blue-tone.mp4", {"red", "blue"}, 320, 240, 0.5);
    ASSERT_TRUE(World().ImportReg(ConfigText({clip}, {{"NumFiles", 1}, {"VideoSize", 1}})));
    for (int attempt = 1; attempt <= 4; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        auto saver = StartSaver();
        bool shown = true;
        for (int start = 1; start <= 3 && shown; ++start) {
            SCOPED_TRACE("start " + std::to_string(start));
            shown = WaitFor(640, 512, IsRed) && WaitFor(640, 512, IsBlue);
            // The first start always shows: only what follows a rewind is wine's to lose.
            ASSERT_TRUE(shown || start > 1) << At(640, 512).Text();
        }
        ASSERT_TRUE(saver->Alive(0)) << "the saver ended by itself";
        if (shown) {
            ASSERT_TRUE(Ticking(*saver));
        }
        EXPECT_TRUE(EndsOnMoves(*saver));
        EXPECT_TRUE(WaitFor(640, 512, [](Rgb c) { return c.r > 200 && c.g > 200 && c.b > 200; }))
            << "no desktop";
        EXPECT_TRUE(Ended(*saver));
        if (shown)
            return;
    }
    GTEST_SKIP() << "wine's DirectShow showed no picture after a rewind in each of four attempts";
}

// The system's password check, "PASSWORD.CPL" (tests/win32/TestPasswordCpl.cpp, which writes
// down its load and each question): taken from the system folder only, and looked for only when
// a close asks for the password.
TEST_F(WineSaver, ThePasswordLibraryComesFromTheSystemFolderAtTheClose) {
    const std::string library = std::string(ZELM_WINDOWS_BUILD_DIR) + "/PASSWORD.CPL";
    const std::string trace = World().home / "password-trace";
    const std::string dropped = World().home / "dropped";
    const std::string system = World().env.at("WINEPREFIX") + "/drive_c/windows/system32";
    mkdir(dropped.c_str(), 0700);
    ASSERT_TRUE(Copy(library, dropped + "/PASSWORD.CPL"));
    // The system folder has none again whatever the test does: the other tests close without one.
    struct Remove {
        std::string path;
        ~Remove() { std::remove(path.c_str()); }
    } installed{system + "/PASSWORD.CPL"};
    const std::string red = ColourClip("red", 640, 480, 30);
    ASSERT_TRUE(World().ImportReg(
        ConfigText({red}, {{"NumFiles", 1}, {"VideoSize", 1}, {"PasswordDelay", 0}})));
    extraEnv = {{"ZELM_PASSWORD_TRACE", WineWorld::WindowsPath(trace)},
                {"ZELM_PASSWORD_ANSWER", "1"},
                // A folder on the search path, as the current folder or the program's would be.
                {"WINEPATH", WineWorld::WindowsPath(dropped)}};
    const struct {
        const char* where;
        bool inSystemFolder;
        const char* trace;
    } cases[] = {
        {"only on the search path: never loaded, the close accepted", false, ""},
        {"in the system folder: loaded and asked at the close", true, "loaded\nasked\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        if (c.inSystemFolder) {
            ASSERT_TRUE(Copy(library, installed.path));
        }
        std::remove(trace.c_str());
        auto saver = StartSaver();
        ASSERT_TRUE(WaitFor(640, 512, IsRed));
        // A password is due from the first tick; forty ticks look for nothing.
        EXPECT_TRUE(ticks.GoesOn(*saver, startTicks, 40));
        EXPECT_EQ(ReadFile(trace), "");
        Xdotool({"key", "space"}, World().env);
        EXPECT_EQ(saver->Wait(60), 0);
        EXPECT_EQ(ReadFile(trace), c.trace);
    }
}

// The host's window stands at 100, 100 with a client area of 320 x 240 (PreviewHost.cpp).
TEST_F(WineSaver, PreviewRunsInsideItsParentAndEndsWhenTheParentGoes) {
    const std::string red = ColourClip("red", 640, 480, 30);
    ASSERT_TRUE(World().ImportReg(ConfigText({red}, {{"NumFiles", 1}})));
    PreviewHost host = StartPreviewHost("host");
    // The preview's window appears inside the host's, and stays while the host is there.
    ASSERT_TRUE(WaitUntil([&] { return host.Said("child"); }, kEventTimeoutMs))
        << ReadFile(host.out);
    EXPECT_TRUE(ticks.GoesOn(*host.process, ticks.Now(), 3));
    WriteFile(host.closeFile, "");
    ASSERT_TRUE(WaitUntil([&] { return host.Said("exit 0"); }, kEventTimeoutMs))
        << ReadFile(host.out);
    EXPECT_EQ(host.process->Wait(60), 0);
}

// DirectShow with sound can hang in its stop when the preview's parent goes: the preview's end
// is bounded all the same, and it leaves the guard free for the saver that follows.
TEST_F(WineSaver, APreviewWithSoundEndsWhenItsParentGoesAndASaverStartsAfterIt) {
    const std::string clip = H264Clip("red-blue-tone.mp4", {"red", "blue"}, 320, 240, 0.5);
    ASSERT_TRUE(World().ImportReg(ConfigText({clip}, {{"NumFiles", 1}})));
    PreviewHost host = StartPreviewHost("host-sound");
    // The first tick opens the file; the ticks after it come once it plays, with its sound.
    // (Wine draws no picture into a window of another process.)
    ASSERT_TRUE(WaitUntil([&] { return host.Said("child"); }, kEventTimeoutMs))
        << ReadFile(host.out);
    ASSERT_TRUE(ticks.GoesOn(*host.process, ticks.Now(), 15));
    WriteFile(host.closeFile, "");
    // The host says how its child ended once it has (a child still there after a minute is
    // ended by the host, with 259).
    EXPECT_TRUE(WaitUntil([&] { return host.Said("exit 0"); }, kEventTimeoutMs))
        << ReadFile(host.out);
    EXPECT_EQ(host.process->Wait(120), 0);

    const std::string blue = ColourClip("blue", 640, 480, 30);
    ASSERT_TRUE(World().ImportReg(ConfigText({blue}, {{"NumFiles", 1}, {"VideoSize", 1}})));
    auto saver = StartSaver();
    EXPECT_TRUE(WaitFor(640, 512, IsBlue)) << At(640, 512).Text();
    ASSERT_TRUE(Ticking(*saver));
    Xdotool({"key", "space"}, World().env);
    EXPECT_TRUE(Ended(*saver));
}

TEST_F(WineSaver, PreviewPlaysTheFirstFileAtItsParentsClientArea) {
    const std::string red = ColourClip("red", 640, 480, 30);
    ASSERT_TRUE(World().ImportReg(ConfigText({red}, {{"NumFiles", 1}})));
    BackgroundProcess host({"wine", ZELM_WINDOWS_PREVIEW_HOST, "--in-process"}, World().env,
                           Output::Discard);
    // The 4:3 clip fills the 320 x 240 area: red from corner to corner, nothing outside.
    ASSERT_TRUE(WaitFor(260, 220, IsRed)) << At(260, 220).Text();
    EXPECT_TRUE(IsRed(At(102, 102)) && IsRed(At(417, 337))) << At(417, 337).Text();
    EXPECT_FALSE(IsRed(At(97, 220)) || IsRed(At(423, 220))) << At(423, 220).Text();
    host.Terminate();
}

// Clips as people have them, for both engines.
std::string RedMp4() {
    return H264Clip("red-sound.mp4", {"red"}, 320, 240, 2);
}
std::string BlueMkv() {
    return H264Clip("blue-sound.mkv", {"blue"}, 320, 240, 2);
}
std::string Unreadable() {
    const std::string path = World().home / "notes.mp4";
    WriteFile(path, "not a video\n");
    return path;
}

// Without Media Foundation, which cannot draw with wine's GDI renderer: the picture here is
// DirectShow's, which under wine reads these through GStreamer.
TEST_F(WineSaver, AnMp4AndAnMkvPlayThroughDirectShowWhereItReadsThem) {
    ASSERT_TRUE(World().ImportReg(
        ConfigText({RedMp4(), BlueMkv()}, {{"NumFiles", 2}, {"VideoSize", 1280}, {"Random", 0}})));
    auto saver = StartSaver();
    EXPECT_TRUE(WaitFor(640, 512, IsRed));
    EXPECT_TRUE(WaitFor(640, 512, IsBlue));
    ASSERT_TRUE(Ticking(*saver));
    Xdotool({"key", "space"}, World().env);
    EXPECT_EQ(saver->Wait(60), 0);
}

// A prefix like a stock Windows, whose DirectShow reads no MP4 or MKV: its GStreamer splitter
// is taken off DirectShow's list of filters. Media Foundation reads them; its renderer needs
// wine's GL renderer, given to these processes alone.
class WineMediaFoundation : public WineSaver {
  protected:
    static constexpr char kSplitter[] =
        "HKEY_CLASSES_ROOT\\CLSID\\{083863F1-70DE-11d0-BD40-00A0C911CE86}\\Instance\\"
        "{F9D8D64E-A144-47DC-8EE0-F53498372C29}";
    static void SetUpTestSuite() {
        if (World().ready)
            World().Wine({"reg", "delete", kSplitter, "/f"});
    }
    void SetUp() override {
        WineSaver::SetUp();
        ASSERT_NE(World().Wine({"reg", "query", kSplitter}).exitCode, 0);
        unlink(StuckTrace().c_str());
        extraEnv = {{"WINE_D3D_CONFIG", "renderer=gl"},
                    {"ZELM_MEDIA_TRACE", WineWorld::WindowsPath(StuckTrace())}};
    }

    // Where the graph notes each session that did not answer: wine 8's video renderer can
    // deadlock when a session's clock stops (see MediaFoundationGraph.h), and then nothing in
    // that process reads a file again. A test whose path stops the clock repeats an attempt in
    // which that was witnessed; any other missing picture fails it.
    static std::string StuckTrace() { return World().home / "media-trace"; }
    static bool WineRendererDeadlocked() { return !ReadFile(StuckTrace()).empty(); }
    // Runs attempt, which says whether its last picture came, and repeats it only when wine's
    // renderer deadlocked in it; any other missing picture fails the test. False when it
    // deadlocked in each of four attempts: wine cannot show that path then.
    bool UnlessWineDeadlocks(const std::function<bool()>& attempt) {
        for (int number = 1; number <= 4; ++number) {
            SCOPED_TRACE("attempt " + std::to_string(number));
            unlink(StuckTrace().c_str());
            if (attempt() || HasFailure())
                return true;
            if (!WineRendererDeadlocked()) {
                ADD_FAILURE() << "no picture, and no deadlock";
                return true;
            }
            std::printf("wine's renderer deadlocked in attempt %d\n", number);
        }
        return false;
    }
    // Whether the colour comes at the screen's centre; false as soon as the graph witnessed
    // wine's deadlock.
    bool ComesUnlessWineDeadlocks(bool (*colour)(Rgb)) {
        bool seen = false;
        WaitUntil(
            [&] {
                seen = colour(At(640, 512));
                return seen || WineRendererDeadlocked();
            },
            kEventTimeoutMs, 100);
        return seen;
    }

    // MediaProbe (tests/win32/MediaProbe.cpp) on one file: what it said, once it said the
    // line that starts with last, or ended.
    std::string Probe(const std::string& file, const std::string& last,
                      const Environment& extra = {}) {
        const std::string out = World().home / "probe.out";
        const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const int nullFd = open("/dev/null", O_WRONLY | O_CLOEXEC);
        Environment env = Env();
        for (const auto& [name, value] : extra)
            env[name] = value;
        BackgroundProcess probe(
            {"wine", ZELM_WINDOWS_MEDIA_PROBE, WineWorld::WindowsPath(file), "-2000"}, env, outFd,
            nullFd);
        close(outFd);
        close(nullFd);
        std::string said;
        WaitUntil(
            [&] {
                said = ReadFile(out);
                return said.find("\n" + last) != std::string::npos || !probe.Alive(0);
            },
            2 * kEventTimeoutMs);
        probe.Signal(SIGKILL);
        said.erase(std::remove(said.begin(), said.end(), '\r'), said.end());
        return said;
    }
};

// Whether a line the probe said starts with this.
bool Said(const std::string& lines, const std::string& start) {
    return ("\n" + lines).find("\n" + start) != std::string::npos;
}
double Number(const std::string& lines, const std::string& word) {
    const auto at = ("\n" + lines).find("\n" + word + " ");
    return at == std::string::npos ? -1 : std::atof(lines.c_str() + at + word.size() + 1);
}

TEST_F(WineMediaFoundation, TheGraphOnGeneratedClips) {
    // A home without the null sound device of the others: no sound device at all.
    const std::string noSound = World().home / "no-sound-device";
    mkdir(noSound.c_str(), 0700);
    // The probe's lines in order; each case runs until its last one. Its rewind ("again") is
    // not asked for here: it stops the session's clock, where wine 8's video renderer can
    // deadlock (see MediaFoundationGraph.h), after which nothing in the process reads a file.
    const std::vector<std::string> lines = {"built", "size", "length", "muted", "playing", "ended"};
    const struct {
        const char* what;
        std::string clip;
        Environment env;
        std::string size;
        double length;
        const char* volume;  // the probe's lines about the sound
        const char* last;
    } cases[] = {
        // wine's session does not say that this file ended: the clock does.
        {"H.264 and AAC in MP4",
         RedMp4(),
         {},
         "320 240",
         2.0,
         "muted 1\nvolume 0.100 0\n",  // muted, then -20 dB
         "ended"},
        // The session's end event says it: its clock stops at the end.
        {"H.264 alone in MKV",
         H264Clip("green-silent.mkv", {"lime"}, 160, 120, 2, true),
         {},
         "160 120",
         2.0,
         "muted 0\n",  // nothing to mute
         "ended"},
        // The picture plays without the sound the system cannot play.
        {"MP4 without a sound device",
         RedMp4(),
         {{"HOME", noSound}},
         "320 240",
         2.0,
         "muted 0\n",
         "playing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string said = Probe(c.clip, c.last, c.env);
        EXPECT_TRUE(Said(said, "built 1\nsize " + c.size + "\n")) << said;
        EXPECT_NEAR(Number(said, "length"), c.length, 0.1) << said;
        EXPECT_TRUE(Said(said, c.volume)) << said;
        for (const auto& line : lines) {
            EXPECT_TRUE(Said(said, line + " ")) << line << " in:\n" << said;
            if (line == c.last)
                break;
        }
        if (Said(said, "ended ")) {
            EXPECT_NEAR(Number(said, "ended"), c.length, 0.1) << said;
        }
    }
    EXPECT_EQ(Probe(Unreadable(), "built"), "built 0\n");
}

// The rewind stops the session's clock, where wine 8's renderer can deadlock: an attempt in
// which it did is repeated, and the saver must end on input in every attempt.
TEST_F(WineMediaFoundation, AnMp4PlaysFullScreenAndStartsAgainAtItsEnd) {
    const std::string clip = H264Clip("red-blue-sound.mp4", {"red", "blue"}, 320, 240, 1.5);
    ASSERT_TRUE(World().ImportReg(
        ConfigText({clip}, {{"NumFiles", 1}, {"VideoSize", 1}, {"MaintainAspect", 0}})));
    const bool shown = UnlessWineDeadlocks([&] {
        auto saver = StartSaver();
        // The whole width (wine's renderer keeps the clip's shape inside the window it is
        // given, whatever box it is told).
        EXPECT_TRUE(WaitFor(640, 512, IsRed));
        EXPECT_TRUE(IsRed(At(2, 512)) && IsRed(At(1277, 512))) << At(1277, 512).Text();
        // A renderer that deadlocks at the end may not have shown the last picture.
        const bool again = ComesUnlessWineDeadlocks(IsBlue) &&
                           ComesUnlessWineDeadlocks(IsRed);  // from the start again
        EXPECT_TRUE(Ticking(*saver));
        Xdotool({"key", "space"}, World().env);
        EXPECT_TRUE(Ended(*saver));
        return again;
    });
    if (!shown)
        GTEST_SKIP() << "wine's renderer deadlocked at the rewind in every attempt";
}

// The change from the MP4 to the MKV closes a session, which stops its clock; in an attempt
// in which wine's renderer deadlocked the saver ends at the MKV, which it can then no longer
// read, as at a file that cannot be opened.
TEST_F(WineMediaFoundation, AnMp4AndAnMkvPlayInOrderAndAFileNeitherReadsEndsIt) {
    ASSERT_TRUE(World().ImportReg(ConfigText({RedMp4(), BlueMkv(), Unreadable()},
                                             {{"NumFiles", 3}, {"VideoSize", 1}, {"Random", 0}})));
    const bool shown = UnlessWineDeadlocks([&] {
        auto saver = StartSaver();
        EXPECT_TRUE(WaitFor(640, 512, IsRed));
        const bool next = ComesUnlessWineDeadlocks(IsBlue);
        EXPECT_TRUE(Ended(*saver));
        return next;
    });
    if (!shown)
        GTEST_SKIP() << "wine's renderer deadlocked at the change of file in every attempt";
}

// A file DirectShow builds only in part (VFW_S_PARTIAL_RENDER): on Windows a splitter without
// a decoder for the picture, which wine's DirectShow always decodes. Here it is the sound: a
// home without the null sound device of the others has no sound device, and wine's DirectShow
// then builds these AVIs (MJPEG; MPEG-4 Part 2 tagged XVID) with the picture alone, which it
// does not draw with the GL renderer these processes have, so that its partial graph shows
// black, as the sound-only graph does on Windows. Media Foundation reads them whole.
TEST_F(WineMediaFoundation, AnAviDirectShowBuildsInPartShowsItsPicture) {
    const std::string noSound = World().home / "no-sound-device";
    mkdir(noSound.c_str(), 0700);
    extraEnv["HOME"] = noSound;
    const auto avi = [](const std::string& name, const std::string& colour,
                        const std::vector<std::string>& video) {
        std::vector<std::string> args = {
            "-f", "lavfi", "-i", "color=c=" + colour + ":s=640x360:d=30:r=25",
            "-f", "lavfi", "-i", "sine=frequency=440:duration=30"};
        args.insert(args.end(), video.begin(), video.end());
        args.insert(args.end(), {"-c:a", "pcm_s16le"});
        return MediaClip(name, args);
    };
    const struct {
        const char* what;
        std::string clip;
        bool (*colour)(Rgb);
    } cases[] = {
        {"MJPEG",
         avi("red-mjpeg.avi", "red", {"-c:v", "mjpeg", "-q:v", "3", "-pix_fmt", "yuvj420p"}),
         IsRed},
        {"MPEG-4 Part 2 tagged XVID",
         avi("blue-xvid.avi", "blue", {"-c:v", "mpeg4", "-vtag", "XVID", "-q:v", "3"}), IsBlue},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.clip.empty());
        ASSERT_TRUE(World().ImportReg(ConfigText({c.clip}, {{"NumFiles", 1}, {"VideoSize", 1}})));
        auto saver = StartSaver();
        EXPECT_TRUE(WaitFor(640, 512, c.colour)) << At(640, 512).Text();
        ASSERT_TRUE(Ticking(*saver));
        Xdotool({"key", "space"}, World().env);
        EXPECT_TRUE(Ended(*saver));
    }
}

TEST_F(WineMediaFoundation, AFirstFileNeitherReadsLeavesItBlackUntilInput) {
    ASSERT_TRUE(World().ImportReg(ConfigText({Unreadable()}, {{"NumFiles", 1}, {"VideoSize", 1}})));
    auto saver = StartSaver();
    ASSERT_TRUE(WaitFor(640, 512, IsBlack));
    EXPECT_TRUE(ticks.GoesOn(*saver, ticks.Now(), 20));
    Xdotool({"key", "space"}, World().env);
    EXPECT_EQ(saver->Wait(60), 0);
}

}  // namespace
}  // namespace zelm::test
