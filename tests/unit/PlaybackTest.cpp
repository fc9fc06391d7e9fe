/*
 * Tests graph building, sound levels and the playback of saver and preview by comparing the calls
 * they make on fakes with expected sequences. The fakes write to one log, so the order of calls
 * across different services can be checked. A test fills the profile, starts a player built from
 * Services(), scripts the media's position or a failure, and delivers timer ticks and end notices
 * itself, as no event loop runs. The position in the file list, s_nListPosition, lives outside the
 * players and is shared by them, so it has to be reset before a test relies on which file comes
 * first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "FakeFolders.h"
#include "FakePlayback.h"
#include "FakeRegistryStore.h"
#include "player/Playlist.h"
#include "player/PreviewPlayback.h"
#include "player/SaverPlayback.h"
#include "settings/Settings.h"

namespace zelm {
namespace {

using test::CallLog;

class Playback : public ::testing::Test {
  protected:
    Playback() {
        profile.SetRegistryKey(kRegistryCompany);
        // The position outlives any one player, so a value left by an earlier test would make the
        // next one begin with a different file.
        s_nListPosition = 0;
    }
    void SetInt(const char* name, int v) { profile.WriteProfileInt(kConfigSection, name, v); }
    // Numbers the entries from 0 and then writes the count, so two paths fill entries 0 and 1 and
    // store 2. A shorter list written over a longer one leaves the surplus entries behind, which
    // is why tests that loop over lists start with a fresh store.
    void SetList(const std::vector<std::string>& paths) {
        for (std::size_t i = 0; i < paths.size(); ++i) {
            profile.WriteProfileString(kConfigSection, FileNameKey(static_cast<int>(i)), paths[i]);
        }
        SetInt(NameOf(Setting::kNumFiles), static_cast<int>(paths.size()));
    }
    PlaybackServices Services() { return {media, profile, random, host, folders}; }
    // The log from the first entry equal to marker on.
    CallLog From(const std::string& marker) const {
        // A marker that is not in the log gives an empty result, which then fails the comparison
        // with a non-empty expectation.
        auto it = std::find(log.begin(), log.end(), marker);
        return CallLog(it, log.end());
    }

    CallLog log;
    test::FakeRegistryStore store;
    CProfile profile{store, kAppName};
    test::FakeMedia media{log};
    test::FakeHost host{log};
    // Given the log, unlike a plain ScriptedRandom, so that seeding appears as "SeedWithTime"
    // among the other calls.
    test::ScriptedRandom random{&log};
    test::FakeFolders folders;
};

// What a successful BuildGraph logs for /v/a.mp4. The render call is at index 2, where a test can
// put another file's name.
const CallLog kBuild = {"CoInitialize",        "CreateFilterGraph",   "RenderFile /v/a.mp4",
                        "Query IBasicVideo",   "Query IVideoWindow",  "Query IBasicAudio",
                        "Query IMediaControl", "Query IMediaPosition"};
// Not simply the build order reversed: the graph builder goes after the interfaces queried from
// it, and CoUninitialize comes last because COM has to stay up while interfaces are released.
const CallLog kRelease = {"Release IBasicVideo", "Release IMediaPosition", "Release IMediaControl",
                          "Release IBasicAudio", "Release IVideoWindow",   "Release IGraphBuilder",
                          "CoUninitialize"};

TEST_F(Playback, BuildAndReleaseInTheirOrders) {
    CSharedFunctions player(Services());
    ASSERT_TRUE(player.BuildGraph("/v/a.mp4"));
    EXPECT_EQ(log, kBuild);
    EXPECT_TRUE(player.m_bComInitialized);
    // The graph builder and the five interfaces queried from it.
    EXPECT_EQ(media.liveReferences, 6);

    log.clear();
    player.ReleaseGraph();
    EXPECT_EQ(log, kRelease);
    player.ReleaseGraph();  // a second call does nothing
    // The log was not cleared in between, so equality with a single kRelease shows that the second
    // call added nothing.
    EXPECT_EQ(log, kRelease);
    EXPECT_EQ(media.liveReferences, 0);
    EXPECT_EQ(player.m_pGraphBuilder, nullptr);
    EXPECT_FALSE(player.m_bComInitialized);
}

TEST_F(Playback, BuildStopsAtTheFirstFailureAndLeavesReleaseToTheCaller) {
    struct Case {
        const char* what;
        // The references gained before the failing step. If IBasicAudio fails, the builder,
        // IBasicVideo and IVideoWindow are held, which makes 3; a failed render leaves just the
        // builder.
        int referencesHeld;
    };
    const Case cases[] = {{"create", 0},        {"render", 1},      {"IBasicVideo", 1},
                          {"IVideoWindow", 2},  {"IBasicAudio", 3}, {"IMediaControl", 4},
                          {"IMediaPosition", 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the previous case's failure, which would otherwise stop this build too early.
        media.script = {};
        media.script.createFails = std::string(c.what) == "create";
        media.script.renderFails = std::string(c.what) == "render";
        // The interface names begin with a capital I, while "create" and "render" do not, so those
        // two never reach failingQuery.
        if (c.what[0] == 'I')
            media.script.failingQuery = c.what;
        CSharedFunctions player(Services());
        EXPECT_FALSE(player.BuildGraph("/v/a.mp4"));
        EXPECT_EQ(media.liveReferences, c.referencesHeld);
        log.clear();
        player.ReleaseGraph();
        EXPECT_EQ(media.liveReferences, 0);
        EXPECT_EQ(log.back(), "CoUninitialize");  // COM was started whatever failed
    }
}

TEST_F(Playback, SoundLevels) {
    struct Case {
        std::optional<int> volume;
        std::optional<int> mute;
        long expected;
        std::optional<int> stored;
    };
    // Stored volumes from 0 to 7000 are used negated: 7000 gives -7000. Outside that range, as
    // with -1 or 7001, 1000 is used and written back. With no volume stored the level is -5000 and
    // nothing is written. Mute 1 gives -10000 whatever the volume, yet 9999 is still corrected to
    // 1000 in the store.
    const Case cases[] = {
        {7000, {}, -7000, 7000}, {7001, {}, -1000, 1000}, {-1, {}, -1000, 1000},
        {{}, {}, -5000, {}},     {0, {}, 0, 0},           {3000, 1, -10000, 3000},
        {9999, 1, -10000, 1000}, {{}, 0, -5000, {}},
    };
    for (const auto& c : cases) {
        store = test::FakeRegistryStore();
        if (c.volume)
            SetInt(NameOf(Setting::kVolume), *c.volume);
        if (c.mute)
            SetInt(NameOf(Setting::kMute), *c.mute);
        CSharedFunctions player(Services());
        player.LoadVolume();
        EXPECT_EQ(player.m_lVolume, c.expected);
        // Looks in the store itself, to tell a corrected value that was written back from a
        // default that was merely used.
        const RegValue* stored = store.document.Find(test::kConfigPath, "Volume");
        if (c.stored) {
            ASSERT_NE(stored, nullptr);
            EXPECT_EQ(*stored, RegValue::Dword(*c.stored));
        } else {
            EXPECT_EQ(stored, nullptr);
        }
    }
}

TEST_F(Playback, StartSaverReadsSettingsChoosesAndPlays) {
    SetList({"/v/a.mp4", "/v/b.mp4"});
    SetInt(NameOf(Setting::kVideoSize), 640);
    SetInt(NameOf(Setting::kMaintainAspect), 2);  // only 1 keeps the aspect
    // Each draw becomes a speed one higher: 4 gives 5 and 7 gives 8.
    random.values = {4, 7};
    CSaverPlayback saver(Services());
    saver.m_nAreaWidth = 1280;
    saver.m_nAreaHeight = 1024;
    saver.StartSaver();

    EXPECT_EQ(saver.m_nSpeedX, 5);
    EXPECT_EQ(saver.m_nSpeedY, 8);
    EXPECT_EQ(saver.m_nNumFiles, 2);
    EXPECT_FALSE(saver.m_bMaintainAspect);
    EXPECT_FALSE(saver.m_bPingPong);
    EXPECT_EQ(saver.m_lVolume, -5000);
    EXPECT_EQ(saver.m_hOwner, 42);
    // The flag, the saved and parked pointer and the dismissal settings are the saver window's
    // share.
    CallLog expected = {"SeedWithTime"};
    expected.insert(expected.end(), kBuild.begin(), kBuild.end());
    // With the width set to 640 and no aspect kept, the 640 by 480 picture is centred in 1280 by
    // 1024: (1280 - 640) / 2 = 320 and (1024 - 480) / 2 = 272. Run comes last, once the picture
    // has its owner, place and sound level. No StartTimer appears, as StartSaver leaves the timer
    // to its caller.
    expected.insert(expected.end(), {"GetVideoSize", "SetWindowPosition 320 272 640 480",
                                     "put_Owner 42", "put_Volume -5000", "put_MessageDrain 42",
                                     "put_WindowStyle 0x44000000", "HideCursor 1", "Run"});
    EXPECT_EQ(log, expected);
    EXPECT_TRUE(saver.m_bPlaying);
    EXPECT_TRUE(saver.m_bOpened);
}

// A silent run needs no sound output: the service hears so before each graph, the next file's
// too, in the saver and the preview; a run with sound never asks it.
TEST_F(Playback, ASilentRunAsksForNoSoundBeforeEachGraph) {
    // Mute alone decides: volume 7000, the quietest level a stored volume can give, is not silent
    // without it, and volume 0 is silent with it.
    const struct {
        std::optional<int> volume;
        int mute;
        bool silent;
    } cases[] = {{{}, 0, false}, {{}, 1, true}, {7000, 0, false}, {0, 1, true}};
    // Collects the entry directly before each graph is created: CoInitialize in a run with sound,
    // PlayWithoutSound in a silent one. It starts at 1 because entry 0 has nothing before it.
    const auto asked = [&] {
        CallLog before;
        for (std::size_t i = 1; i < log.size(); ++i) {
            if (log[i] == "CreateFilterGraph")
                before.push_back(log[i - 1]);
        }
        return before;
    };
    for (const auto& c : cases) {
        store = test::FakeRegistryStore();
        SetList({"/v/a.mp4", "/v/b.mp4"});
        if (c.volume)
            SetInt(NameOf(Setting::kVolume), *c.volume);
        SetInt(NameOf(Setting::kMute), c.mute);
        const CallLog each = {c.silent ? "PlayWithoutSound" : "CoInitialize"};
        log.clear();
        {
            CSaverPlayback saver(Services());
            saver.StartSaver();
            media.script.position = 10.0;
            saver.OnTimer(kPlaybackTimerId);  // the end: the next file's graph
            // Two entries, as two graphs were made: one by StartSaver and one by the tick that
            // found the first file at its end.
            EXPECT_EQ(asked(), (CallLog{each[0], each[0]})) << c.mute;
            saver.StopPlayback();
        }
        log.clear();
        media.script.position = 0.0;
        CPreviewPlayback preview(Services());
        preview.OnTimer(kPlaybackTimerId);
        EXPECT_EQ(asked(), each) << c.mute;
        preview.EndPreviewPlayback();
    }
}

TEST_F(Playback, AFailedOpenAsksToCloseAndBlocksFurtherOpensUntilStopped) {
    SetList({"/v/broken.mp4"});
    media.script.renderFails = true;
    CSaverPlayback saver(Services());
    saver.StartSaver();
    EXPECT_EQ(From("CreateFilterGraph"),
              (CallLog{"CreateFilterGraph", "RenderFile /v/broken.mp4", "Release IGraphBuilder",
                       "CoUninitialize", "SetScreenSaverRunning 0", "RequestClose"}));
    EXPECT_FALSE(saver.NothingToPlay());  // a file that is there, which the graph refused
    // The flag stays set after a failed open and so blocks further opens; StopPlayback clears it.
    EXPECT_TRUE(saver.m_bOpened);
    EXPECT_FALSE(saver.m_bPlaying);
    EXPECT_FALSE(host.saverRunning);

    log.clear();
    // A refused open still returns true, so the empty log below is what shows that nothing was
    // opened.
    EXPECT_TRUE(saver.OpenAndPlay("/v/a.mp4"));  // refused quietly
    saver.OnTimer(kPlaybackTimerId);             // nothing to watch
    EXPECT_TRUE(log.empty());

    saver.StopPlayback();
    EXPECT_TRUE(log.empty());  // nothing held, nothing released
    EXPECT_FALSE(saver.m_bOpened);
}

// A list with nothing that may play makes no graph at all and lets the service's player go; the
// host hears what a first file that fails tells it.
TEST_F(Playback, NothingToPlayMakesNoGraph) {
    folders.AddFolder("/empty");
    folders.MarkMissing("/v/gone.mp4");
    for (const std::vector<std::string>& list :
         {std::vector<std::string>{}, std::vector<std::string>{"", "/v/gone.mp4"},
          std::vector<std::string>{"/empty"}}) {
        SCOPED_TRACE(list.size());
        store = test::FakeRegistryStore();
        SetList(list);
        log.clear();
        CSaverPlayback saver(Services());
        saver.StartSaver();
        EXPECT_TRUE(saver.NothingToPlay());
        // No release entries stand between these, since no graph was built that would need
        // releasing.
        EXPECT_EQ(From("NothingToPlay"),
                  (CallLog{"NothingToPlay", "SetScreenSaverRunning 0", "RequestClose"}));
        EXPECT_EQ(std::count(log.begin(), log.end(), "CreateFilterGraph"), 0);
        // Neither a later tick nor an end notice may try the list again once the saver has asked
        // to close.
        saver.OnTimer(kPlaybackTimerId);
        saver.OnFileEndNotice();
        EXPECT_EQ(std::count(log.begin(), log.end(), "CreateFilterGraph"), 0);
    }
}

TEST_F(Playback, StopPlaybackWhilePlaying) {
    SetList({"/v/a.mp4"});
    CSaverPlayback saver(Services());
    saver.StartSaver();
    log.clear();
    saver.StopPlayback();
    // The timer stops first, so no tick falls due during the teardown, and the video window gives
    // up its owner before its interfaces are released.
    CallLog expected = {"StopTimer", "put_Visible 0", "HideCursor 0", "Stop", "put_Owner 0"};
    expected.insert(expected.end(), kRelease.begin(), kRelease.end());
    EXPECT_EQ(log, expected);
    EXPECT_FALSE(saver.m_bPlaying || saver.m_bOpened);
    EXPECT_EQ(media.liveReferences, 0);
}

TEST_F(Playback, ASingleFileRewindsWithoutANewGraphAndWithoutAStep) {
    SetList({"/v/a.mp4"});
    // Size 2 selects ping-pong, which gives a mid-file tick a visible step to take.
    SetInt(NameOf(Setting::kVideoSize), 2);
    CSaverPlayback saver(Services());
    saver.StartSaver();
    log.clear();
    saver.OnTimer(kPlaybackTimerId);  // mid-file: ping-pong steps
    EXPECT_EQ(log.front(), "get_CurrentPosition");
    EXPECT_NE(std::find(log.begin(), log.end(), "GetVideoSize"), log.end());

    log.clear();
    media.script.position = 10.0;  // equal to the stop time: the end
    saver.OnTimer(kPlaybackTimerId);
    // The whole log of the tick: no GetVideoSize and no new position, so the rewinding tick takes
    // no ping-pong step.
    EXPECT_EQ(log,
              (CallLog{"get_CurrentPosition", "get_StopTime", "put_CurrentPosition 0.000000"}));

    log.clear();
    saver.OnTimer(2);  // another timer: not playback's
    EXPECT_TRUE(log.empty());
}

TEST_F(Playback, TheEndOfAFileMovesToTheNext) {
    SetList({"/v/a.mp4", "/v/b.mp4"});
    CSaverPlayback saver(Services());
    saver.m_nAreaWidth = saver.m_nDesktopWidth = 1280;
    saver.m_nAreaHeight = saver.m_nDesktopHeight = 1024;
    saver.StartSaver();
    log.clear();
    media.script.position = 12.5;
    saver.OnTimer(kPlaybackTimerId);
    // The first Stop and KeepPictureForNextFile come from reaching the end. From put_Visible 0 on,
    // these are StopPlayback's usual calls without a second StopTimer.
    CallLog expected = {
        "get_CurrentPosition", "get_StopTime", "StopTimer", "Stop",       "KeepPictureForNextFile",
        "put_Visible 0",       "HideCursor 0", "Stop",      "put_Owner 0"};
    expected.insert(expected.end(), kRelease.begin(), kRelease.end());
    CallLog build = kBuild;
    build[2] = "RenderFile /v/b.mp4";
    expected.insert(expected.end(), build.begin(), build.end());
    // The aspect is kept and the width filled: 1280 * 480 / 640 = 960, with (1024 - 960) / 2 = 32
    // above the picture. There is no SeedWithTime, as moving to the next file does not seed again.
    expected.insert(
        expected.end(),
        {"GetVideoSize", "SetWindowPosition 0 32 1280 960", "put_Owner 42", "put_Volume -5000",
         "put_MessageDrain 42", "put_WindowStyle 0x44000000", "HideCursor 1", "Run", "StartTimer"});
    EXPECT_EQ(log, expected);
    EXPECT_EQ(s_nListPosition, 1);
    EXPECT_EQ(media.liveReferences, 6);

    // The next file fails: no timer restart; the close request is pending.
    store.document.Set(test::kConfigPath, "FileName0", RegValue::String("/v/missing.mp4"));
    // The list has two entries and the second was playing, so the next file is entry 0 again, the
    // one just replaced.
    media.script.renderFails = true;
    log.clear();
    saver.OnTimer(kPlaybackTimerId);
    EXPECT_EQ(log.back(), "RequestClose");
    EXPECT_EQ(std::count(log.begin(), log.end(), "StartTimer"), 0);
}

TEST_F(Playback, ThePlayersWordOfAnEndMovesOnAtOnceWithoutAPingPongStep) {
    SetList({"/v/a.mp4", "/v/b.mp4"});
    SetInt(NameOf(Setting::kVideoSize), 2);
    // Plays the first file from a reset list position, reports its end through tell and returns
    // what that alone logged. The log is copied before StopPlayback so that the teardown stays out
    // of the comparison.
    auto endOfFirstFile = [&](const std::function<void(CSaverPlayback&)>& tell) {
        s_nListPosition = 0;
        CSaverPlayback saver(Services());
        saver.StartSaver();
        media.script.position = 12.5;
        log.clear();
        tell(saver);
        const CallLog seen = log;
        saver.StopPlayback();
        return seen;
    };
    const CallLog byTick = endOfFirstFile([](CSaverPlayback& s) { s.OnTimer(kPlaybackTimerId); });
    const CallLog byWord = endOfFirstFile([](CSaverPlayback& s) { s.OnFileEndNotice(); });
    ASSERT_FALSE(byWord.empty());
    EXPECT_EQ(byWord.back(), "StartTimer");
    EXPECT_NE(std::find(byWord.begin(), byWord.end(), "RenderFile /v/b.mp4"), byWord.end());
    // The tick does the same, then steps the picture.
    ASSERT_GT(byTick.size(), byWord.size());
    // Compares just the first part of the tick's log, as long as the notice's; the entries left
    // over are the tick's ping-pong step.
    EXPECT_EQ(CallLog(byTick.begin(), byTick.begin() + static_cast<long>(byWord.size())), byWord);

    // A word that comes once the next file plays, or after the saver stopped, changes nothing.
    CSaverPlayback saver(Services());
    saver.StartSaver();
    // Well short of the stop time, so this shows that the notice is checked against the position
    // and does not move on by itself.
    media.script.position = 0.5;
    log.clear();
    saver.OnFileEndNotice();
    EXPECT_EQ(log, (CallLog{"get_CurrentPosition", "get_StopTime"}));
    saver.StopPlayback();
    log.clear();
    saver.OnFileEndNotice();
    EXPECT_TRUE(log.empty());
}

TEST_F(Playback, APositionThatIsNotANumberNeverEndsTheFile) {
    SetList({"/v/a.mp4", "/v/b.mp4"});
    CSaverPlayback saver(Services());
    saver.StartSaver();
    // An ordered comparison with NaN is false, so a check that the position has reached the stop
    // time does not fire; 9.999 is a real number just short of the end at 10.
    for (double position : {std::numeric_limits<double>::quiet_NaN(), 9.999}) {
        media.script.position = position;
        log.clear();
        saver.OnTimer(kPlaybackTimerId);
        EXPECT_EQ(log, (CallLog{"get_CurrentPosition", "get_StopTime"}));
    }
}

TEST_F(Playback, PreviewStartTickAndTeardown) {
    SetList({"/v/a.mp4", "/v/b.mp4"});
    SetInt(NameOf(Setting::kVolume), 2500);
    CPreviewPlayback preview(Services());
    preview.m_rcPreview = {0, 0, 152, 112};
    preview.OnTimer(kPlaybackTimerId);  // the first tick starts the first file
    CallLog expected = {"SeedWithTime"};
    expected.insert(expected.end(), kBuild.begin(), kBuild.end());
    // The preview fills its rectangle without asking for the video's size, and unlike the saver it
    // neither hides the cursor nor sets a message drain.
    expected.insert(expected.end(), {"put_Owner 42", "SetWindowPosition 0 0 152 112",
                                     "put_WindowStyle 0x50000000", "put_Volume -2500", "Run"});
    EXPECT_EQ(log, expected);
    EXPECT_TRUE(preview.m_bPlaying && preview.m_bOpened);

    // With more than one file the end always rebuilds, here for entry 0 again.
    log.clear();
    media.script.position = 10.0;
    preview.OnTimer(kPlaybackTimerId);
    // Here the picture is kept before Stop, whereas the saver stops first. The random source is
    // seeded again too, because the preview goes through its whole start for each file.
    CallLog rebuild = {"get_CurrentPosition", "get_StopTime", "KeepPictureForNextFile", "Stop",
                       "put_Visible 0",       "put_Owner 0"};
    rebuild.insert(rebuild.end(), kRelease.begin(), kRelease.end());
    rebuild.push_back("SeedWithTime");
    rebuild.insert(rebuild.end(), kBuild.begin(), kBuild.end());
    EXPECT_EQ(CallLog(log.begin(), log.begin() + static_cast<long>(rebuild.size())), rebuild);

    // One file ("Numfiles" read under the preview's spelling): rewind.
    SetInt(ConfigEntry(Setting::kNumFiles).previewName, 1);
    // The position is still at the end, so this tick differs from the last one by the count alone,
    // which is read afresh from the profile.
    log.clear();
    preview.OnTimer(kPlaybackTimerId);
    EXPECT_EQ(log,
              (CallLog{"get_CurrentPosition", "get_StopTime", "put_CurrentPosition 0.000000"}));

    log.clear();
    preview.EndPreviewPlayback();
    CallLog teardown = {"Stop", "put_Visible 0", "put_Owner 0"};
    teardown.insert(teardown.end(), kRelease.begin(), kRelease.end());
    EXPECT_EQ(log, teardown);
    EXPECT_FALSE(preview.m_bPlaying || preview.m_bOpened);
}

TEST_F(Playback, APreviewTickWhileItsFileLoadsWaitsForTheLoad) {
    SetList({"/v/a.mp4"});
    CPreviewPlayback preview(Services());
    // The platform handles events, the preview's ticks among them, while a file loads.
    media.script.duringRender = [&] {
        // Runs inside the outer tick's RenderFile, when the graph exists but the open has not
        // finished. Without a guard, the inner tick could start a second graph or take the
        // unfinished open for a failure and quit.
        preview.OnTimer(kPlaybackTimerId);
        preview.OnFileEndNotice();
    };
    preview.OnTimer(kPlaybackTimerId);
    EXPECT_EQ(std::count(log.begin(), log.end(), "CreateFilterGraph"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "PostQuitMessage 0"), 0);
    EXPECT_TRUE(preview.m_bPlaying && preview.m_bOpened);
    EXPECT_EQ(media.liveReferences, 6);
}

TEST_F(Playback, PreviewThatCannotOpenEndsTheProcess) {
    SetList({"/v/a.mp4"});
    media.script.renderFails = true;
    CPreviewPlayback preview(Services());
    preview.OnTimer(kPlaybackTimerId);
    EXPECT_EQ(log.back(), "PostQuitMessage 0");
    // The partly built graph is already released, and since the quit message is the last entry,
    // that happened before it was posted.
    EXPECT_EQ(media.liveReferences, 0);
    // Unlike the saver, which keeps this flag set after a failed open, the preview clears it.
    EXPECT_FALSE(preview.m_bOpened);
}

}  // namespace
}  // namespace zelm
