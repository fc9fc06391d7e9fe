// `zelm /s` as a screen lock, tried as an attacker would: a second client checks the grab,
// a window behind the saver records the keys that reach it.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>

#include "SaverFixture.h"

namespace zelm {
namespace {

class LockE2E : public SaverE2E {
  protected:
    bool Locked() {
        return screen->KeyboardGrabbedElsewhere() && screen->PointerGrabbedElsewhere();
    }
    // A refused password: the prompt closes and the saver goes on, locked.
    void ExpectRefusedAndStillLocked() {
        ASSERT_TRUE(WaitUntil([&] { return !PromptShown(); }, test::kEventTimeoutMs));
        EXPECT_TRUE(GoesOn(Ticks()));
        EXPECT_TRUE(Locked());
    }
    // The player process zelm started, or -1.
    int PlayerPid() {
        const auto out =
            test::RunProcess({"pgrep", "-P", std::to_string(zelm->Pid()), "-x", "zelm-player"}, {})
                .out;
        return out.empty() ? -1 : std::atoi(out.c_str());
    }
    // The prompt's height in pixels, or -1 when it is not shown.
    int PromptHeight() {
        const auto out =
            Xdotool({"search", "--onlyvisible", "--name", "^Zelm", "getwindowgeometry"}).out;
        const auto at = out.find("Geometry: ");
        int width = 0, height = -1;
        if (at != std::string::npos)
            std::sscanf(out.c_str() + at, "Geometry: %dx%d", &width, &height);
        return height;
    }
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
        ASSERT_TRUE(
            WaitUntil([&] { return screen->PixelAt(320, 240).IsBlack(); }, test::kEventTimeoutMs));
        ASSERT_TRUE(WaitUntil([&] { return Locked(); }, test::kEventTimeoutMs));
        TypePassword("wrong");
        ExpectRefusedAndStillLocked();
        EXPECT_EQ(behind.Keys(), 0);
        TypePassword("sesame");
        EXPECT_EQ(zelm->Wait(60), 0);
    }
}

// A settings file that is a FIFO without a writer, or a link to an endless device, blocked the
// start in its read or filled the memory: the lock comes up all the same, and says why once.
TEST_F(LockE2E, ASettingsFileThatIsNoFileStillLocks) {
    StartServer();
    const std::string settings = home / "config/RQZ/user.reg";
    for (const bool fifo : {true, false}) {
        SCOPED_TRACE(fifo ? "fifo" : "device");
        std::remove(settings.c_str());  // the last case's FIFO would hold a writer up
        Settings({}, {});
        std::remove(settings.c_str());
        ASSERT_EQ(fifo ? mkfifo(settings.c_str(), 0600) : symlink("/dev/zero", settings.c_str()),
                  0);
        StartKeepingErrors({"/s"});
        ASSERT_TRUE(WaitUntil([&] { return Locked(); }, test::kEventTimeoutMs));
        EXPECT_TRUE(EndsOn({"key", "space"}));
        EXPECT_EQ(zelm->Wait(60), 0);
        const std::string said = Errors();
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_NE(said.find(settings), std::string::npos) << said;
    }
}

// xss-lock asks for the lock while the settings dialog is open: the lock comes up, and only a
// second saver beside it, whose screen is locked already, ends at once.
TEST_F(LockE2E, TheLockIsGivenWhileTheDialogIsOpen) {
    StartServer();
    Settings({test::ColourClip("red", 160, 120, 10)}, {{"PasswordDelay", 60}});
    test::BackgroundProcess dialog(WithZelm({"/c"}), Env(), -1, -1);
    ASSERT_TRUE(WaitUntil(
        [&] {
            return Xdotool({"search", "--onlyvisible", "--name",
                            "^Lumatrope Screen Saver Configuration Dialog$"})
                       .exitCode == 0;
        },
        test::kEventTimeoutMs));
    Start({"/s"});
    ASSERT_TRUE(WaitUntil([&] { return Red(320, 240); }, test::kEventTimeoutMs));
    ASSERT_TRUE(WaitUntil([&] { return Locked(); }, test::kEventTimeoutMs));
    const auto second = test::RunProcess(WithZelm({"/s"}), Env(), 60);
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_TRUE(Locked());
    EXPECT_TRUE(EndsOn({"key", "space"}));
    EXPECT_EQ(zelm->Wait(60), 0);
    EXPECT_TRUE(dialog.Alive(0));
}

// A refused password must not end up in a core file: zelm writes none, even where every other
// process of the user would (shown first with a shell in the same folder).
TEST_F(LockE2E, ACrashAfterARefusedPasswordWritesNoCoreFile) {
    StartServer();
    const std::string folder = home / "cores";
    mkdir(folder.c_str(), 0700);
    const auto cores = [&] {
        int found = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            found += entry.path().filename().string().rfind("core", 0) == 0 ? 1 : 0;
        return found;
    };
    test::RunProcess({"sh", "-c", "cd '" + folder + "' && ulimit -c unlimited && kill -SEGV $$"},
                     Env(), 60);
    if (cores() == 0)
        GTEST_SKIP() << "this machine writes no core file into the crashed program's folder";
    std::filesystem::remove_all(folder);
    mkdir(folder.c_str(), 0700);
    ConfigurePam("sesame");
    Settings({test::ColourClip("red", 160, 120, 10)}, {{"PasswordDelay", 0}});
    auto env = WithPam();
    Launch(
        {"sh", "-c", "cd '" + folder + "' && ulimit -c unlimited && exec '" + ZELM_BINARY + "' /s"},
        env, false);
    ASSERT_TRUE(WaitUntil([&] { return Red(320, 240); }, test::kEventTimeoutMs));
    TypePassword("wrong-one");
    ExpectRefusedAndStillLocked();
    kill(zelm->Pid(), SIGSEGV);
    zelm->Wait(60);
    EXPECT_EQ(cores(), 0);
}

TEST_F(LockE2E, AGrabHeldByAnotherClientAtTheStartIsTakenOnceFree) {
    StartServer();
    test::TestScreen menu;  // an open menu holds the keyboard and pointer
    ASSERT_TRUE(menu.HoldGrab());
    Settings({test::ColourClip("red", 160, 120, 10)}, {{"PasswordDelay", 60}});
    StartKeepingErrors({"/s"});
    ASSERT_TRUE(WaitUntil([&] { return Red(320, 240); }, test::kEventTimeoutMs));
    // Said after a second of refused tries: the saver still tries, longer than it once waited.
    ASSERT_TRUE(WaitUntil([&] { return Errors().find("trying again") != std::string::npos; },
                          test::kEventTimeoutMs));
    menu.ReleaseGrab();
    EXPECT_TRUE(WaitUntil([&] { return Locked(); }, test::kEventTimeoutMs));
    zelm->Signal(SIGTERM);
    EXPECT_EQ(zelm->Wait(60), 0);
}

TEST_F(LockE2E, WithoutTheGrabItEndsOnceAPasswordWouldBeAsked) {
    StartServer();
    ConfigurePam("sesame");
    test::TestScreen menu;
    ASSERT_TRUE(menu.HoldGrab());
    Settings({test::ColourClip("red", 160, 120, 10)}, {{"PasswordDelay", 1}});
    StartKeepingErrors({"/s"}, WithPam());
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
    EXPECT_TRUE(WaitUntil([&] { return Red(250, 250); }, test::kEventTimeoutMs))
        << screen->PixelAt(250, 250).Text();
    TypePassword("wrong");
    const auto dialog = screen->CreateWindow(0, 0, 80, 80, 0x0000ff);  // over the prompt too
    EXPECT_TRUE(
        WaitUntil([&] { return !screen->PixelAt(40, 40).IsBlue(); }, test::kEventTimeoutMs));
    EXPECT_TRUE(Red(250, 250));
    EXPECT_EQ(notification.Keys(), 0);
    screen->DestroyWindow(dialog);
    TypePassword("sesame");
    EXPECT_EQ(zelm->Wait(60), 0);
}

TEST_F(LockE2E, ASaverUnmappedByAnotherClientComesBackLocked) {
    StartServer();
    Settings({test::ColourClip("red", 160, 120, 10)}, {{"PasswordDelay", 60}});
    Start({"/s"});
    WaitForSaver(320, 240);
    ASSERT_TRUE(Locked());
    // Unmapping a window ends its grab: the desktop and its keys would be free.
    ASSERT_EQ(
        Xdotool({"search", "--onlyvisible", "--classname", "zelm", "windowunmap", "%@"}).exitCode,
        0);
    EXPECT_TRUE(WaitUntil([&] { return Red(320, 240) && Locked(); }, test::kEventTimeoutMs));
    zelm->Signal(SIGTERM);
    EXPECT_EQ(zelm->Wait(60), 0);
}

TEST_F(LockE2E, AMenuOverThePromptCannotTakeTheLockAway) {
    StartServer();
    ConfigurePam("sesame");
    Settings({test::ColourClip("red", 160, 120, 10)}, {{"PasswordDelay", 0}});
    Start({"/s"}, WithPam());
    WaitForSaver(320, 240);
    OpenPrompt();
    // A context menu would grab the keyboard and pointer for itself and let go of them. The
    // password field is the prompt's last line.
    const auto geometry =
        Xdotool({"search", "--onlyvisible", "--name", "^Zelm$", "getwindowgeometry"}).out;
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_EQ(
        std::sscanf(geometry.c_str() + geometry.find("Position: "), "Position: %d,%d", &x, &y), 2);
    ASSERT_EQ(std::sscanf(geometry.c_str() + geometry.find("Geometry: "), "Geometry: %dx%d", &width,
                          &height),
              2);
    Xdotool({"mousemove", std::to_string(x + width / 2), std::to_string(y + height - 20), "click",
             "3"});
    Xdotool({"key", "Escape"});
    ASSERT_TRUE(WaitUntil([&] { return !PromptShown(); }, test::kEventTimeoutMs));
    EXPECT_TRUE(WaitUntil([&] { return Locked(); }, test::kEventTimeoutMs));
    TypePassword("sesame");
    EXPECT_EQ(zelm->Wait(60), 0);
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
    ASSERT_TRUE(WaitUntil([&] { return Red(960, 240); }, test::kEventTimeoutMs))
        << screen->PixelAt(960, 240).Text();
    EXPECT_TRUE(Red(642, 2));
    const test::Rgb left = screen->PixelAt(320, 240);
    EXPECT_TRUE(left.r > 200 && left.g > 200 && left.b > 200) << left.Text();
    zelm->Signal(SIGTERM);
    EXPECT_EQ(zelm->Wait(60), 0);
}

TEST_F(LockE2E, TheServiceAsksShownAndHiddenQuestionsAndItsMessagesAreShown) {
    StartServer();
    ConfigurePamLines(std::string("auth required ") + PAM_CONVERSATION_MODULE +
                      " items token=1234 password=sesame info=" + (home / "info") +
                      "\naccount required " + PAM_CONVERSATION_MODULE + "\n");
    Settings({test::ColourClip("red", 160, 120, 10)}, {{"PasswordDelay", 0}});
    Start({"/s"}, WithPam());
    WaitForSaver(320, 240);
    OpenPrompt();
    const int plain = PromptHeight();
    Answer("9999");  // the token, shown as typed: wrong
    ASSERT_TRUE(WaitUntil([&] { return !PromptShown(); }, test::kEventTimeoutMs));
    EXPECT_TRUE(Locked());

    // The next prompt says why the last one failed, and what the service says first.
    test::WriteFile(home / "info", "Your token is on its way.");
    OpenPrompt();
    EXPECT_GT(PromptHeight(), plain);
    Answer("1234");
    // The second question: the prompt waits for the user again.
    ASSERT_TRUE(WaitUntil([&] { return PromptShown(); }, test::kEventTimeoutMs));
    Answer("sesame");
    EXPECT_EQ(zelm->Wait(60), 0);
}

TEST_F(LockE2E, AnAccountTheServiceRefusesStaysLocked) {
    StartServer();
    ConfigurePamLines(std::string("auth required ") + PAM_CONVERSATION_MODULE +
                      " password=sesame\naccount required " + PAM_CONVERSATION_MODULE +
                      " expired\n");
    Settings({test::ColourClip("red", 160, 120, 10)}, {{"PasswordDelay", 0}});
    Start({"/s"}, WithPam());
    WaitForSaver(320, 240);
    TypePassword("sesame");
    ExpectRefusedAndStillLocked();
    zelm->Signal(SIGTERM);
    EXPECT_EQ(zelm->Wait(60), 0);
}

TEST_F(LockE2E, AHungServiceLeavesThePictureMoving) {
    StartServer();
    ConfigurePamLines(std::string("auth required ") + PAM_CONVERSATION_MODULE +
                      " password=sesame hold=" + (home / "go") + "\naccount required " +
                      PAM_CONVERSATION_MODULE + "\n");
    Settings({test::ColourClip("red", 64, 48, 10)}, {{"PasswordDelay", 0}, {"VideoSize", 2}});
    Start({"/s"}, WithPam());
    ASSERT_TRUE(WaitUntil([&] { return Pointer() == std::pair{639, 479}; }, test::kEventTimeoutMs));
    TypePassword("sesame");
    ASSERT_TRUE(WaitUntil(
        [&] {
            return Xdotool({"search", "--onlyvisible", "--name", "checking"}).exitCode == 0;
        },
        test::kEventTimeoutMs));
    const auto before = RedCorner(*screen);
    EXPECT_TRUE(WaitUntil([&] { return RedCorner(*screen) != before; }, test::kEventTimeoutMs));
    EXPECT_TRUE(Locked());
    test::WriteFile(home / "go", "");
    EXPECT_EQ(zelm->Wait(60), 0);
}

TEST_F(LockE2E, AServiceFileThatCannotBeReadRefusesEveryPassword) {
    StartServer();
    Settings({test::ColourClip("red", 160, 120, 10)}, {{"PasswordDelay", 0}});
    // The saver runs as a user who cannot read the file (root reads every file).
    const bool asNobody = getuid() == 0;
    const std::string user = asNobody ? "nobody" : getpwuid(getuid())->pw_name;
    test::WriteFile(home / "passdb", user + ":sesame:zelm\n");
    const std::string module = PAM_MATRIX_MODULE " passdb=" + (home / "passdb") + "\n";
    ConfigurePamLines("auth required " + module + "account required " + module);
    // Without pam_wrapper loaded: it gives up on a folder holding a file it cannot copy. The
    // saver still looks for its service in that folder; it must not call PAM at all.
    std::vector<std::string> argv = {ZELM_BINARY, "/s"};
    if (asNobody) {
        const passwd* nobody = getpwnam("nobody");
        ASSERT_NE(nobody, nullptr);
        ASSERT_EQ(
            test::RunQuietly({"chown", "-R",
                              std::to_string(nobody->pw_uid) + ":" + std::to_string(nobody->pw_gid),
                              home.Path()}),
            0);
        argv.insert(argv.begin(), {"setpriv", "--reuid=" + std::to_string(nobody->pw_uid),
                                   "--regid=" + std::to_string(nobody->pw_gid), "--clear-groups"});
    }
    ASSERT_EQ(chmod((home / "pam/zelm").c_str(), 0), 0);
    Launch(argv, {}, true);
    WaitForSaver(320, 240);
    TypePassword("sesame");
    ExpectRefusedAndStillLocked();
    zelm->Signal(SIGTERM);
    EXPECT_EQ(zelm->Wait(60), 0);
    EXPECT_NE(Errors().find("cannot be read"), std::string::npos) << Errors();
}

TEST_F(LockE2E, APlayerThatCrashesLeavesTheLockAndTheNextFileStartsAnother) {
    StartServer();
    ConfigurePam("sesame");
    test::KeyRecorder behind(0, 0, 640, 480);
    ASSERT_TRUE(behind.Ok());
    const std::string red = test::ColourClip("red", 160, 120, 10);
    const std::string blue = test::ColourClip("blue", 160, 120, 10);

    // One file: the saver stays black and locked.
    Settings({red}, {{"PasswordDelay", 0}});
    Start({"/s"}, WithPam());
    WaitForSaver(320, 240);
    ASSERT_GT(PlayerPid(), 0);
    kill(PlayerPid(), SIGSEGV);
    ASSERT_TRUE(
        WaitUntil([&] { return screen->PixelAt(320, 240).IsBlack(); }, test::kEventTimeoutMs));
    EXPECT_TRUE(Locked());
    TypePassword("wrong");
    ExpectRefusedAndStillLocked();
    zelm->Signal(SIGTERM);
    EXPECT_EQ(zelm->Wait(60), 0);

    // Two files: each crash moves on to the next file in a new player.
    behind.Focus();
    Settings({red, blue}, {{"PasswordDelay", 0}});
    Start({"/s"}, WithPam());
    WaitForSaver(320, 240);
    const std::pair<int, bool> crashes[] = {{SIGSEGV, false}, {SIGABRT, true}, {SIGBUS, false}};
    for (const auto& [signal, nextIsRed] : crashes) {
        SCOPED_TRACE(signal);
        const int player = PlayerPid();
        ASSERT_GT(player, 0);
        kill(player, signal);
        EXPECT_TRUE(WaitUntil(
            [&, nextIsRed = nextIsRed] {
                const test::Rgb seen = screen->PixelAt(320, 240);
                return nextIsRed ? seen.IsRed() : seen.IsBlue();
            },
            test::kEventTimeoutMs));
        EXPECT_TRUE(Locked());
        EXPECT_NE(PlayerPid(), player);
    }
    TypePassword("wrong");
    ExpectRefusedAndStillLocked();
    TypePassword("sesame");
    EXPECT_EQ(zelm->Wait(60), 0);
    EXPECT_EQ(behind.Keys(), 0);
}

TEST_F(LockE2E, InputAndSignalsAreHandledWhileAFileHangsInItsLoad) {
    StartServer();
    ConfigurePam("sesame");
    // A pipe nobody writes to: opening it blocks the player for as long as the test runs.
    const std::string fifo = home / "stalled.mp4";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string red = test::ColourClip("red", 160, 120, 1);
    auto stalled = [&] {
        Settings({red, fifo}, {{"PasswordDelay", 0}});
        Start({"/s"}, WithPam());
        WaitForSaver(320, 240);
        // The red file ends; the next one does not come.
        ASSERT_TRUE(
            WaitUntil([&] { return screen->PixelAt(320, 240).IsBlack(); }, test::kEventTimeoutMs));
    };

    stalled();
    TypePassword("sesame");
    EXPECT_EQ(zelm->Wait(60), 0);

    for (int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        Xdotool({"mousemove", "100", "120"});
        stalled();
        zelm->Signal(signal);
        EXPECT_EQ(zelm->Wait(60), 0);
        EXPECT_EQ(Pointer(), (std::pair{100, 120}));
    }
}

}  // namespace
}  // namespace zelm
