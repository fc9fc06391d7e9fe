// `zelm /s` and the sound output: muted, its player opens none (no sound server hears from it)
// and shows a clip's first picture; with sound in a session without a message bus, it starts no
// bus of its own.
#include <sys/socket.h>
#include <sys/un.h>

#include <cstring>

#include "SaverFixture.h"

namespace zelm {
namespace {

// A socket listening where a sound server's clients look for it, which counts the clients that
// connect (each is closed at once, so that none waits on a server that never answers).
class FakeSoundServer {
  public:
    explicit FakeSoundServer(const std::string& path)
        : m_fd(socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        m_listening = m_fd >= 0 &&
                      bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                      listen(m_fd, 16) == 0;
    }
    ~FakeSoundServer() {
        if (m_fd >= 0)
            close(m_fd);
    }
    FakeSoundServer(const FakeSoundServer&) = delete;
    FakeSoundServer& operator=(const FakeSoundServer&) = delete;

    bool Listening() const { return m_listening; }
    // The clients that have connected so far.
    int Clients() {
        for (int client; (client = accept(m_fd, nullptr, nullptr)) >= 0;) {
            close(client);
            ++m_clients;
        }
        return m_clients;
    }

  private:
    int m_fd;
    bool m_listening = false;
    int m_clients = 0;
};

// Two clips with sound, red then blue: once blue shows, the first has played through its start
// and to its end, sound output and all.
std::vector<std::string> TwoClipsWithSound() {
    return {test::H264Clip("sound-red-1s.mp4", {"red"}, 160, 120, 1),
            test::H264Clip("sound-blue-1s.mp4", {"blue"}, 160, 120, 1)};
}

TEST_F(SaverE2E, MutedThePlayerOpensNoSoundOutput) {
    StartServer();
    Env();  // makes the runtime folder the sound servers' sockets live in
    mkdir((home / "run/pulse").c_str(), 0700);
    FakeSoundServer pulse(home / "run/pulse/native");
    FakeSoundServer pipewire(home / "run/pipewire-0");
    ASSERT_TRUE(pulse.Listening() && pipewire.Listening());
    const std::vector<std::string> clips = TwoClipsWithSound();
    ASSERT_FALSE(clips[0].empty() || clips[1].empty());
    Settings(clips, {{"PasswordDelay", 60}, {"Mute", 1}});
    Start({"/s"});
    ASSERT_TRUE(WaitUntil(
        [&] {
            pulse.Clients();
            pipewire.Clients();
            return screen->PixelAt(320, 240).Name() == "blue";
        },
        test::kEventTimeoutMs));
    EXPECT_EQ(pulse.Clients(), 0);
    EXPECT_EQ(pipewire.Clients(), 0);
    zelm->Signal(SIGTERM);
    EXPECT_EQ(zelm->Wait(60), 0);
}

TEST_F(SaverE2E, WithSoundInASessionWithoutABusThePlayerStartsNone) {
    StartServer();
    const std::vector<std::string> before = test::BusesOn(server->Display());
    const std::vector<std::string> clips = TwoClipsWithSound();
    ASSERT_FALSE(clips[0].empty() || clips[1].empty());
    Settings(clips, {{"PasswordDelay", 60}, {"Mute", 0}});
    Start({"/s"}, {{"DBUS_SESSION_BUS_ADDRESS", ""}});  // none, and no user bus in the run folder
    ASSERT_TRUE(WaitUntil([&] { return screen->PixelAt(320, 240).Name() == "blue"; },
                          test::kEventTimeoutMs));
    EXPECT_EQ(test::BusesOn(server->Display()), before);
    zelm->Signal(SIGTERM);
    EXPECT_EQ(zelm->Wait(60), 0);
}

// Muted, a clip with sound shows its very first picture: one red frame of half a second, then
// blue, at two frames a second. A first picture drawn before the sound starts and lost would
// leave black until the blue one.
TEST_F(SaverE2E, MutedTheFirstPictureOfAClipWithSoundShows) {
    const std::string clip = test::MediaClip("sound-one-red-frame-then-blue-2fps.mp4",
                                             {"-f",
                                              "lavfi",
                                              "-i",
                                              "color=c=red:s=160x120:d=0.5:r=2",
                                              "-f",
                                              "lavfi",
                                              "-i",
                                              "color=c=blue:s=160x120:d=3:r=2",
                                              "-f",
                                              "lavfi",
                                              "-i",
                                              "sine=frequency=440:duration=3.5",
                                              "-filter_complex",
                                              "[0:v][1:v]concat=n=2:v=1:a=0[v]",
                                              "-map",
                                              "[v]",
                                              "-map",
                                              "2:a",
                                              "-c:a",
                                              "aac",
                                              "-c:v",
                                              "libx264",
                                              "-preset",
                                              "veryfast",
                                              "-pix_fmt",
                                              "yuv420p",
                                              "-r",
                                              "2"});
    ASSERT_FALSE(clip.empty());
    StartServer();
    Settings({clip}, {{"PasswordDelay", 60}, {"Mute", 1}, {"VideoSize", 1}});
    Start({"/s"});
    std::string first;
    ASSERT_TRUE(WaitUntil(
        [&] {
            const std::string seen = screen->PixelAt(320, 240).Name();
            if (seen == "red" || seen == "blue")
                first = seen;
            return !first.empty();
        },
        test::kEventTimeoutMs, 2));
    EXPECT_EQ(first, "red");
    zelm->Signal(SIGTERM);
    EXPECT_EQ(zelm->Wait(60), 0);
}

}  // namespace
}  // namespace zelm
