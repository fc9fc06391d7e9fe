// zelm as a screen-saver host's display hack: playing into the window it is given, with the
// host's switches and its own, and leaving the screen, the keyboard and the pointer to the host.
#include <signal.h>

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "SaverFixture.h"

namespace zelm {
namespace {

using test::WaitUntil;

std::string Hex(std::uint64_t window, const char* format) {
    char text[32];
    std::snprintf(text, sizeof text, format, static_cast<unsigned long long>(window));
    return text;
}

// The zelm-player processes whose parent is pid.
std::vector<int> PlayerChildren(int pid) {
    std::vector<int> found;
    DIR* proc = opendir("/proc");
    while (dirent* entry = proc ? readdir(proc) : nullptr) {
        const int child = std::atoi(entry->d_name);
        if (child <= 0)
            continue;
        // "pid (comm) state ppid ...": the player's name has no blank in it.
        std::istringstream stat(test::ReadFile("/proc/" + std::to_string(child) + "/stat"));
        std::string number, comm, state;
        int parent = 0;
        if (stat >> number >> comm >> state >> parent && comm == "(zelm-player)" && parent == pid)
            found.push_back(child);
    }
    if (proc)
        closedir(proc);
    return found;
}

TEST_F(SaverE2E, AHackPlaysInsideTheGivenWindowOnlyAndEndsOnTheHostsSignal) {
    StartServer();
    // Full size without the aspect: the picture fills the host's window.
    Settings({test::ColourClip("red", 160, 120, 10)}, {{"VideoSize", 1}, {"MaintainAspect", 0}});
    const auto host = screen->CreateWindow(100, 100, 300, 200, 0x0000ff);
    ASSERT_TRUE(
        WaitUntil([&] { return screen->PixelAt(250, 200).IsBlue(); }, test::kEventTimeoutMs));
    Xdotool({"mousemove", "30", "40"});
    StartKeepingErrors({"--root", "--window-id", Hex(host, "0x%llx")});
    ASSERT_TRUE(WaitUntil([&] { return Red(250, 200); }, test::kEventTimeoutMs));
    EXPECT_TRUE(Red(102, 102));
    EXPECT_TRUE(Red(397, 297));
    EXPECT_FALSE(Red(97, 200));  // nothing outside the host's window
    EXPECT_FALSE(Red(403, 200));
    EXPECT_FALSE(screen->KeyboardGrabbedElsewhere());  // no grab: the host holds the input
    EXPECT_EQ(Pointer(), (std::pair{30, 40}));         // and the pointer stays where it was
    zelm->Signal(SIGTERM);
    EXPECT_EQ(zelm->Wait(60), 0);
    EXPECT_TRUE(
        WaitUntil([&] { return screen->PixelAt(250, 200).IsBlue(); }, test::kEventTimeoutMs));
    EXPECT_EQ(Errors(), "");
}

TEST_F(SaverE2E, AHackWithNothingToPlayStaysBlackUntilTheHostEndsIt) {
    StartServer();
    const auto host = screen->CreateWindow(100, 100, 300, 200, 0x0000ff);
    ASSERT_TRUE(
        WaitUntil([&] { return screen->PixelAt(250, 200).IsBlue(); }, test::kEventTimeoutMs));
    const std::vector<std::string> nothing[] = {{}, {home / "missing.mp4"}};
    for (const auto& list : nothing) {
        SCOPED_TRACE(list.empty() ? "empty list" : "a file that fails");
        Settings(list, {});
        // XScreenSaver names its window in upper-case hexadecimal, xsecurelock in decimal.
        Start({"-root"}, {{"XSCREENSAVER_WINDOW", Hex(host, list.empty() ? "0x%llX" : "%llu")}});
        ASSERT_TRUE(
            WaitUntil([&] { return screen->PixelAt(250, 200).IsBlack(); }, test::kEventTimeoutMs));
        // A hack that ends is started again by its host: it must go on (ten seconds of ticks).
        EXPECT_TRUE(GoesOn(Ticks(), 200));
        zelm->Signal(SIGTERM);
        EXPECT_EQ(zelm->Wait(60), 0);
        EXPECT_TRUE(
            WaitUntil([&] { return screen->PixelAt(250, 200).IsBlue(); }, test::kEventTimeoutMs));
    }
}

TEST_F(SaverE2E, AHacksSwitchesSetTheSizeAndSoundForTheRunOnly) {
    StartServer();
    const auto host = screen->CreateWindow(100, 100, 400, 300, 0x0000ff);
    ASSERT_TRUE(
        WaitUntil([&] { return screen->PixelAt(300, 250).IsBlue(); }, test::kEventTimeoutMs));
    struct Row {
        int storedSize;
        std::vector<std::string> switches;
        bool fills;  // the host's whole window, else 320 x 240 in its middle (140..460, 130..370)
    };
    const Row rows[] = {
        {1, {"--size", "320x240", "--mute"}, false},
        {320, {"-size", "full", "-no-mute", "-random"}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.switches[1]);
        Settings({test::ColourClip("red", 160, 120, 10)},
                 {{"VideoSize", row.storedSize}, {"MaintainAspect", 0}, {"Mute", 0}});
        const std::string file = home / "config/RQZ/user.reg";
        const std::string stored = test::ReadFile(file);
        std::vector<std::string> args = {"--window-id", Hex(host, "0x%llx")};
        args.insert(args.end(), row.switches.begin(), row.switches.end());
        StartKeepingErrors(args);
        ASSERT_TRUE(WaitUntil([&] { return Red(300, 250); }, test::kEventTimeoutMs));
        EXPECT_TRUE(Red(145, 135));
        EXPECT_TRUE(Red(455, 365));
        EXPECT_EQ(Red(135, 125), row.fills);
        EXPECT_EQ(Red(465, 375), row.fills);
        EXPECT_EQ(Red(102, 102), row.fills);
        EXPECT_EQ(Red(497, 397), row.fills);
        zelm->Signal(SIGTERM);
        EXPECT_EQ(zelm->Wait(60), 0);
        EXPECT_EQ(test::ReadFile(file), stored);  // never written back
        EXPECT_EQ(Errors(), "");
    }
}

TEST_F(SaverE2E, AHackWithAWrongSwitchSaysSoAndEnds) {
    StartServer();
    Settings({test::ColourClip("red", 160, 120, 10)}, {});
    const std::vector<std::string> wrong[] = {
        {"--root", "--size", "huge"}, {"-size", "640", "-root"}, {"--root", "--size"}};
    for (const auto& args : wrong) {
        SCOPED_TRACE(args[1] + " " + (args.size() > 2 ? args[2] : ""));
        StartKeepingErrors(args);
        EXPECT_EQ(zelm->Wait(60), 2);
        const std::string errors = Errors();
        EXPECT_NE(errors.find("not a picture size"), std::string::npos) << errors;
        EXPECT_NE(errors.find("320x240"), std::string::npos) << errors;  // the sizes it takes
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    }
}

TEST_F(SaverE2E, WithOneMonitorPlayingOnlyThatHackStartsAPlayer) {
    StartTwoMonitors();
    Settings({test::ColourClip("red", 160, 120, 30)},
             {{"VideoSize", 1}, {"MaintainAspect", 0}, {"MMonitors", 0}});
    const auto primaryHost = screen->CreateWindow(100, 100, 300, 200, 0x0000ff);
    const auto otherHost = screen->CreateWindow(740, 100, 300, 200, 0x0000ff);
    ASSERT_TRUE(WaitUntil(
        [&] { return screen->PixelAt(250, 200).IsBlue() && screen->PixelAt(890, 200).IsBlue(); },
        test::kEventTimeoutMs));
    const int otherErrors = open((home / "other.stderr").c_str(), O_WRONLY | O_CREAT, 0600);
    test::BackgroundProcess other(WithZelm({"--window-id", Hex(otherHost, "0x%llx")}), Env(), -1,
                                  otherErrors);
    close(otherErrors);
    StartKeepingErrors({"--window-id", Hex(primaryHost, "%llu")});
    ASSERT_TRUE(WaitUntil([&] { return Red(250, 200); }, test::kEventTimeoutMs));
    EXPECT_EQ(PlayerChildren(zelm->Pid()).size(), 1u);
    // The other one is up (its black window covers its host's) and stays without a player.
    ASSERT_TRUE(
        WaitUntil([&] { return screen->PixelAt(890, 200).IsBlack(); }, test::kEventTimeoutMs));
    EXPECT_TRUE(GoesOn(Ticks(), 40));
    EXPECT_TRUE(other.Alive(0));
    EXPECT_EQ(PlayerChildren(other.Pid()), std::vector<int>{});
    EXPECT_TRUE(screen->PixelAt(890, 200).IsBlack());
    other.Signal(SIGTERM);
    EXPECT_EQ(other.Wait(60), 0);
    zelm->Signal(SIGTERM);
    EXPECT_EQ(zelm->Wait(60), 0);
    EXPECT_EQ(Errors(), "");
    EXPECT_EQ(test::ReadFile(home / "other.stderr"), "");
}

}  // namespace
}  // namespace zelm
