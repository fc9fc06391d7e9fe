// The hosted saver's logic: the hosts' switches, and playing into the host's window with the
// saver's placement, one instance per monitor.
#include <gtest/gtest.h>

#include <algorithm>

#include "FakeFolders.h"
#include "FakePlayback.h"
#include "FakeRegistryStore.h"
#include "hosted/HostedSaver.h"
#include "hosted/HostedSwitches.h"
#include "hosted/SwitchedSettings.h"
#include "settings/Settings.h"

namespace zelm {
namespace {

using test::CallLog;

TEST(HostedSwitches, WhereAHostSaysWhereToPlay) {
    // When hosted is false the function returns no value at all. When valid is false a host was
    // named, but its window could not be read, and the window is then 0.
    struct Row {
        std::vector<std::string> args;
        const char* variable;
        bool hosted;
        WindowHandle window;
        bool valid;
    };
    // A window id on the command line wins over the variable. Hexadecimal and decimal both work:
    // 0x1A0000B is 27262987. The whole text must be a number, and the nine hex digits of
    // 0x123456789 are more than 32 bits, so it is refused.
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
        // ASSERT and not EXPECT, because the lines below look into the result and need it to
        // exist.
        ASSERT_EQ(found.has_value(), row.hosted);
        if (!found)
            continue;
        EXPECT_EQ(found->window, row.window);
        EXPECT_EQ(found->valid, row.valid);
    }
}

TEST(HostedSwitches, TheHacksOwnSwitchesSetTheRunsSettings) {
    struct Row {
        std::vector<std::string> args;
        // In the order mute, random, size. An empty member means that the switch was not given,
        // which differs from 0, the value of --no-mute. A size such as 640x480 is kept as its
        // width; original, full and ping-pong are 0, 1 and 2.
        HostedOptions options;
        // Holds the text that was not understood as a size. After a --size with no value it is an
        // empty string, which still differs from no error.
        std::optional<std::string> badSize;
        WindowHandle window = 0;
    };
    const Row rows[] = {
        {{"--root"}, {}, {}},
        {{"--root", "--mute", "--random"}, {1, 1, {}}, {}},
        {{"-mute", "-root", "-no-random"}, {1, 0, {}}, {}},    // XScreenSaver's one dash
        {{"--root", "--no-mute", "--mute"}, {1, {}, {}}, {}},  // the last one counts
        {{"--root", "--mute", "--no-mute"}, {0, {}, {}}, {}},
        {{"--root", "--size", "640x480"}, {{}, {}, 640}, {}},
        {{"-size", "1280x1024", "-root"}, {{}, {}, 1280}, {}},
        {{"--root", "--size", "original"}, {{}, {}, 0}, {}},
        {{"--root", "--size", "full"}, {{}, {}, 1}, {}},
        {{"--root", "--size", "ping-pong"}, {{}, {}, 2}, {}},
        {{"--root", "--size", "full", "--size", "320x240"}, {{}, {}, 320}, {}},
        // Switches after the window id are read too.
        {{"--window-id", "0x2c00004", "--random", "--size", "800x600"},
         {{}, 1, 800},
         {},
         0x2c00004},
        {{"--root", "--size", "640"}, {}, "640"},
        {{"--root", "--size", "640X480"}, {}, "640X480"},
        {{"--root", "--size", "--mute"}, {}, "--mute"},  // the value is the next argument
        {{"--root", "--size"}, {}, ""},
        {{"--root", "---mute", "mute", "--muted"}, {}, {}},  // not switches of ours
    };
    for (const Row& row : rows) {
        std::string trace;
        for (const auto& arg : row.args)
            trace += arg + " ";
        SCOPED_TRACE(trace);
        const auto found = FindHostedSwitches(row.args, nullptr);
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(found->options, row.options);
        EXPECT_EQ(found->badSize, row.badSize);
        EXPECT_EQ(found->window, row.window);
        // A bad size does not make the window invalid: valid speaks only of where to play.
        EXPECT_TRUE(found->valid);
    }
    // The hack's own switches alone are no host's: that is the dialog's command line.
    EXPECT_FALSE(FindHostedSwitches({"--mute", "--size", "full"}, "0x400007").has_value());
    // The dimensions come first and the named modes after them; the description of the hack is
    // held to this same order.
    EXPECT_EQ(PictureSizeNames(),
              "320x240, 640x480, 800x600, 1024x768, 1152x864, 1280x1024, original, full, "
              "ping-pong");
}

TEST(SwitchedSettings, SwitchesAreReadInsteadOfTheFileAndNeverWritten) {
    test::FakeRegistryStore store;
    CProfile file(store, kAppName);
    file.SetRegistryKey(kRegistryCompany);
    // The stored mute and size differ from the switches below, so each read shows which of the two
    // answered.
    file.WriteProfileInt(kConfigSection, NameOf(Setting::kMute), 0);
    file.WriteProfileInt(kConfigSection, NameOf(Setting::kVideoSize), 2);
    file.WriteProfileInt(kConfigSection, NameOf(Setting::kVolume), 9999);  // repaired on read
    file.WriteProfileInt(kConfigSection, NameOf(Setting::kNumFiles), 3);
    // Forgets the writes of the setup, so that the list checked below holds only what happens
    // through the switched profile.
    store.writes.clear();

    // Mute on, random on, and a picture 640 wide, laid over the same store that the plain profile
    // uses.
    SwitchedSettings switched(store, {1, 1, 640});
    CProfile& profile = switched.Profile();
    EXPECT_EQ(ReadConfigInt(profile, {Setting::kMute, Reader::kPlayer}), 1);
    EXPECT_EQ(ReadConfigInt(profile, {Setting::kRandom, Reader::kPlayer}), 1);  // missing there
    EXPECT_EQ(ReadConfigInt(profile, {Setting::kVideoSize, Reader::kPlayer}), 640);
    EXPECT_EQ(ReadConfigInt(profile, "VIDEOSIZE", 1), 640);  // names compare without case
    EXPECT_EQ(ReadConfigInt(profile, {Setting::kNumFiles, Reader::kPlayer}), 3);
    EXPECT_EQ(RepairVolume(profile, Reader::kPlayer), 1000);  // a repair still reaches the file
    // A single write: the repaired volume, cut from 9999 to 1000. Reading the three switched
    // settings has written nothing.
    EXPECT_EQ(store.writes, (std::vector<std::string>{"Volume"}));
    // Seen through the plain profile the stored values are unchanged, and random, not stored,
    // still reads as 0. The switches hold for one run only.
    EXPECT_EQ(ReadConfigInt(file, {Setting::kMute, Reader::kPlayer}), 0);
    EXPECT_EQ(ReadConfigInt(file, {Setting::kVideoSize, Reader::kPlayer}), 2);
    EXPECT_EQ(ReadConfigInt(file, {Setting::kRandom, Reader::kPlayer}), 0);
    // Another key's values of the same names are not the settings.
    EXPECT_EQ(profile.GetProfileInt("Proxy", "Mute", 7), 7u);

    // With no switches given, reads go through to the stored values.
    SwitchedSettings unswitched(store, {});
    EXPECT_EQ(ReadConfigInt(unswitched.Profile(), {Setting::kVideoSize, Reader::kPlayer}), 2);
}

// Stands in for the window system. Tests set the host's existence, size and monitor, and read back
// which host was opened, how many windows were made, the last size set and the timer interval.
class FakeHostedPlatform : public IHostedPlatform {
  public:
    bool OpenHost(WindowHandle host) override {
        created = host;
        return hostExists;
    }
    bool MakeWindow() override {
        ++windows;
        return true;
    }
    // A fixed handle for the saver's own window, which lets a test tell it from the host's handle
    // in the log.
    WindowHandle Handle() override { return 77; }
    Size HostSize() override { return size; }
    void Resize(Size to) override { resized = to; }
    bool OnPrimaryMonitor() override { return primary; }
    void SetTimer(int milliseconds) override { timerMs = milliseconds; }

