// The media graph in the real player process (zelm-player) under Xvfb: what the saver sees of
// it when it plays, when it is released in the middle of a load, and when it dies.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <map>
#include <vector>

#include "Media.h"
#include "Screen.h"
#include "TestSupport.h"
#include "platform/player/RemoteMedia.h"

namespace zelm {
namespace {

using test::WaitUntil;

// Waits with poll alone, running the watched calls as an event loop would; during the wait it
// runs what the test asks (the events a saver would handle meanwhile).
class TestWait : public IAnswerWait {
  public:
    End WaitFor(const std::function<bool()>& done, int timeoutMs) override {
        m_cancelled = false;
        if (meanwhile)
            std::exchange(meanwhile, nullptr)();
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!m_cancelled && !done() && std::chrono::steady_clock::now() < deadline)
            RunWatched(50);
        if (done())
            return End::Done;
        return m_cancelled ? End::Cancelled : End::TimeUp;
    }
    void Cancel() override { m_cancelled = true; }
    void Watch(int fd, std::function<void()> onReadable) override {
        watched[fd] = std::move(onReadable);
    }
    void Unwatch(int fd) override { watched.erase(fd); }
    // Waits at most timeoutMs for a watched descriptor and runs the calls of those readable.
    void RunWatched(int timeoutMs) {
        std::vector<pollfd> entries;
        for (const auto& [fd, call] : watched)
            entries.push_back({fd, POLLIN, 0});
        if (poll(entries.data(), entries.size(), timeoutMs) <= 0)
            return;
        for (const pollfd& entry : entries) {
            const auto found = watched.find(entry.fd);
            if (entry.revents != 0 && found != watched.end()) {
                const auto call = found->second;
                call();
            }
        }
    }
    // Runs the watched calls until check() holds; false when it does not within the bound.
    bool Until(const std::function<bool()>& check) {
        return WaitUntil(
            [&] {
                RunWatched(10);
                return check();
            },
            10000);
    }
    std::function<void()> meanwhile;
    std::map<int, std::function<void()>> watched;

  private:
    bool m_cancelled = false;
};

class RemotePlayer : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
        setenv("DISPLAY", server.Display().c_str(), 1);
        setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
    }
    test::XvfbServer server{{"-screen", "0", "640x480x24"}};
    test::TempDir runtime;
    TestWait wait;
    RemoteMediaService media{RemotePlayerSettings{ZELM_PLAYER_BINARY}, wait};
};

TEST_F(RemotePlayer, PlaysAFileAndAnswersForIt) {
    IGraphBuilder* graph = media.CreateFilterGraph();
    ASSERT_NE(graph, nullptr);
    EXPECT_FALSE(graph->RenderFile(runtime / "missing.mp4"));
    graph->Release();

    graph = media.CreateFilterGraph();
    ASSERT_NE(graph, nullptr);
    ASSERT_TRUE(graph->RenderFile(test::ColourClip("red", 160, 120, 2)));
    long width = 0, height = 0;
    graph->QueryBasicVideo()->GetVideoSize(width, height);
    EXPECT_EQ(width, 160);
    EXPECT_EQ(height, 120);
    IMediaPosition* position = graph->QueryMediaPosition();
    EXPECT_NEAR(position->get_StopTime(), 2.0, 0.1);
    graph->QueryMediaControl()->Run();
    EXPECT_TRUE(wait.Until([&] { return position->get_CurrentPosition() > 0.2; }));
    for (int i = 0; i < 3; ++i)  // the three queried interfaces
        graph->Release();
    graph->Release();
}

TEST_F(RemotePlayer, ThePlayerSaysUnaskedWhenAFileHasEnded) {
    int ends = 0;
    media.OnFileEnded([&] { ++ends; });
    IGraphBuilder* graph = media.CreateFilterGraph();
    ASSERT_NE(graph, nullptr);
    ASSERT_TRUE(graph->RenderFile(test::ColourClip("green", 64, 48, 1)));
    IMediaPosition* position = graph->QueryMediaPosition();
    graph->QueryMediaControl()->Run();
    // Told once the positions of then have come: the file is over by them.
    ASSERT_TRUE(wait.Until([&] { return ends > 0; })) << "no word from the player";
    EXPECT_EQ(ends, 1);
    EXPECT_GE(position->get_CurrentPosition(), position->get_StopTime());
    for (int i = 0; i < 2; ++i)  // the two queried interfaces
        graph->Release();
    graph->Release();
}

