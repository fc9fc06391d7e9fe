// `zelm /s` as a screen lock, tried as an attacker would: a second client checks the grab,
// a window behind the saver records the keys that reach it.
#include <fcntl.h>

#include "SaverFixture.h"

namespace zelm {
namespace {

class LockE2E : public SaverE2E {
  protected:
    bool Locked() {
        return screen->KeyboardGrabbedElsewhere() && screen->PointerGrabbedElsewhere();
    }
    // zelm /s with its standard error kept in a file.
    void StartKeepingErrors(std::map<std::string, std::string> extra = {}) {
        const int fd = open((home / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        auto env = Env();
        for (auto& [k, v] : extra)
            env[k] = v;
        zelm = std::make_unique<test::BackgroundProcess>(
            std::vector<std::string>{ZELM_BINARY, "/s"}, env, -1, fd);
        close(fd);
    }
    std::string Errors() { return test::ReadFile(home / "stderr"); }
};

TEST_F(LockE2E, AFirstFileThatCannotPlayKeepsTheLock) {
    StartServer();
    ConfigurePam("sesame");
    test::KeyRecorder behind(0, 0, 640, 480);
    ASSERT_TRUE(behind.Ok());
    test::WriteFile(home / "empty.mp4", "");
    test::WriteFile(home / "corrupt.mp4", std::string(4096, '\x5a'));
    for (const std::string& file :
         {home / "missing.mp4", home / "empty.mp4", home / "corrupt.mp4"}) {
        SCOPED_TRACE(file);
        behind.Focus();
        Settings({file}, {{"PasswordDelay", 0}});
        Start({"/s"}, WithPam());
        ASSERT_TRUE(WaitUntil([&] { return screen->PixelAt(320, 240).IsBlack(); }, 15000));
        ASSERT_TRUE(WaitUntil([&] { return Locked(); }, 15000));
        TypePassword("wrong");
        EXPECT_TRUE(zelm->Alive(500));
        EXPECT_TRUE(Locked());
        EXPECT_EQ(behind.Keys(), 0);
        TypePassword("sesame");
        EXPECT_EQ(zelm->Wait(10), 0);
    }
}

TEST_F(LockE2E, AGrabHeldByAnotherClientAtTheStartIsTakenOnceFree) {
    StartServer();
    test::TestScreen menu;  // an open menu holds the keyboard and pointer
    ASSERT_TRUE(menu.HoldGrab());
    Settings({test::ColourClip("red", 160, 120, 10)}, {{"PasswordDelay", 60}});
    StartKeepingErrors();
    ASSERT_TRUE(WaitUntil([&] { return Red(320, 240); }, 15000));
    ASSERT_TRUE(
        WaitUntil([&] { return Errors().find("trying again") != std::string::npos; }, 5000));
    // Longer than a menu usually stays open, and longer than the saver once waited.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    menu.ReleaseGrab();
    EXPECT_TRUE(WaitUntil([&] { return Locked(); }, 5000));
    kill(zelm->Pid(), SIGTERM);
    EXPECT_EQ(zelm->Wait(10), 0);
}

TEST_F(LockE2E, WithoutTheGrabItEndsOnceAPasswordWouldBeAsked) {
    StartServer();
    ConfigurePam("sesame");
    test::TestScreen menu;
    ASSERT_TRUE(menu.HoldGrab());
    Settings({test::ColourClip("red", 160, 120, 10)}, {{"PasswordDelay", 1}});
    StartKeepingErrors(WithPam());
    EXPECT_EQ(zelm->Wait(30), 1);
    EXPECT_NE(Errors().find("could not be locked"), std::string::npos) << Errors();
}

TEST_F(LockE2E, AWindowMappedLaterGoesUnderTheSaverAndGetsNoKeys) {
    StartServer();
    ConfigurePam("sesame");
    Settings({test::ColourClip("red", 160, 120, 10)}, {{"PasswordDelay", 0}});
    Start({"/s"}, WithPam());
    WaitForSaver(320, 240);
    test::KeyRecorder notification(200, 200, 100, 100);  // green, focused, mapped on top
    ASSERT_TRUE(notification.Ok());
    EXPECT_TRUE(WaitUntil([&] { return Red(250, 250); }, 5000)) << screen->PixelAt(250, 250).Text();
    TypePassword("wrong");
    const auto dialog = screen->CreateWindow(0, 0, 80, 80, 0x0000ff);  // over the prompt too
    EXPECT_TRUE(WaitUntil([&] { return !screen->PixelAt(40, 40).IsBlue(); }, 5000));
    EXPECT_TRUE(Red(250, 250));
    EXPECT_EQ(notification.Keys(), 0);
    screen->DestroyWindow(dialog);
    TypePassword("sesame");
    EXPECT_EQ(zelm->Wait(10), 0);
}

TEST_F(LockE2E, ThePrimaryMonitorIsCoveredWhereverItLies) {
    twoMonitors = std::make_unique<test::TwoMonitorServer>(true);
    ASSERT_FALSE(twoMonitors->Display().empty()) << "Xorg with the dummy driver did not start";
    setenv("DISPLAY", twoMonitors->Display().c_str(), 1);
    screen = std::make_unique<test::TestScreen>();
    ASSERT_TRUE(screen->Ok());
    screen->SetDesktopColour(0xffffff);
    Settings({test::ColourClip("red", 160, 120, 10)}, {{"MMonitors", 0}});
    Start({"/s"});
    // Full screen with the aspect kept: 640 x 480 on the primary, the right monitor.
    ASSERT_TRUE(WaitUntil([&] { return Red(960, 240); }, 15000))
        << screen->PixelAt(960, 240).Text();
    EXPECT_TRUE(Red(642, 2));
    const test::Rgb left = screen->PixelAt(320, 240);
    EXPECT_TRUE(left.r > 200 && left.g > 200 && left.b > 200) << left.Text();
    kill(zelm->Pid(), SIGTERM);
    EXPECT_EQ(zelm->Wait(10), 0);
}

}  // namespace
}  // namespace zelm
