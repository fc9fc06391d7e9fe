#include "saver/SaverWnd.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "FakeFolders.h"
#include "FakePlayback.h"
#include "FakeRegistryStore.h"
#include "FakeWindows.h"
#include "settings/Settings.h"

namespace zelm {
namespace {

using test::CallLog;
using test::FakePassword;
using test::FakeSaverPlatform;

class Saver : public ::testing::Test {
  protected:
    Saver() { profile.SetRegistryKey(kRegistryCompany); }
    void Set(const char* name, int v) { profile.WriteProfileInt(kConfigSection, name, v); }
    // Creates and starts the saver with one playable file, as start-up does.
    void Start() {
        profile.WriteProfileString(kConfigSection, "FileName0", "/v/a.mp4");
        // On failure this leaves Start alone, not the calling test, which would carry on.
        ASSERT_TRUE(saver.CreateSaverWindow());
        saver.StartSaver();
        saver.StartTimer();
        saver.OnMouseMove();  // the motion the platform reports for the parked pointer
    }
    void Tick(int n = 1) {
        for (int i = 0; i < n; ++i)
            saver.OnTimer(kPlaybackTimerId);
    }
    // Moves the pointer by dx, dy and reports the move.
    void Move(int dx, int dy) {
        platform.cursor = {platform.cursor.x + dx, platform.cursor.y + dy};
        saver.OnMouseMove();
    }

