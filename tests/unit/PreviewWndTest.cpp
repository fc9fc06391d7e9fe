#include "saver/PreviewWnd.h"

#include <gtest/gtest.h>

#include "FakeFolders.h"
#include "FakePlayback.h"
#include "FakeRegistryStore.h"
#include "FakeWindows.h"
#include "settings/Settings.h"

namespace zelm {
namespace {

using test::CallLog;
using test::FakePreviewPlatform;

class Preview : public ::testing::Test {
  protected:
    Preview() {
        profile.SetRegistryKey(kRegistryCompany);
        profile.WriteProfileString(kConfigSection, "FileName0", "/v/a.mp4");
    }
    CallLog log;
    test::FakeRegistryStore store;
    CProfile profile{store, kAppName};
    test::FakeMedia media{log};
    test::ScriptedRandom random;
    test::FakeFolders folders;
    FakePreviewPlatform platform{log};
    CPreviewWnd preview{platform, media, profile, random, folders};
};

TEST_F(Preview, FillsTheParentAndStartsOnTheFirstTick) {
    ASSERT_TRUE(preview.CreatePreview(4242));
    preview.StartTimer();
    EXPECT_EQ(log, (CallLog{"CreateChildWindow 4242 152x112", "SetTimer 200"}));
    EXPECT_EQ(media.liveReferences, 0);  // nothing opens before the first tick
    preview.OnTimer(kPlaybackTimerId);
    EXPECT_TRUE(preview.m_bPlaying);
    EXPECT_NE(std::find(log.begin(), log.end(), "SetWindowPosition 0 0 152 112"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "put_Owner 9"), log.end());
}

TEST_F(Preview, CloseTearsDownAndExitsWithZero) {
    ASSERT_TRUE(preview.CreatePreview(4242));
    preview.StartTimer();
    preview.OnTimer(kPlaybackTimerId);
    log.clear();
    preview.OnClose();
    // The end is bounded before the graph is stopped and released, where it can hang.
    EXPECT_EQ(log.front(), "EndProcessWithin 5000");
    EXPECT_EQ(log[1], "KillTimer");
    EXPECT_EQ(log[2], "Stop");
    EXPECT_EQ(log[log.size() - 2], "DestroyWindow");
    EXPECT_EQ(log.back(), "ExitProcess 0");
    EXPECT_EQ(media.liveReferences, 0);
}

// The window gone with its parent, or a file that cannot be opened: the event loop ends and the
// graph is released on the way out, under the bound.
TEST_F(Preview, EveryEndOfTheLoopIsBoundedFirst) {
    media.script.renderFails = true;
    ASSERT_TRUE(preview.CreatePreview(4242));
    preview.StartTimer();
    log.clear();
    preview.OnTimer(kPlaybackTimerId);
    const auto bound = std::find(log.begin(), log.end(), "EndProcessWithin 5000");
    ASSERT_NE(bound, log.end());
    EXPECT_EQ(*(bound + 1), "Quit 0");
    CPreviewWnd gone(platform, media, profile, random, folders);
    log.clear();
    gone.OnDestroyed();
    EXPECT_EQ(log, (CallLog{"EndProcessWithin 5000", "Quit 0"}));
}

// A close sent while the first file loads (the graph's call waits and lets sent messages in):
// bounded at once, and playback torn down only once the load has returned.
TEST_F(Preview, ACloseDuringTheLoadWaitsForIt) {
    ASSERT_TRUE(preview.CreatePreview(4242));
    preview.StartTimer();
    CallLog duringLoad;
    media.script.duringRender = [&] {
        preview.OnClose();
        duringLoad = log;
    };
    log.clear();
    preview.OnTimer(kPlaybackTimerId);
    EXPECT_EQ(std::count(duringLoad.begin(), duringLoad.end(), "EndProcessWithin 5000"), 1);
    EXPECT_EQ(std::count(duringLoad.begin(), duringLoad.end(), "ExitProcess 0"), 0);
    EXPECT_EQ(std::count(duringLoad.begin(), duringLoad.end(), "Stop"), 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "EndProcessWithin 5000"), 1);
    EXPECT_EQ(log.back(), "ExitProcess 0");
    EXPECT_EQ(media.liveReferences, 0);
}

TEST_F(Preview, AHandleThatNamesNoWindowFailsCreation) {
    EXPECT_FALSE(preview.CreatePreview(1));
    // Creation is still attempted after the size query fails, with an empty rectangle, and it is
    // the attempt that reports the failure.
    EXPECT_EQ(log, CallLog{"CreateChildWindow 1 0x0"});
    EXPECT_EQ(preview.m_rcPreview.right, 0);
}

}  // namespace
}  // namespace zelm
