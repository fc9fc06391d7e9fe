// Zelm.scr, the Windows module, under wine on a private X server: what the saver shows, what
// ends it, the guard between processes, and the settings in the real (wine's) registry.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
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
    // The saver ignores input until its first tick, and handles its ticks after the input
    // before them (timer messages come last): input sent once this holds counts.
    bool Ticking(BackgroundProcess& saver) { return ticks.GoesOn(saver, startTicks, 2); }
    // wine's variables, and the count of the saver's or the preview's ticks.
    Environment Env() {
        Environment env = World().env;
        env["ZELM_TICK_TRACE"] = WineWorld::WindowsPath(ticks.Path());
        return env;
    }
    Rgb At(int x, int y) { return screen->PixelAt(x, y); }
    bool WaitFor(int x, int y, const std::function<bool(Rgb)>& wanted, int ms = kEventTimeoutMs) {
        return WaitUntil([&] { return wanted(At(x, y)); }, ms);
    }
    std::pair<int, int> Pointer() {
        const auto where = Xdotool({"getmouselocation", "--shell"}, World().env);
        int x = -1, y = -1;
        std::sscanf(where.out.c_str(), "X=%d\nY=%d", &x, &y);
        return {x, y};
    }

    std::unique_ptr<TestScreen> screen;
    TickCount ticks{World().home / "ticks"};
    long startTicks = 0;
};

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

TEST_F(WineSaver, AFirstFileThatCannotBeOpenedLeavesItBlackUntilInput) {
    ASSERT_TRUE(
        World().ImportReg(ConfigText({"/nowhere/gone.mp4"}, {{"NumFiles", 1}, {"VideoSize", 1}})));
    auto saver = StartSaver();
    ASSERT_TRUE(WaitFor(640, 512, IsBlack));
    EXPECT_TRUE(ticks.GoesOn(*saver, ticks.Now(), 20));
    Xdotool({"key", "space"}, World().env);
    EXPECT_EQ(saver->Wait(60), 0);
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

// The host's window stands at 100, 100 with a client area of 320 x 240 (PreviewHost.cpp).
TEST_F(WineSaver, PreviewRunsInsideItsParentAndEndsWhenTheParentGoes) {
    const std::string red = ColourClip("red", 640, 480, 30);
    ASSERT_TRUE(World().ImportReg(ConfigText({red}, {{"NumFiles", 1}})));
    const std::string out = World().home / "host.out";
    const std::string closeFile = World().home / "host.close";
    std::remove(closeFile.c_str());
    const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(outFd, 0);
    const int nullFd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    BackgroundProcess host(
        {"wine", ZELM_WINDOWS_PREVIEW_HOST, ZELM_WINDOWS_MODULE, WineWorld::WindowsPath(closeFile)},
        Env(), outFd, nullFd);
    close(outFd);
    close(nullFd);
    auto said = [&](const std::string& line) {  // a Windows program ends its lines with CR LF
        return ReadFile(out).find(line + "\r\n") != std::string::npos;
    };
    // The preview's window appears inside the host's, and stays while the host is there.
    ASSERT_TRUE(WaitUntil([&] { return said("child"); }, kEventTimeoutMs)) << ReadFile(out);
    EXPECT_TRUE(ticks.GoesOn(host, ticks.Now(), 3));
    WriteFile(closeFile, "");
    ASSERT_TRUE(WaitUntil([&] { return said("exit 0"); }, kEventTimeoutMs)) << ReadFile(out);
    EXPECT_EQ(host.Wait(60), 0);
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

}  // namespace
}  // namespace zelm::test
