// `zelm /s` against other clients of the X server: grabs held elsewhere, windows raised, moved or
// unmapped over the lock's, the composite overlay window, monitors and a screen that grows.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <thread>

#include "LockFixture.h"

namespace zelm {
namespace {

// Also with nothing to play, where the saver's ticks have stopped: the lock goes on trying.
TEST_F(LockE2E, AGrabHeldByAnotherClientAtTheStartIsTakenOnceFree) {
    StartServer();
    for (const bool plays : {true, false}) {
        SCOPED_TRACE(plays);
        test::TestScreen menu;  // an open menu holds the keyboard and pointer
        ASSERT_TRUE(menu.HoldGrab());
        Settings(plays ? std::vector<std::string>{test::ColourClip("red", 160, 120, 10)}
                       : std::vector<std::string>{},
                 {{"PasswordDelay", 60}});
        StartKeepingErrors({"/s"});
        ASSERT_TRUE(WaitUntil([&] { return plays ? Red(320, 240) : SaverWindow().has_value(); },
                              test::kEventTimeoutMs));
        // Said after a second of refused tries: the saver still tries, longer than it once
        // waited.
        ASSERT_TRUE(WaitUntil([&] { return Errors().find("trying again") != std::string::npos; },
                              test::kEventTimeoutMs));
        menu.ReleaseGrab();
        EXPECT_TRUE(WaitUntil([&] { return Locked(); }, test::kEventTimeoutMs));
        zelm->Signal(SIGTERM);
        EXPECT_EQ(zelm->Wait(60), 0);
    }
}

// A grab held elsewhere past the password delay (a menu left open) is waited for with the
// screen covered, however long it lasts: the lock never gives up on it and ends unlocked.
TEST_F(LockE2E, AGrabHeldElsewhereWhenThePasswordIsDueIsWaitedFor) {
    StartServer();
    ConfigurePam("sesame");
    test::TestScreen menu;
    ASSERT_TRUE(menu.HoldGrab());
    Settings({test::ColourClip("red", 160, 120, 10)}, {{"PasswordDelay", 1}});
    StartKeepingErrors({"/s"}, WithPam());
    ASSERT_TRUE(WaitUntil([&] { return Red(320, 240); }, test::kEventTimeoutMs));
    EXPECT_TRUE(GoesOn(0, 60));  // three seconds of ticks: the password has been due for two
    EXPECT_TRUE(Red(320, 240));
    menu.ReleaseGrab();
    EXPECT_TRUE(WaitUntil([&] { return Locked(); }, test::kEventTimeoutMs));
    TypePassword("sesame");
    EXPECT_EQ(zelm->Wait(60), 0);
    EXPECT_EQ(Errors(), "zelm: another program holds the keyboard or pointer; trying again\n");
}

TEST_F(LockE2E, AWindowMappedLaterGoesUnderTheSaverAndGetsNoKeys) {
    StartLockWithPassword();
    test::KeyRecorder notification(200, 200, 100, 100);  // green, focused, mapped on top
    ASSERT_TRUE(notification.Ok());
    EXPECT_TRUE(WaitUntil([&] { return Red(250, 250); }, test::kEventTimeoutMs))
        << screen->PixelAt(250, 250).Text();
    TypePassword("wrong");
    const auto dialog = screen->CreateWindow(0, 0, 80, 80, 0x0000ff);  // over the prompt too
    EXPECT_TRUE(
        WaitUntil([&] { return !screen->PixelAt(40, 40).IsBlue(); }, test::kEventTimeoutMs));
    // Once the refused prompt has gone, what shows there is the saver's picture.
    EXPECT_TRUE(WaitUntil([&] { return !PromptWindow("^Zelm").has_value() && Red(250, 250); },
                          test::kEventTimeoutMs));
    EXPECT_EQ(notification.Keys(), 0);
    screen->DestroyWindow(dialog);
    TypePassword("sesame");
    EXPECT_EQ(zelm->Wait(60), 0);
}

TEST_F(LockE2E, ASaverUnmappedByAnotherClientComesBackLocked) {
    StartServer();
    Settings({test::ColourClip("red", 160, 120, 10)}, {{"PasswordDelay", 60}});
    Start({"/s"});
    WaitForSaver(320, 240);
    ASSERT_TRUE(Locked());
    // Unmapping a window ends its grab: the desktop and its keys would be free.
    const auto saver = SaverWindow();
    ASSERT_TRUE(saver);
    ASSERT_EQ(Xdotool({"windowunmap", std::to_string(saver->id)}).exitCode, 0);
    EXPECT_TRUE(WaitUntil([&] { return Red(320, 240) && Locked(); }, test::kEventTimeoutMs));
    zelm->Signal(SIGTERM);
    EXPECT_EQ(zelm->Wait(60), 0);
}

TEST_F(LockE2E, AMenuOverThePromptCannotTakeTheLockAway) {
    StartLockWithPassword();
    OpenPrompt();
    // A context menu would grab the keyboard and pointer for itself and let go of them. The
    // password field is the prompt's last line.
    const auto prompt = PromptWindow("^Zelm$");
    ASSERT_TRUE(prompt);
    Xdotool({"mousemove", std::to_string(prompt->x + prompt->width / 2),
             std::to_string(prompt->y + prompt->height - 20), "click", "3"});
    Xdotool({"key", "Escape"});
    ASSERT_TRUE(WaitUntil([&] { return !PromptShown(); }, test::kEventTimeoutMs));
    EXPECT_TRUE(WaitUntil([&] { return Locked(); }, test::kEventTimeoutMs));
    TypePassword("sesame");
    EXPECT_EQ(zelm->Wait(60), 0);
}

TEST_F(LockE2E, ThePrimaryMonitorPlaysWhereverItLiesAndTheOthersStayBlack) {
    twoMonitors = std::make_unique<test::TwoMonitorServer>(true);
    ASSERT_FALSE(twoMonitors->Display().empty()) << "Xorg with the dummy driver did not start";
    setenv("DISPLAY", twoMonitors->Display().c_str(), 1);
    screen = std::make_unique<test::TestScreen>();
    ASSERT_TRUE(screen->Ok());
    screen->SetDesktopColour(0xffffff);
    Settings({test::ColourClip("red", 160, 120, 10)}, {{"MMonitors", 0}});
    Start({"/s"});
    // Full screen with the aspect kept: 640 x 480 on the primary, the right monitor.
    ASSERT_TRUE(WaitUntil([&] { return Red(960, 240); }, test::kEventTimeoutMs))
        << screen->PixelAt(960, 240).Text();
    EXPECT_TRUE(Red(642, 2));
    // The other monitor is locked too: black, not the desktop.
    for (const auto& [x, y] : {std::pair{320, 240}, std::pair{2, 2}, std::pair{637, 477}})
        EXPECT_TRUE(screen->PixelAt(x, y).IsBlack())
            << x << "," << y << " " << screen->PixelAt(x, y).Text();
    zelm->Signal(SIGTERM);
    EXPECT_EQ(zelm->Wait(60), 0);
}

// Another client moves, shrinks, unmaps or raises a window over the lock's: each time the lock
// puts its windows back, and no key reaches the window behind meanwhile.
TEST_F(LockE2E, AnotherClientCannotUncoverTheScreen) {
    StartServer();
    screen->SetDesktopColour(0xffffff);
    ConfigurePam("sesame");
    test::KeyRecorder behind(0, 0, 640, 480);
    ASSERT_TRUE(behind.Ok());
    Settings({test::ColourClip("red", 160, 120, 10)}, {{"PasswordDelay", 0}});
    Start({"/s"}, WithPam());
    WaitForSaver(320, 240);
    const auto cover = SaverWindow();
    ASSERT_TRUE(cover);
    const std::string id = std::to_string(cover->id);
    const auto coveredAgain = [&] {
        return WaitUntil([&] { return Red(2, 2) && Red(637, 477); }, test::kEventTimeoutMs);
    };
    Xdotool({"windowsize", id, "1", "1"});
    EXPECT_TRUE(coveredAgain());
    Xdotool({"windowmove", id, "300", "300"});
    EXPECT_TRUE(coveredAgain());

    // Unmapped over and over while the user types: the grab is the root's, not the window's.
    std::atomic<bool> attacking{true};
    std::thread unmapper([&] {
        while (attacking)
            test::RunQuietly({"xdotool", "windowunmap", id}, Env());
    });
    Xdotool({"type", "--delay", "20", "typed while unmapped"});
    attacking = false;
    unmapper.join();
    EXPECT_TRUE(coveredAgain());
    EXPECT_EQ(behind.Keys(), 0);

    // An override-redirect window raised every 5 ms is never seen over the saver.
    const auto raised = screen->CreateWindow(0, 0, 640, 480, 0x0000ff);
    attacking = true;
    std::thread raiser([&] {
        test::TestScreen attacker;
        while (attacking) {
            attacker.RaiseWindow(raised);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));  // the attacker's pace
        }
    });
    int blue = 0;
    for (int look = 0; look < 100; ++look)
        blue += screen->PixelAt(10 + 6 * look, 2).IsBlue() ? 1 : 0;
    attacking = false;
    raiser.join();
    EXPECT_EQ(blue, 0);
    EXPECT_TRUE(Locked());
    TypePassword("sesame");
    EXPECT_EQ(zelm->Wait(60), 0);
    EXPECT_EQ(behind.Keys(), 0);
}