    bool hostExists = true;
    bool primary = true;
    Size size{800, 600};
    // -1 until OpenHost is called; the tests pass only positive handles.
    WindowHandle created = -1;
    int windows = 0;
    Size resized;
    int timerMs = 0;
};

// A list of one file, shown at full size with the aspect ratio ignored, so the picture should
// cover the host window exactly.
class Hosted : public ::testing::Test {
  protected:
    Hosted() {
        profile.SetRegistryKey(kRegistryCompany);
        // The saver member already exists when this body runs, so it can take these values only if
        // it reads the settings in Open or Start, not in its constructor.
        profile.WriteProfileString(kConfigSection, FileNameKey(0), "/v/a.mp4");
        profile.WriteProfileInt(kConfigSection, NameOf(Setting::kNumFiles), 1);
        profile.WriteProfileInt(kConfigSection, NameOf(Setting::kVideoSize), 1);
        profile.WriteProfileInt(kConfigSection, NameOf(Setting::kMaintainAspect), 0);
    }
    // Compares whole log entries, so the arguments in the text count as well.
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
    // Declared last because it is built from the members above; it is also destroyed first, while
    // they still exist.
    CHostedSaver saver{platform, media, profile, random, folders};
};

TEST_F(Hosted, PlaysOverTheWholeHostWindowAndFollowsItsSize) {
    ASSERT_TRUE(saver.Start(0x2c00004));
    EXPECT_EQ(platform.created, 0x2c00004);
    EXPECT_EQ(platform.timerMs, 50);
    EXPECT_EQ(Count("SetWindowPosition 0 0 800 600"), 1);
    // The picture is owned by the saver's window, 77, and not by the host window given to Start.
    EXPECT_EQ(Count("put_Owner 77"), 1);
    EXPECT_EQ(Count("Run"), 1);
    EXPECT_EQ(Count("HideCursor 1"), 0);      // the host decides about the pointer
    EXPECT_EQ(Count("put_Volume -5000"), 1);  // the default level

    platform.size = {1024, 768};
    // The tick asks the host for its size, then resizes the saver's window and moves the picture
    // to match.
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
    // Start succeeds although nothing plays: staying black on another monitor is no error.
    ASSERT_TRUE(saver.Start(5));  // "MMonitors" off: this one stays black
    EXPECT_EQ(Count("CreateFilterGraph"), 0);

    profile.WriteProfileInt(kConfigSection, NameOf(Setting::kMultiMonitors), 1);
    // A new instance, started after the setting was changed; the first one has made no graph, so
    // the single Run below is the second's.
    CHostedSaver second(platform, media, profile, random, folders);
    ASSERT_TRUE(second.Start(6));
    EXPECT_EQ(Count("Run"), 1);
    EXPECT_EQ(log.back(), "put_Volume -10000");  // heard only on the primary monitor
    second.StopPlayback();
}

TEST_F(Hosted, WhetherAnInstancePlaysIsKnownBeforeItsWindowOrPlayer) {
    struct Row {
        // An instance plays on the primary monitor whatever the setting says, and on another one
        // only when all monitors are on.
        bool primary;
        int allMonitors;
        bool plays;
    };
    const Row rows[] = {{true, 0, true}, {true, 1, true}, {false, 0, false}, {false, 1, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.primary) + " " + std::to_string(row.allMonitors));
        platform.primary = row.primary;
        profile.WriteProfileInt(kConfigSection, NameOf(Setting::kMultiMonitors), row.allMonitors);
        // Log and platform are shared by the rows, so both counts have to start from zero each
        // time.
        log.clear();
        platform.windows = 0;
        CHostedSaver instance(platform, media, profile, random, folders);
        // Open only finds the host and the answer for Plays. The window, the graph and playback
        // wait until Start, which may follow with the same handle.
        ASSERT_TRUE(instance.Open(8));
        EXPECT_EQ(instance.Plays(), row.plays);
        EXPECT_EQ(platform.windows, 0);
        EXPECT_TRUE(log.empty());  // no graph yet
        ASSERT_TRUE(instance.Start(8));
        EXPECT_EQ(platform.windows, 1);  // black in any case
        EXPECT_EQ(Count("Run"), row.plays ? 1 : 0);
        instance.StopPlayback();
    }
    platform.hostExists = false;
    CHostedSaver missing(platform, media, profile, random, folders);
    // Open already reports a host window that does not exist, before Start is tried.
    EXPECT_FALSE(missing.Open(9));
}