TEST_F(RemotePlayer, AGraphReleasedDuringItsLoadGoesWhenTheLoadReturns) {
    const std::string fifo = runtime / "stalled.mp4";  // a load that never ends
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    IGraphBuilder* graph = media.CreateFilterGraph();
    ASSERT_NE(graph, nullptr);
    const pid_t player = media.PlayerPid();
    wait.meanwhile = [&] { graph->Release(); };  // the saver ended while the file loads
    EXPECT_FALSE(graph->RenderFile(fifo));
    EXPECT_EQ(media.PlayerPid(), -1);  // the stuck player is gone
    EXPECT_NE(kill(player, 0), 0);

    graph = media.CreateFilterGraph();  // and the next graph has a new one
    ASSERT_NE(graph, nullptr);
    EXPECT_GT(media.PlayerPid(), 0);
    graph->Release();
}

// A load that hangs past its bound, ours or the player's own (it then ends itself): the player
// is gone, the file stands as ended, and the next graph starts a new player.
TEST_F(RemotePlayer, ALoadPastItsBoundEndsThePlayerAndTheFileHasEnded) {
    const std::string fifo = runtime / "stalled.mp4";  // a load that never ends
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const int ourBoundMs : {2000, RemotePlayerSettings{}.loadTimeoutMs}) {
        SCOPED_TRACE(ourBoundMs);
        RemoteMediaService bounded{RemotePlayerSettings{ZELM_PLAYER_BINARY, ourBoundMs}, wait};
        IGraphBuilder* graph = bounded.CreateFilterGraph();
        ASSERT_NE(graph, nullptr);
        const pid_t player = bounded.PlayerPid();
        EXPECT_TRUE(graph->RenderFile(fifo));
        EXPECT_EQ(bounded.PlayerPid(), -1);
        EXPECT_NE(kill(player, 0), 0);
        IMediaPosition* position = graph->QueryMediaPosition();
        EXPECT_GE(position->get_CurrentPosition(), position->get_StopTime());
        position->Release();
        graph->Release();

        graph = bounded.CreateFilterGraph();
        ASSERT_NE(graph, nullptr);
        EXPECT_GT(bounded.PlayerPid(), 0);
        EXPECT_TRUE(graph->RenderFile(test::ColourClip("red", 160, 120, 10)));
        graph->Release();
    }
}

TEST_F(RemotePlayer, AGraphWhosePlayerDiedHasEndedAndTheNextStartsAnother) {
    IGraphBuilder* graph = media.CreateFilterGraph();
    ASSERT_NE(graph, nullptr);
    ASSERT_TRUE(graph->RenderFile(test::ColourClip("red", 160, 120, 10)));
    IMediaPosition* position = graph->QueryMediaPosition();
    IMediaControl* control = graph->QueryMediaControl();
    control->Run();
    EXPECT_GT(position->get_StopTime(), 9.0);
    const pid_t player = media.PlayerPid();
    kill(player, SIGSEGV);
    // Seen as the socket ends.
    ASSERT_TRUE(wait.Until([&] { return media.PlayerPid() == -1; }));
    EXPECT_EQ(position->get_CurrentPosition(), 0.0);
    EXPECT_EQ(position->get_StopTime(), 0.0);
    position->put_CurrentPosition(0.0);  // a rewind does nothing
    EXPECT_EQ(position->get_StopTime(), 0.0);
    control->Release();
    position->Release();
    graph->Release();

    graph = media.CreateFilterGraph();
    ASSERT_NE(graph, nullptr);
    EXPECT_NE(media.PlayerPid(), player);
    EXPECT_TRUE(graph->RenderFile(test::ColourClip("red", 160, 120, 10)));
    graph->Release();
}

}  // namespace
}  // namespace zelm