    CallLog log;
    test::FakeRegistryStore store;
    CProfile profile{store, kAppName};
    test::FakeMedia media{log};
    test::ScriptedRandom random;
    test::FakeFolders folders;
    FakeSaverPlatform platform{log};
    FakePassword password{log};
    CSaverWnd saver{platform, password, media, profile, random, folders};
};

TEST_F(Saver, StartTellsTheSystemSavesThePointerAndReadsTheDismissalSettingsBeforePlayback) {
    Set(NameOf(Setting::kPasswordDelay), 3);
    Set(NameOf(Setting::kMouseSensitivity), 7);
    profile.WriteProfileString(kConfigSection, "FileName0", "/v/a.mp4");
    ASSERT_TRUE(saver.CreateSaverWindow());
    log.clear();
    saver.StartSaver();
    ASSERT_GE(log.size(), 4u);
    // The flag, the pointer parked (before the graph's work is watched), and the ticks before
    // the graph is built.
    EXPECT_EQ(CallLog(log.begin(), log.begin() + 4),
              (CallLog{"SetScreenSaverRunning 1", "SetCursorPos 1919 1079", "SetTimer 50",
                       "CoInitialize"}));
    EXPECT_TRUE(saver.m_bPrevSaverRunning == false && platform.saverRunning);
    EXPECT_EQ(saver.m_ptSavedCursor, (Point{500, 400}));
    EXPECT_EQ(saver.m_nPasswordDelay, 3);
    EXPECT_EQ(saver.m_nMouseSensitivity, 7);

    // A first file that cannot be played clears the flag and keeps what it was.
    store = test::FakeRegistryStore();
    CSaverWnd failing(platform, password, media, profile, random, folders);
    ASSERT_TRUE(failing.CreateSaverWindow());
    failing.StartSaver();
    EXPECT_FALSE(platform.saverRunning);
    EXPECT_TRUE(failing.m_bPrevSaverRunning);
}

TEST_F(Saver, AreaIsThePrimaryScreenOrEveryMonitor) {
    ASSERT_TRUE(saver.CreateSaverWindow());
    EXPECT_EQ(log, (CallLog{"CreateTopmostWindow", "MoveWindow 0 0 1920 1080", "ShowCursor 0"}));
    EXPECT_EQ(saver.m_nDesktopWidth, 3200);

    platform.origin = {1280, 0};  // a primary right of another monitor
    CSaverWnd onTheRight(platform, password, media, profile, random, folders);
    log.clear();
    ASSERT_TRUE(onTheRight.CreateSaverWindow());
    EXPECT_EQ(log[1], "MoveWindow 1280 0 1920 1080");
    platform.origin = {0, 0};

    Set(NameOf(Setting::kMultiMonitors), 1);
    CSaverWnd spanning(platform, password, media, profile, random, folders);
    log.clear();
    ASSERT_TRUE(spanning.CreateSaverWindow());
    EXPECT_EQ(log[1], "MoveWindow -1280 0 3200 1080");
    EXPECT_EQ(spanning.m_nAreaLeft, -1280);

    platform.creates = false;
    CSaverWnd failing(platform, password, media, profile, random, folders);
    log.clear();
    EXPECT_FALSE(failing.CreateSaverWindow());
    EXPECT_EQ(log, (CallLog{"CreateTopmostWindow", "ShowCursor 0"}));  // hidden all the same
}

TEST_F(Saver, ADisplayChangeMovesTheWindowOntoTheNewAreaAndPlacesThePictureAgain) {
    Set(NameOf(Setting::kMultiMonitors), 1);
    Set(NameOf(Setting::kMaintainAspect), 0);
    // Before playback only the window moves.
    ASSERT_TRUE(saver.CreateSaverWindow());
    platform.desktop = {-1280, 0, 3840, 1080};  // a monitor plugged in right of the primary
    log.clear();
    saver.OnDisplayChange();
    EXPECT_EQ(log, (CallLog{"MoveWindow -1280 0 5120 1080"}));

    platform.desktop = {-1280, 0, 1920, 1080};
    Start();
    platform.desktop = {0, 0, 1920, 1080};  // the left one unplugged
    log.clear();
    saver.OnDisplayChange();
    EXPECT_EQ(log, (CallLog{"MoveWindow 0 0 1920 1080", "GetVideoSize",
                            "SetWindowPosition 0 0 1920 1080"}));
    EXPECT_EQ(saver.m_nDesktopWidth, 1920);
}

TEST_F(Saver, MovementBeyondTheSensitivityCloses) {
    Set(NameOf(Setting::kMouseSensitivity), 25);
    Start();
    Tick();
    const int baseline = platform.closesPosted;
    struct Case {
        int dx, dy;
        bool closes;
    };
    const Case cases[] = {{25, 0, false}, {0, -25, false}, {20, 20, false}, {25, 25, false},
                          {26, 0, true},  {0, 26, true},   {-26, 3, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
        const int before = platform.closesPosted;
        Move(c.dx, c.dy);
        EXPECT_EQ(platform.closesPosted - before, c.closes ? 1 : 0);
    }
    // A slow drift never closes, however far it goes.
    const int beforeDrift = platform.closesPosted;
    for (int i = 0; i < 200; ++i)
        Move(3, 2);
    EXPECT_EQ(platform.closesPosted, beforeDrift);
    EXPECT_GT(platform.closesPosted, baseline);
}

TEST_F(Saver, SensitivityZeroClosesOnAnyMove) {
    Set(NameOf(Setting::kMouseSensitivity), 0);
    Start();
    Tick();
    Move(1, 0);
    EXPECT_EQ(platform.closesPosted, 1);
}

TEST_F(Saver, InputBeforeTheFirstTickIsIgnored) {
    Start();
    EXPECT_EQ(saver.m_ptLastCursor, (Point{1919, 1079}));
    // Far beyond the sensitivity, yet it must not count. A move, a key and a loss of activation
    // are all ignored until a tick has come.
    Move(500, 500);
    saver.OnKeyOrButtonDown();
    saver.OnActivate(false);
    EXPECT_EQ(platform.closesPosted, 0);
    Tick();
    saver.OnKeyOrButtonDown();
    EXPECT_EQ(platform.closesPosted, 1);
}

TEST_F(Saver, DeactivationClosesOnlyAfterAMove) {
    Start();
    Tick();
    saver.OnActivate(false);
    saver.OnActivate(false);
    saver.OnActivate(true);
    EXPECT_EQ(platform.closesPosted, 0);
    // Moves the pointer without reporting it, so the deactivation has to query the position
    // itself. No sensitivity is set, and 30 pixels exceed the default.
    platform.cursor.x += 30;
    saver.OnActivate(true);  // activation does not check
    EXPECT_EQ(platform.closesPosted, 0);
    saver.OnActivate(false);
    EXPECT_EQ(platform.closesPosted, 1);
}

TEST_F(Saver, TheCursorIsParkedOnTheLastPixelOfTheCoveredArea) {
    const struct {
        int multiMonitors;
        Point origin;  // of the primary screen, 1920 x 1080
        Rect desktop;
        Point parked;
    } cases[] = {
        // A taller monitor right of the primary: one pixel further would show on it.
        {0, {0, 0}, {0, 0, 3840, 1200}, {1919, 1079}},
        {1, {0, 0}, {0, 0, 3840, 1200}, {3839, 1199}},
        // On X the primary need not be the leftmost monitor.
        {0, {1280, 0}, {0, 0, 3200, 1080}, {3199, 1079}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.multiMonitors) + " " + std::to_string(c.origin.x));
        Set(NameOf(Setting::kMultiMonitors), c.multiMonitors);
        platform.origin = c.origin;
        platform.desktop = c.desktop;
        CSaverWnd s(platform, password, media, profile, random, folders);
        ASSERT_TRUE(s.CreateSaverWindow());
        s.StartSaver();
        EXPECT_EQ(platform.cursor, c.parked);
        s.StopPlayback();
    }
}

TEST_F(Saver, AcceptedCloseRestoresEverythingInOrder) {
    Set(NameOf(Setting::kPasswordDelay), 10);
    Start();
    EXPECT_EQ(platform.cursor, (Point{1919, 1079}));  // parked in the corner
    Tick(5);
    log.clear();
    saver.OnClose();  // within the delay: no password
    EXPECT_EQ(log[0], "SetScreenSaverRunning 0");
    EXPECT_EQ(log[1], "ShowCursor 1");
    EXPECT_EQ(log[2], "SetCursorPos 500 400");  // where it stood at the start
    // The end is bounded before the window is hidden (which can wait on the graph's window),
    // and the desktop is back before the graph is stopped and released.
    EXPECT_EQ(log[3], "EndProcessWithin 5000");
    EXPECT_EQ(log[4], "HideWindow");
    EXPECT_LT(4, std::find(log.begin(), log.end(), "Release IGraphBuilder") - log.begin());
    EXPECT_EQ(log.back(), "DestroyWindow");
    EXPECT_EQ(std::count(log.begin(), log.end(), "Release IGraphBuilder"), 1);
    EXPECT_EQ(platform.cursorCount, 0);
    EXPECT_FALSE(platform.saverRunning);
}

// Twenty ticks a second, or the monotonic clock's time since the start where the ticks fell
// behind it (a thread held up in a file's load, a busy machine).
TEST_F(Saver, PasswordDelayCountsTwentyTicksASecondOrTheClocksTime) {
    struct Case {
        int delay;
        int ticks;
        std::int64_t ms;  // on the clock since the start
        bool asks;
    };
    // A close counts from the first tick on; one tick catches up with the clock.
    const Case cases[] = {{10, 199, 0, false}, {10, 200, 0, true},   {0, 1, 0, true},
                          {-5, 1, 0, true},    {10, 1, 9999, false}, {10, 1, 10000, true},
                          {10, 2, 9999, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.delay) + "/" + std::to_string(c.ticks) + "/" +
                     std::to_string(c.ms));
        Set(NameOf(Setting::kPasswordDelay), c.delay);
        platform.nowMs += 60000;  // what the clock showed before the start does not count
        CSaverWnd s(platform, password, media, profile, random, folders);
        ASSERT_TRUE(s.CreateSaverWindow());
        s.StartSaver();
        platform.nowMs += c.ms;
        for (int i = 0; i < c.ticks; ++i)
            s.OnTimer(kPlaybackTimerId);
        log.clear();
        s.OnClose();
        EXPECT_EQ(std::count(log.begin(), log.end(), "Verify 77"), c.asks ? 1 : 0);
        s.StopPlayback();
    }
}

TEST_F(Saver, ThePasswordCheckIsLookedForOnlyWhenAsked) {
    Set(NameOf(Setting::kPasswordDelay), 0);
    password.available = false;  // as on Windows NT: each look searches for a missing library
    Start();
    Tick(100);
    EXPECT_EQ(password.lookups, 0);
    saver.OnClose();
    EXPECT_EQ(password.lookups, 1);
    EXPECT_EQ(log.back(), "DestroyWindow");  // no check: the close is accepted
}

TEST_F(Saver, RefusedPasswordKeepsTheSaverGoing) {
    Set(NameOf(Setting::kPasswordDelay), 0);
    Start();
    Tick();
    password.answer = false;
    log.clear();
    saver.OnClose();
    EXPECT_EQ(log, (CallLog{"ShowCursor 1", "Verify 77", "ShowCursor 0"}));
    EXPECT_FALSE(saver.m_bIgnoreInput);
    EXPECT_TRUE(saver.m_bPlaying);
    EXPECT_EQ(platform.cursorCount, -1);  // hidden again
    saver.OnKeyOrButtonDown();            // the next key asks again
    EXPECT_EQ(platform.closesPosted, 1);
}

TEST_F(Saver, NoPasswordCheckMeansEveryCloseIsAccepted) {
    Set(NameOf(Setting::kPasswordDelay), 0);
    password.available = false;
    Start();
    Tick();
    saver.OnClose();
    EXPECT_EQ(log.back(), "DestroyWindow");
}

TEST_F(Saver, ACloseDuringThePasswordPromptIsDropped) {
    Set(NameOf(Setting::kPasswordDelay), 0);
    Start();
    Tick();
    password.answer = false;
    // While the prompt is open ticks go on and another close arrives.
    password.onVerify = [&] {
        Tick(3);
        platform.cursor = {10, 10};
        saver.OnClose();
    };
    saver.OnClose();
    EXPECT_EQ(std::count(log.begin(), log.end(), "Verify 77"), 1);
    EXPECT_EQ(platform.cursor, (Point{1919, 1079}));  // parked again by the dropped close
    EXPECT_EQ(saver.m_nTicks, 4);
}

TEST_F(Saver, AFirstFileThatFailsLeavesABlackSaverUntilInput) {
    Set(NameOf(Setting::kPasswordDelay), 0);
    profile.WriteProfileString(kConfigSection, "FileName0", "/v/broken.mp4");
    media.script.renderFails = true;
    media.script.duringRender = [&] { Tick(3); };  // a load long enough for ticks
    ASSERT_TRUE(saver.CreateSaverWindow());
    saver.StartSaver();
    saver.StartTimer();
    EXPECT_FALSE(saver.m_bPlaying);
    EXPECT_EQ(platform.closesPosted, 0);  // the failure asks for no close
    EXPECT_EQ(std::count(log.begin(), log.end(), "Verify 77"), 0);
    Tick();
    saver.OnKeyOrButtonDown();
    EXPECT_EQ(platform.closesPosted, 1);
    saver.OnClose();
    EXPECT_EQ(std::count(log.begin(), log.end(), "Verify 77"), 1);
    EXPECT_EQ(log.back(), "DestroyWindow");
}

// With nothing to play the saver stays black and asleep: the tick that lets input count is its
// last, and the password's delay still holds by the clock alone.
TEST_F(Saver, NothingToPlayStopsTheTicksAfterTheFirstAndTheDelayRunsOnTheClock) {
    Set(NameOf(Setting::kPasswordDelay), 5);
    folders.MarkMissing("/v/gone.mp4");
    profile.WriteProfileString(kConfigSection, "FileName0", "/v/gone.mp4");
    for (const bool late : {false, true}) {
        SCOPED_TRACE(late);
        CSaverWnd s(platform, password, media, profile, random, folders);
        ASSERT_TRUE(s.CreateSaverWindow());
        log.clear();
        s.StartSaver();
        s.StartTimer();
        EXPECT_TRUE(s.NothingToPlay());
        EXPECT_FALSE(platform.saverRunning);
        EXPECT_EQ(std::count(log.begin(), log.end(), "CreateFilterGraph"), 0);
        EXPECT_EQ(log.back(), "SetTimer 50");
        s.OnKeyOrButtonDown();  // before the first tick: ignored
        EXPECT_EQ(platform.closesPosted, 0);
        s.OnTimer(kPlaybackTimerId);
        EXPECT_EQ(log.back(), "SetTimer 0");
        platform.nowMs += late ? 5000 : 4999;
        log.clear();
        s.OnKeyOrButtonDown();
        EXPECT_EQ(platform.closesPosted, 1);
        platform.closesPosted = 0;
        s.OnClose();
        EXPECT_EQ(std::count(log.begin(), log.end(), "Verify 77"), late ? 1 : 0);
        EXPECT_EQ(log.back(), "DestroyWindow");
    }
}

// A first file whose load hangs (a share that stopped answering) holds up neither the ticks nor
// input where events run meanwhile, and the password delay runs on during it.
TEST_F(Saver, TicksAndInputRunDuringTheFirstFilesLoad) {
    Set(NameOf(Setting::kPasswordDelay), 10);
    profile.WriteProfileString(kConfigSection, "FileName0", "/v/a.mp4");
    struct Case {
        std::int64_t loadMs;  // when the key comes, on the clock since the start
        bool asks;
    };
    for (const Case c : {Case{5000, false}, Case{15000, true}}) {
        SCOPED_TRACE(c.loadMs);
        log.clear();
        platform.closesPosted = 0;
        CSaverWnd s(platform, password, media, profile, random, folders);
        ASSERT_TRUE(s.CreateSaverWindow());
        media.script.duringRender = [&] {
            platform.nowMs += c.loadMs;
            s.OnTimer(kPlaybackTimerId);  // the first tick comes while the file loads
            s.OnKeyOrButtonDown();
        };
        s.StartSaver();
        EXPECT_EQ(s.m_nTicks, c.loadMs / kSaverTickMs);
        ASSERT_EQ(platform.closesPosted, 1);
        s.OnClose();
        EXPECT_EQ(std::count(log.begin(), log.end(), "Verify 77"), c.asks ? 1 : 0);
        EXPECT_EQ(std::count(log.begin(), log.end(), "DestroyWindow"), 1);  // accepted
        EXPECT_LT(std::find(log.begin(), log.end(), "SetTimer 50"),
                  std::find(log.begin(), log.end(), "RenderFile /v/a.mp4"));
        s.StopPlayback();
    }
}

// A close during a file's load waits for it a little, so that a load that ends soon starts its
// picture before the prompt opens; a load that hangs holds it up no longer than that.
TEST_F(Saver, ACloseDuringALoadWaitsForItsEndOrUntilItIsOverdue) {
    Set(NameOf(Setting::kPasswordDelay), 0);
    profile.WriteProfileString(kConfigSection, "FileName0", "/v/a.mp4");
    password.answer = false;
    for (const bool hangs : {false, true}) {
        SCOPED_TRACE(hangs);
        log.clear();
        platform.closesPosted = 0;
        CSaverWnd s(platform, password, media, profile, random, folders);
        ASSERT_TRUE(s.CreateSaverWindow());
        int asked = -1;  // prompts opened during the load
        media.script.duringRender = [&] {
            s.OnTimer(kPlaybackTimerId);
            s.OnClose();  // the key's close, taken while the file loads
            platform.nowMs += hangs ? kCloseWaitsForWorkMs : kCloseWaitsForWorkMs - 1;
            s.OnTimer(kPlaybackTimerId);
            asked = static_cast<int>(std::count(log.begin(), log.end(), "Verify 77"));
        };
        s.StartSaver();
        EXPECT_EQ(asked, hangs ? 1 : 0);
        // A close held to the load's end comes again right after it.
        EXPECT_EQ(platform.closesPosted, hangs ? 0 : 1);
        EXPECT_TRUE(s.m_bPlaying);
        s.StopPlayback();
    }
}

// The graph's work runs on the window's thread; the platform watches it for a hang, and input
// then ends the process, so not once a password may be asked.
TEST_F(Saver, TheGraphsWorkIsWatchedForAHangUnlessAPasswordMayBeAsked) {
    Set(NameOf(Setting::kPasswordDelay), 1);
    Set(NameOf(Setting::kMouseSensitivity), 7);
    Start();
    // The first file's build, inside the watch.
    ASSERT_EQ(platform.watches, (std::vector<std::string>{"watch 500 400 7", "done"}));
    EXPECT_LT(platform.watchedAt[0], platform.watchedAt[1]);
    EXPECT_NE(std::find(log.begin() + static_cast<long>(platform.watchedAt[0]),
                        log.begin() + static_cast<long>(platform.watchedAt[1]), "CoInitialize"),
              log.begin() + static_cast<long>(platform.watchedAt[1]));
    const auto watchesOfTicks = [&](int ticks) {
        platform.watches.clear();
        Tick(ticks);
        return platform.watches.size() / 2;
    };
    EXPECT_EQ(watchesOfTicks(kTicksPerSecond - 1), static_cast<std::size_t>(kTicksPerSecond - 1));
    EXPECT_EQ(password.lookups, 0);
    // Past the delay: only while no password check may be there, looked for once a run.
    EXPECT_EQ(watchesOfTicks(5), 0u);
    EXPECT_EQ(password.lookups, 0);  // nothing loaded to know
    EXPECT_EQ(password.fileLooks, 1);
}

TEST_F(Saver, WithoutAPasswordCheckTheGraphsWorkStaysWatchedPastTheDelay) {
    Set(NameOf(Setting::kPasswordDelay), 1);
    password.available = false;
    Start();
    Tick(kTicksPerSecond + 5);
    platform.watches.clear();
    Tick(5);
    EXPECT_EQ(platform.watches.size(), 10u);
    EXPECT_EQ(password.fileLooks, 1);
}

// Looks a tenth of a second apart from the work's start at 1000 ms, the first at the start.
// Input from then on is remembered and ends the saver once the work has run its bound.
TEST(HungSaver, InputFromTheWorksStartEndsItOnceTheBoundIsReached) {
    const HungWorkWatch watch{{300, 200}, 7};
    const Point parked{1919, 1079};
    const struct {
        const char* what;
        int atMs;       // since the start; 0 is what the first look finds
        bool key;       // the system's last-input time moves
        Point pointer;  // from then on
        int endsAtMs;   // the look that ends it, or -1
    } cases[] = {
        {"nothing", 0, false, parked, -1},
        {"a key before the work", 0, true, parked, -1},
        {"a key at 0.1 s", 100, true, parked, kHungWorkMs},
        {"a key at 1.9 s", 1900, true, parked, kHungWorkMs},
        {"a key at 2.5 s", 2500, true, parked, 2500},
        {"a move within the sensitivity at 0.1 s", 100, true, {1912, 1072}, -1},
        {"a move past it at 0.1 s", 100, true, {1911, 1079}, kHungWorkMs},
        {"a move past it at 2.5 s", 2500, true, {1919, 1071}, 2500},
        {"a move the system did not see, at 1.9 s", 1900, false, {1911, 1079}, kHungWorkMs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HungWorkJudge judge(watch, 1000);
        int ended = -1;
        for (int at = 0; at <= 3000 && ended < 0; at += 100) {
            const bool after = at >= c.atMs;
            const std::uint32_t lastInput = after && c.key ? 12 : 10;
            if (judge.Look(static_cast<std::uint32_t>(1000 + at), lastInput,
                           after ? c.pointer : parked)) {
                ended = at;
            }
        }
        EXPECT_EQ(ended, c.endsAtMs);
    }
}

// A close accepted while the graph is in a call (a message sent to the window while the call
// waits, past the close's wait for the work): the desktop is back and the end bounded at once,
// and the graph is let go only once its call has returned.
TEST_F(Saver, ACloseAcceptedDuringTheGraphsWorkReleasesTheGraphAfterIt) {
    Set(NameOf(Setting::kPasswordDelay), 10);
    profile.WriteProfileString(kConfigSection, "FileName0", "/v/a.mp4");
    ASSERT_TRUE(saver.CreateSaverWindow());
    CallLog duringWork;
    media.script.duringRender = [&] {
        saver.OnTimer(kPlaybackTimerId);
        platform.nowMs += kCloseWaitsForWorkMs;
        saver.OnClose();
        duringWork = log;
        // Nothing more of the saver's own once the close is accepted.
        saver.OnTimer(kPlaybackTimerId);
        saver.OnClose();
        saver.OnKeyOrButtonDown();
    };
    saver.StartSaver();
    EXPECT_EQ(std::count(duringWork.begin(), duringWork.end(), "EndProcessWithin 5000"), 1);
    EXPECT_EQ(std::count(duringWork.begin(), duringWork.end(), "HideWindow"), 1);
    EXPECT_EQ(std::count(duringWork.begin(), duringWork.end(), "Release IGraphBuilder"), 0);
    EXPECT_EQ(std::count(duringWork.begin(), duringWork.end(), "DestroyWindow"), 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "Release IGraphBuilder"), 1);
    EXPECT_EQ(log.back(), "DestroyWindow");
    EXPECT_EQ(std::count(log.begin(), log.end(), "SetCursorPos 500 400"), 1);
    EXPECT_EQ(platform.cursor, (Point{500, 400}));  // not parked again
    EXPECT_EQ(platform.closesPosted, 0);
    EXPECT_EQ(media.liveReferences, 0);
}

TEST_F(Saver, TimerAndSystemCommands) {
    Start();
    EXPECT_TRUE(saver.m_bTimerSet);
    log.clear();
    saver.StartTimer();  // re-arms the same timer
    EXPECT_EQ(log, CallLog{"SetTimer 50"});
    saver.StopTimer();
    EXPECT_FALSE(saver.m_bTimerSet);
    // Stopping clears the flag, but a tick that still arrives is counted all the same.
    Tick(2);  // ticks are still counted
    EXPECT_EQ(saver.m_nTicks, 2);
    // A timer with another id is ignored, so the count stays at 2.
    saver.OnTimer(2);
    EXPECT_EQ(saver.m_nTicks, 2);
    // True means the command was taken here. The two named commands are, and the other one below
    // is left to the caller.
    EXPECT_TRUE(saver.OnSysCommand(kScScreenSave));
    EXPECT_TRUE(saver.OnSysCommand(kScClose));
    EXPECT_FALSE(saver.OnSysCommand(0xF020));
}

}  // namespace
}  // namespace zelm
