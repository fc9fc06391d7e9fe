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
    EXPECT_EQ(log.front(), "KillTimer");
    EXPECT_EQ(log[1], "Stop");
    EXPECT_EQ(log[log.size() - 2], "DestroyWindow");
    EXPECT_EQ(log.back(), "ExitProcess 0");
    EXPECT_EQ(media.liveReferences, 0);
}

TEST_F(Preview, AHandleThatNamesNoWindowFailsCreation) {
    EXPECT_FALSE(preview.CreatePreview(1));
    EXPECT_EQ(log, CallLog{"CreateChildWindow 1 0x0"});
    EXPECT_EQ(preview.m_rcPreview.right, 0);
}

}  // namespace
}  // namespace zelm
