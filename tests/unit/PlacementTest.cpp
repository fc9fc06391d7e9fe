#include <gtest/gtest.h>

#include <limits>

#include "FakeFolders.h"
#include "FakePlayback.h"
#include "FakeRegistryStore.h"
#include "player/PlayerProtocol.h"
#include "player/SaverPlayback.h"
#include "settings/Settings.h"

namespace zelm {
namespace {

using test::CallLog;

class Placement : public ::testing::Test {
  protected:
    Placement() { profile.SetRegistryKey(kRegistryCompany); }

    // Builds a graph for a video of w x h and places it; returns the position call.
    std::string Place(CSaverPlayback& player, long w, long h) {
        media.script.videoWidth = w;
        media.script.videoHeight = h;
        player.ReleaseGraph();
        EXPECT_TRUE(player.BuildGraph("/v/clip.mp4"));
        log.clear();
        player.PlaceVideo();
        for (const auto& entry : log) {
            if (entry.rfind("SetWindowPosition", 0) == 0)
                return entry.substr(18);
        }
        return "(none)";
    }
    void Screens(CSaverPlayback& player, int desktopW, int desktopH, int areaW, int areaH) {
        player.m_nDesktopWidth = desktopW;
        player.m_nDesktopHeight = desktopH;
        player.m_nAreaWidth = areaW;
        player.m_nAreaHeight = areaH;
    }

    CallLog log;
    test::FakeRegistryStore store;
    CProfile profile{store, kAppName};
    test::FakeMedia media{log};
    test::FakeHost host{log};
    test::ScriptedRandom random;
    test::FakeFolders folders;
    CSaverPlayback saver{{media, profile, random, host, folders}};
};

TEST_F(Placement, FitAndCentreOnOneMonitor) {
    struct Case {
        long w, h;
        int mode;
        bool aspect;
        const char* expected;
    };
    const Case cases[] = {
        {720, 576, 640, true, "320 256 640 512"},
        {352, 288, 640, true, "320 251 640 523"},  // limited by the desktop, not the box
        {1920, 1080, 1, true, "0 152 1280 720"},
        {544, 400, 0, true, "368 313 544 399"},  // 399.99999999999994 truncates
        {853, 480, 0, false, "214 272 853 480"},
        {640, 480, 1280, false, "0 0 1280 1024"},
        {640, 480, 320, false, "480 392 320 240"},
        {640, 480, 777, false, "0 0 1280 1024"},  // unknown sizes play full screen
        {480, 640, 1, true, "256 0 768 1024"},    // portrait: the height stays
        {0, 0, 0, true, "640 512 0 0"},           // no video: nothing to fit
    };
    Screens(saver, 1280, 1024, 1280, 1024);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        saver.m_nVideoSize = c.mode;
        saver.m_bMaintainAspect = c.aspect;
        EXPECT_EQ(Place(saver, c.w, c.h), c.expected);
    }
}

// Spanning all monitors, the picture is centred on the whole area, wherever the primary is.
TEST_F(Placement, AcrossMonitorsThePictureIsCentredOnTheArea) {
    struct Case {
        const char* monitors;
        int areaW, areaH;
        long w, h;
        bool aspect;
        const char* expected;
    };
    const Case cases[] = {
        {"side by side", 3840, 1080, 1920, 1080, true, "960 0 1920 1080"},
        {"side by side", 3840, 1080, 1920, 1080, false, "0 0 3840 1080"},
        {"side by side", 3840, 1080, 640, 480, true, "1200 0 1440 1080"},
        {"one above the other", 1920, 2160, 1920, 1080, true, "0 540 1920 1080"},
        {"one above the other", 1920, 2160, 1920, 1080, false, "0 0 1920 2160"},
        {"a wider one beside", 4480, 1440, 1920, 1080, false, "0 0 4480 1440"},
    };
    saver.m_nVideoSize = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.monitors) + " " + c.expected);
        Screens(saver, c.areaW, c.areaH, c.areaW, c.areaH);
        saver.m_bMaintainAspect = c.aspect;
        EXPECT_EQ(Place(saver, c.w, c.h), c.expected);
    }
}

TEST_F(Placement, EachFileIsFittedFromTheFullArea) {
    Screens(saver, 1280, 1024, 1280, 1024);
    saver.m_nVideoSize = 1;
    saver.m_bMaintainAspect = true;
    EXPECT_EQ(Place(saver, 1920, 1080), "0 152 1280 720");
    EXPECT_EQ(Place(saver, 640, 480), "0 32 1280 960");
}

