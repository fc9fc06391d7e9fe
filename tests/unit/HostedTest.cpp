// The hosted saver's logic: the hosts' switches, and playing into the host's window with the
// saver's placement, one instance per monitor.
#include <gtest/gtest.h>

#include <algorithm>

#include "FakeFolders.h"
#include "FakePlayback.h"
#include "FakeRegistryStore.h"
#include "hosted/HostedSaver.h"
#include "hosted/HostedSwitches.h"
#include "settings/Settings.h"

namespace zelm {
namespace {

using test::CallLog;

TEST(HostedSwitches, WhereAHostSaysWhereToPlay) {
    struct Row {
        std::vector<std::string> args;
        const char* variable;
        bool hosted;
        WindowHandle window;
        bool valid;
    };
    const Row rows[] = {
        {{"/s"}, "0x400007", false, 0, true},  // the saver's own table, variable or not
        {{}, nullptr, false, 0, true},
        {{"--root"}, nullptr, true, 0, true},  // the root window
        {{"-root"}, "0x1A0000B", true, 0x1A0000B, true},
        {{"--root"}, "27262987", true, 27262987, true},
        {{"--root", "--window-id", "0x2c00004"}, "0x1A0000B", true, 0x2c00004, true},
        {{"-window-id", "1234", "/s"}, nullptr, true, 1234, true},
        {{"/s", "--root"}, nullptr, true, 0, true},  // looked for in every argument
        {{"--window-id"}, nullptr, true, 0, false},
        {{"--window-id", "0x"}, nullptr, true, 0, false},
        {{"--window-id", "12ab"}, nullptr, true, 0, false},
        {{"--window-id", "0x123456789"}, nullptr, true, 0, false},
        {{"--window-id", "-5"}, nullptr, true, 0, false},
        {{"--root"}, "window", true, 0, false},
    };
    for (const Row& row : rows) {
        const auto found = FindHostedSwitches(row.args, row.variable);
        SCOPED_TRACE(row.args.empty() ? std::string("(none)") : row.args[0]);
        ASSERT_EQ(found.has_value(), row.hosted);
        if (!found)
            continue;
        EXPECT_EQ(found->window, row.window);
        EXPECT_EQ(found->valid, row.valid);
    }
}

class FakeHostedPlatform : public IHostedPlatform {
  public:
    bool CreateWindowIn(WindowHandle host) override {
        created = host;
        return hostExists;
    }
    WindowHandle Handle() override { return 77; }
    Size HostSize() override { return size; }
    void Resize(Size to) override { resized = to; }
    bool OnPrimaryMonitor() override { return primary; }
    void SetTimer(int milliseconds) override { timerMs = milliseconds; }

    bool hostExists = true;
    bool primary = true;
    Size size{800, 600};
    WindowHandle created = -1;
    Size resized;
    int timerMs = 0;
};

class Hosted : public ::testing::Test {
  protected:
    Hosted() {
        profile.SetRegistryKey(kRegistryCompany);
        profile.WriteProfileString(kConfigSection, FileNameKey(0), "/v/a.mp4");
        profile.WriteProfileInt(kConfigSection, NameOf(Setting::kNumFiles), 1);
        profile.WriteProfileInt(kConfigSection, NameOf(Setting::kVideoSize), 1);
        profile.WriteProfileInt(kConfigSection, NameOf(Setting::kMaintainAspect), 0);
    }
    int Count(const std::string& entry) const {
        return static_cast<int>(std::count(log.begin(), log.end(), entry));
    }

    CallLog log;
    test::FakeRegistryStore store;
    CProfile profile{store, kAppName};
    test::FakeMedia media{log};
    test::ScriptedRandom random;
    test::FakeFolders folders;
    FakeHostedPlatform platform;
    CHostedSaver saver{platform, media, profile, random, folders};
};

TEST_F(Hosted, PlaysOverTheWholeHostWindowAndFollowsItsSize) {
    ASSERT_TRUE(saver.Start(0x2c00004));
    EXPECT_EQ(platform.created, 0x2c00004);
    EXPECT_EQ(platform.timerMs, 50);
    EXPECT_EQ(Count("SetWindowPosition 0 0 800 600"), 1);
    EXPECT_EQ(Count("put_Owner 77"), 1);
    EXPECT_EQ(Count("Run"), 1);
    EXPECT_EQ(Count("HideCursor 1"), 0);      // the host decides about the pointer
    EXPECT_EQ(Count("put_Volume -5000"), 1);  // the default level

    platform.size = {1024, 768};
    saver.OnTick();
    EXPECT_EQ(platform.resized, (Size{1024, 768}));
    EXPECT_EQ(Count("SetWindowPosition 0 0 1024 768"), 1);
    platform.size = {};  // a host window that is going: no size, nothing changes
    saver.OnTick();
    EXPECT_EQ(platform.resized, (Size{1024, 768}));
    saver.StopPlayback();
}

TEST_F(Hosted, OtherMonitorsPlaySilentlyOrNotAtAll) {
    platform.primary = false;
    ASSERT_TRUE(saver.Start(5));  // "MMonitors" off: this one stays black
    EXPECT_EQ(Count("CreateFilterGraph"), 0);

    profile.WriteProfileInt(kConfigSection, NameOf(Setting::kMultiMonitors), 1);
    CHostedSaver second(platform, media, profile, random, folders);
    ASSERT_TRUE(second.Start(6));
    EXPECT_EQ(Count("Run"), 1);
    EXPECT_EQ(log.back(), "put_Volume -10000");  // heard only on the primary monitor
    second.StopPlayback();
}

TEST_F(Hosted, NothingToPlayLeavesItRunningAndAMissingWindowFailsTheStart) {
    media.script.renderFails = true;
    ASSERT_TRUE(saver.Start(5));
    saver.OnTick();
    EXPECT_FALSE(saver.m_bPlaying);
    EXPECT_EQ(media.liveReferences, 0);

    platform.hostExists = false;
    CHostedSaver missing(platform, media, profile, random, folders);
    EXPECT_FALSE(missing.Start(9));
}

}  // namespace
}  // namespace zelm