// Without the composite extension the lock's windows go back above a window raised over them,
// again and again: whenever the lock is on top again, the picture's place shows the picture or
// black, never the pixels the other window left there.
TEST_F(LockE2E, WithoutCompositeARaisedWindowLeavesNothingInThePicture) {
    StartServer({"-screen", "0", "640x480x24", "-extension", "Composite"});
    // 320 x 240 in the middle of the black cover.
    Settings({test::ColourClip("red", 160, 120, 10)}, {{"PasswordDelay", 60}, {"VideoSize", 320}});
    Start({"/s"});
    WaitForSaver(320, 240);
    const auto raised = screen->CreateWindow(0, 0, 640, 480, 0x0000ff);
    std::atomic<bool> attacking{true};
    std::thread raiser([&] {
        test::TestScreen attacker;
        while (attacking) {
            attacker.RaiseWindow(raised);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));  // the attacker's pace
        }
    });
    // A row across the cover and the picture, read at one moment: the cover is black whenever
    // the lock is on top.
    int lockOnTop = 0, leftOver = 0;
    for (int look = 0; look < 200; ++look) {
        const auto row = screen->Pixels(0, 240, 640, 1);
        if (row.size() != 640 || !row[10].IsBlack())
            continue;
        ++lockOnTop;
        leftOver += std::any_of(row.begin() + 170, row.begin() + 470,
                                [](const test::Rgb& seen) { return seen.IsBlue(); })
                        ? 1
                        : 0;
    }
    attacking = false;
    raiser.join();
    EXPECT_GT(lockOnTop, 0);
    EXPECT_EQ(leftOver, 0) << "of " << lockOnTop;
    EXPECT_TRUE(WaitUntil([&] { return Red(320, 240) && screen->PixelAt(10, 240).IsBlack(); },
                          test::kEventTimeoutMs));
    EXPECT_TRUE(Locked());
    zelm->Signal(SIGTERM);
    EXPECT_EQ(zelm->Wait(60), 0);
}