TEST_F(Hosted, PlaysWithTheSwitchedSettings) {
    profile.WriteProfileInt(kConfigSection, NameOf(Setting::kMute), 0);
    // Declared before the instance that uses its profile, so it outlives it. Random is left empty
    // and comes from the stored settings.
    SwitchedSettings switched(store, {1, {}, 640});
    CHostedSaver instance(platform, media, switched.Profile(), random, folders);
    ASSERT_TRUE(instance.Start(5));
    // The switch wins over the stored full size: (800 - 640) / 2 is 80 and (600 - 480) / 2 is 60.
    EXPECT_EQ(Count("SetWindowPosition 80 60 640 480"), 1);  // centred in 800 x 600
    // Muted by the switch although the stored setting is 0; the level is the one a silent monitor
    // gets.
    EXPECT_EQ(Count("put_Volume -10000"), 1);
    instance.StopPlayback();
}

TEST_F(Hosted, NothingToPlayLeavesItRunningAndAMissingWindowFailsTheStart) {
    media.script.renderFails = true;
    // A file that cannot be rendered does not fail the start: the saver stays up, and a tick must
    // cope with having no graph.
    ASSERT_TRUE(saver.Start(5));
    saver.OnTick();
    EXPECT_FALSE(saver.m_bPlaying);
    // The graph made for the failed attempt has been given back.
    EXPECT_EQ(media.liveReferences, 0);

    // Only a host window that is not there makes Start return false.
    platform.hostExists = false;
    CHostedSaver missing(platform, media, profile, random, folders);
    EXPECT_FALSE(missing.Start(9));
}

}  // namespace
}  // namespace zelm
