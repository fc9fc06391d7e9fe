// The media graph in the real player process (zelm-player) under Xvfb: what the saver sees of
// it when it plays, when it is released in the middle of a load, and when it dies.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>

#include <functional>

#include "Media.h"
#include "Screen.h"
#include "TestSupport.h"
#include "platform/player/RemoteMedia.h"

namespace zelm {
namespace {

using test::WaitUntil;

// Waits with poll alone; during the wait it runs what the test asks (the events a saver would
// handle meanwhile).
class TestWait : public IAnswerWait {
  public:
    End WaitReadable(int fd, int timeoutMs) override {
        m_cancelled = false;
        if (meanwhile)
            std::exchange(meanwhile, nullptr)();
        if (m_cancelled)
            return End::Cancelled;
        pollfd entry{fd, POLLIN, 0};
        return poll(&entry, 1, timeoutMs) > 0 ? End::Readable : End::TimeUp;
    }
    void Cancel() override { m_cancelled = true; }
    void Watch(int fd, std::function<void()> onReadable) override {
        watchedFd = fd;
        onWatchedReadable = std::move(onReadable);
    }
    std::function<void()> meanwhile;
    int watchedFd = -1;
    std::function<void()> onWatchedReadable;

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
    EXPECT_TRUE(WaitUntil([&] { return position->get_CurrentPosition() > 0.2; }, 10000));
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
    ASSERT_GE(wait.watchedFd, 0);
    pollfd entry{wait.watchedFd, POLLIN, 0};
    ASSERT_EQ(poll(&entry, 1, 10000), 1) << "no word from the player";
    wait.onWatchedReadable();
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