TEST_F(Placement, PingPongStartsTopLeftMovingRightAndDown) {
    Screens(saver, 1280, 1024, 1280, 1024);
    saver.m_nVideoSize = 2;
    saver.m_bPingPong = true;
    saver.m_bMaintainAspect = true;  // ignored in ping-pong mode
    random.values = {3, 5};
    saver.InitMotion();
    EXPECT_EQ(saver.m_nSpeedX, 4);
    EXPECT_EQ(saver.m_nSpeedY, 6);
    EXPECT_EQ(Place(saver, 320, 240), "(none)");  // the next tick places it
    EXPECT_TRUE(saver.m_bIncreasingX && saver.m_bIncreasingY);

    log.clear();
    saver.StepPingPong();
    EXPECT_EQ(log.back(), "SetWindowPosition 4 6 320 240");
}

TEST_F(Placement, PingPongBouncesStayPutAndRedrawBothSpeeds) {
    Screens(saver, 1280, 1024, 1000, 800);
    saver.m_bPingPong = true;
    media.script.videoWidth = 100;
    media.script.videoHeight = 100;
    ASSERT_TRUE(saver.BuildGraph("/v/clip.mp4"));

    // Right edge: 897 + 5 reaches 900; the step is undone and both speeds are redrawn.
    saver.m_nPosX = 897;
    saver.m_nPosY = 300;
    saver.m_nSpeedX = 5;
    saver.m_nSpeedY = 2;
    saver.m_bIncreasingX = true;
    saver.m_bIncreasingY = true;
    random.values = {0, 9};  // speeds 1 and 5 (mod 5)
    log.clear();
    saver.StepPingPong();
    EXPECT_EQ(saver.m_nPosX, 897);
    EXPECT_FALSE(saver.m_bIncreasingX);
    EXPECT_EQ(saver.m_nSpeedX, 1);
    EXPECT_EQ(saver.m_nPosY, 305);  // the vertical step uses the new speed
    EXPECT_EQ(log.back(), "SetWindowPosition 897 305 100 100");

    // Both edges on one tick: four draws. The X bounce redraws the speeds to 1 (rand gives 0),
    // and the vertical step uses that.
    saver.m_nPosX = 2;
    saver.m_nPosY = 1;
    saver.m_nSpeedX = 2;
    saver.m_nSpeedY = 3;
    saver.m_bIncreasingX = false;
    saver.m_bIncreasingY = false;
    random.draws = 0;
    saver.StepPingPong();
    EXPECT_EQ(random.draws, 4);
    EXPECT_TRUE(saver.m_bIncreasingX && saver.m_bIncreasingY);
    EXPECT_EQ(saver.m_nPosX, 2);
}

TEST_F(Placement, PingPongVideoLargerThanTheAreaStaysAtItsLimit) {
    Screens(saver, 640, 480, 640, 480);
    saver.m_bPingPong = true;
    saver.m_nPosX = 100;
    saver.m_nPosY = 100;
    EXPECT_EQ(Place(saver, 800, 600), "(none)");
    EXPECT_EQ(saver.m_nPosX, -160);
    EXPECT_EQ(saver.m_nPosY, -120);
    saver.m_nSpeedX = saver.m_nSpeedY = 3;
    for (int tick = 0; tick < 3; ++tick) {
        random.draws = 0;
        saver.StepPingPong();
        EXPECT_GE(random.draws, 2);  // a bounce on every tick
    }
    EXPECT_LE(saver.m_nPosX, 0);

    // The next file starts where the last one was, clamped to its own bounds.
    EXPECT_EQ(Place(saver, 320, 240), "(none)");
    EXPECT_EQ(saver.m_nPosX, 0);
    EXPECT_TRUE(saver.m_bIncreasingX);
}

TEST_F(Placement, NoVideoWindowNoStep) {
    saver.m_bPingPong = true;
    saver.StepPingPong();
    EXPECT_TRUE(log.empty());
}

// A dialog centred on its owner, kept within the monitor's work area.
TEST(Geometry, CentredWithinItsBounds) {
    const Rect screen{0, 0, 1280, 1024};
    const struct {
        Rect area;
        Size box;
        Point at;
    } cases[] = {
        {{100, 100, 900, 700}, {400, 300}, {300, 250}},
        {{1000, 0, 1280, 200}, {400, 300}, {880, 0}},  // pushed back inside, right and top
        {screen, {1400, 1100}, {0, 0}},                // larger: its corner stays visible
    };
    for (const auto& c : cases)
        EXPECT_EQ(CentredWithin(c.area, c.box, screen), c.at) << c.area.left;
}

}  // namespace
}  // namespace zelm