// Any client can fetch the composite overlay window the lock's windows live in: unmapped,
// moved, shrunk or given a window of that client's own inside it, it is put back with the lock
// on top, and the keyboard and pointer stay the lock's.
TEST_F(LockE2E, TheOverlayWindowIsPutBackWhateverAnotherClientDoesToIt) {
    StartServer();
    screen->SetDesktopColour(0xffffff);
    Settings({test::ColourClip("red", 160, 120, 10)}, {{"PasswordDelay", 60}});
    Start({"/s"});
    WaitForSaver(320, 240);
    test::TestScreen attacker;
    const auto overlay = attacker.OverlayWindow();
    ASSERT_NE(overlay, 0u);
    const auto coveredAgain = [&] {
        return WaitUntil([&] { return Red(2, 2) && Red(320, 240) && Red(637, 477); },
                         test::kEventTimeoutMs);
    };
    attacker.UnmapWindow(overlay);
    EXPECT_TRUE(coveredAgain()) << screen->PixelAt(2, 2).Text();
    attacker.MoveResizeWindow(overlay, 320, 0, 640, 480);
    EXPECT_TRUE(coveredAgain()) << screen->PixelAt(2, 2).Text();
    attacker.MoveResizeWindow(overlay, 0, 0, 10, 10);
    EXPECT_TRUE(coveredAgain()) << screen->PixelAt(320, 240).Text();
    const auto inside = attacker.CreateWindow(0, 0, 640, 480, 0x0000ff, overlay);
    EXPECT_TRUE(coveredAgain()) << screen->PixelAt(2, 2).Text();
    for (int raise = 0; raise < 5; ++raise) {
        attacker.RaiseWindow(inside);
        EXPECT_TRUE(coveredAgain()) << screen->PixelAt(2, 2).Text();
    }
    EXPECT_TRUE(Locked());
    zelm->Signal(SIGTERM);
    EXPECT_EQ(zelm->Wait(60), 0);
}

