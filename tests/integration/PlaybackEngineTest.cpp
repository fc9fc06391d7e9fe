// The saver's playback engine on real mpv: moving to the next file, and rewinding a list of one.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Media.h"
#include "Screen.h"
#include "TestSupport.h"
#include "platform/mpv/MpvMedia.h"
#include "platform/posix/FolderReader.h"
#include "platform/posix/RegFileStore.h"
#include "player/SaverPlayback.h"
#include "settings/Settings.h"

namespace zelm {
namespace {

// The timer calls are empty because the tests tick the engine themselves through TickUntil.
// Requests to close are only counted, so a test can tell that one came, or that none did.
class WindowHost : public IPlaybackHost {
  public:
    explicit WindowHost(WindowHandle window) : m_window(window) {}
    WindowHandle OwnWindow() override { return m_window; }
    bool SetScreenSaverRunning(bool) override { return false; }
    void StartTimer() override {}
    void StopTimer() override {}
    void RequestClose() override { ++closeRequests; }
    void PostQuitMessage(int) override {}
    int closeRequests = 0;

  private:
    WindowHandle m_window;
};

class PlaybackEngine : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(server.Display().empty());
        setenv("DISPLAY", server.Display().c_str(), 1);
        setenv("XDG_RUNTIME_DIR", dir.Path().c_str(), 1);
        screen = std::make_unique<test::TestScreen>();
        profile.SetRegistryKey(kRegistryCompany);
    }
    // For two paths, entries 0 and 1 hold them, entry 2 is written empty and the stored number is
    // 2.
    void SetList(const std::vector<std::string>& paths) {
        RegistryBatch batch(store);
        for (std::size_t i = 0; i < paths.size(); ++i) {
            profile.WriteProfileString(kConfigSection, FileNameKey(static_cast<int>(i)), paths[i]);
        }
        profile.WriteProfileString(kConfigSection, FileNameKey(static_cast<int>(paths.size())), "");
        profile.WriteProfileInt(kConfigSection, NameOf(Setting::kNumFiles),
                                static_cast<int>(paths.size()));
    }
    // A saver over a 640 x 480 window of its own, started as start-up starts it.
    std::unique_ptr<CSaverPlayback> StartSaver(WindowHost& host) {
        auto saver = std::make_unique<CSaverPlayback>(
            PlaybackServices{media, profile, random, host, folders});
        // The sizes are set before StartSaver, and area and desktop are equal, so the saver covers
        // the whole test window.
        saver->m_nAreaWidth = saver->m_nDesktopWidth = 640;
        saver->m_nAreaHeight = saver->m_nDesktopHeight = 480;
        saver->StartSaver();
        return saver;
    }
    WindowHandle NewWindow() {
        return static_cast<WindowHandle>(screen->CreateWindow(0, 0, 640, 480));
    }
    // Ticks every 50 ms, as the saver's timer does, until the condition holds.
    bool TickUntil(CSaverPlayback& saver, const std::function<bool()>& condition, int timeoutMs) {
        return test::WaitUntil(
            [&] {
                // The tick comes before the condition, so the condition sees what the engine has
                // just done.
                saver.OnTimer(kPlaybackTimerId);
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
                return condition();
            },
            timeoutMs);
    }

    test::XvfbServer server;
    test::TempDir dir;
    std::unique_ptr<test::TestScreen> screen;
    // The store's file lies in dir and the profile works through the store, so these members must
    // stay declared in this order.
    RegFileStore store{dir / "user.reg"};
    CProfile profile{store, kAppName};
    MpvMediaService media{MpvSettings{{{"ao", "null"}}, 10000}};
    CLibraryRandom random;
    PosixFolderReader folders;
};

TEST_F(PlaybackEngine, TheEndOfAFileOpensTheNextOne) {
    // The two colours let a single pixel tell which file is playing.
    SetList({test::ColourClip("red", 64, 48, 1), test::ColourClip("blue", 64, 48, 1)});
    // The host is declared before the saver that calls it, so it is destroyed after it.
    WindowHost host(NewWindow());
    auto started = StartSaver(host);
    CSaverPlayback& saver = *started;
    ASSERT_TRUE(saver.m_bPlaying);
    ASSERT_TRUE(TickUntil(
        saver, [&] { return screen->PixelAt(320, 240).IsRed(); }, 10000));
    ASSERT_TRUE(TickUntil(
        saver, [&] { return screen->PixelAt(320, 240).IsBlue(); }, 10000));
    // Each move to another file builds a new graph, so the count rises to 2 here and to 3 on the
    // return to the first.
    EXPECT_EQ(media.GraphsCreated(), 2);
    // And round again to the first.
    ASSERT_TRUE(TickUntil(
        saver, [&] { return screen->PixelAt(320, 240).IsRed(); }, 10000));
    EXPECT_EQ(media.GraphsCreated(), 3);
    saver.StopPlayback();
    // Stopping must leave no apartment open, and this is checked while the saver object still
    // exists.
    EXPECT_EQ(media.Apartments(), 0);
    EXPECT_EQ(host.closeRequests, 0);
}

TEST_F(PlaybackEngine, AListOfOneRewindsTheSameGraph) {
    SetList({test::ColourClip("green", 64, 48, 1)});
    WindowHost host(NewWindow());
    auto started = StartSaver(host);
    CSaverPlayback& saver = *started;
    ASSERT_TRUE(saver.m_bPlaying);
    // Watch the position fall back to the start twice: two rewinds, one graph.
    double last = 0;
    int rewinds = 0;
    TickUntil(
        saver,
        [&] {
            const double now = saver.m_pMediaPosition->get_CurrentPosition();
            // Only a fall of more than 0.3 seconds counts as a rewind: from 0.95 to 0.05 does,
            // since 0.35 < 0.95, while a small step back does not.
            if (now + 0.3 < last)
                ++rewinds;
            last = now;
            return rewinds >= 2;
        },
        15000);
    // The result of TickUntil is not used; if time runs out, the count falls short here.
    EXPECT_EQ(rewinds, 2);
    EXPECT_EQ(media.GraphsCreated(), 1);
    // The colour named green has only about half of full green (128 of 255), so the bound is 100.
    EXPECT_TRUE(screen->PixelAt(320, 240).r < 30 && screen->PixelAt(320, 240).g > 100);
    saver.StopPlayback();
}

TEST_F(PlaybackEngine, ALaterFileThatCannotOpenAsksToClose) {
    // The first file is playable, so the saver starts normally and the failure comes only at the
    // move to the second.
    SetList({test::ColourClip("red", 64, 48, 1), dir / "missing.mp4"});
    WindowHost host(NewWindow());
    auto started = StartSaver(host);
    CSaverPlayback& saver = *started;
    ASSERT_TRUE(TickUntil(
        saver, [&] { return host.closeRequests > 0; }, 10000));
    EXPECT_FALSE(saver.m_bPlaying);
    // The first file did open, and the later failure does not take that back: only m_bPlaying is
    // cleared.
    EXPECT_TRUE(saver.m_bOpened);
    saver.StopPlayback();
    EXPECT_EQ(media.Apartments(), 0);
}

}  // namespace
}  // namespace zelm