// The screen grows while locked (`xrandr --fb`, a monitor plugged in), shrinks and grows again,
// with and without the composite extension: every pixel of it is the lock's, black or the
// picture, never the desktop. The picture stays on the primary monitor, or with the saver over
// every monitor follows onto the new one.
TEST_F(LockE2E, AScreenThatGrowsWhileLockedIsCoveredToTheEdge) {
    const std::string red = test::ColourClip("red", 160, 120, 10);
    const std::pair<bool, int> cases[] = {{true, 0}, {true, 1}, {false, 0}, {false, 1}};
    for (const auto& [composite, everyMonitor] : cases) {
        SCOPED_TRACE(std::string(composite ? "composite, " : "no composite, ") +
                     (everyMonitor ? "every monitor" : "the primary"));
        resizable = std::make_unique<test::ResizableServer>(composite);
        ASSERT_FALSE(resizable->Display().empty()) << "Xorg with the dummy driver did not start";
        setenv("DISPLAY", resizable->Display().c_str(), 1);
        screen = std::make_unique<test::TestScreen>();
        ASSERT_TRUE(screen->Ok());
        screen->SetDesktopColour(0xffffff);
        // The picture fills the area it is given.
        Settings({red},
                 {{"PasswordDelay", 60}, {"MMonitors", everyMonitor}, {"MaintainAspect", 0}});
        Start({"/s"});
        WaitForSaver(320, 240);
        const auto xrandr = [&](std::vector<std::string> args) {
            args.insert(args.begin(), "xrandr");
            ASSERT_EQ(test::RunQuietly(args, Env()), 0);
        };
        // The desktop shows nowhere on a screen `width` wide: read at one moment.
        const auto covered = [&](int width) {
            return WaitUntil(
                [&] {
                    const auto all = screen->Pixels(0, 0, width, 480);
                    return all.size() == static_cast<std::size_t>(width) * 480 &&
                           std::all_of(all.begin(), all.end(), [](const test::Rgb& seen) {
                               return seen.IsBlack() || seen.IsRed();
                           });
                },
                test::kEventTimeoutMs);
        };
        xrandr({"--fb", "1280x480"});
        EXPECT_TRUE(covered(1280)) << screen->PixelAt(960, 240).Text();
        xrandr({"--fb", "640x480"});
        EXPECT_TRUE(covered(640));
        xrandr({"--fb", "1280x480"});
        xrandr({"--addmode", "DUMMY1", "640x480"});
        xrandr({"--output", "DUMMY1", "--mode", "640x480", "--right-of", "DUMMY0"});
        EXPECT_TRUE(covered(1280)) << screen->PixelAt(960, 240).Text();
        if (everyMonitor) {
            EXPECT_TRUE(
                WaitUntil([&] { return Red(700, 240) && Red(900, 240); }, test::kEventTimeoutMs))
                << screen->PixelAt(900, 240).Text();
        } else {
            EXPECT_TRUE(GoesOn(Ticks()));
            EXPECT_TRUE(Red(320, 240));
            EXPECT_TRUE(screen->PixelAt(960, 240).IsBlack()) << screen->PixelAt(960, 240).Text();
        }
        EXPECT_TRUE(Locked());
        zelm->Signal(SIGTERM);
        EXPECT_EQ(zelm->Wait(60), 0);
        screen.reset();
        resizable.reset();
    }
}

}  // namespace
}  // namespace zelm
