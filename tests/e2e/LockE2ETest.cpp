// `zelm /s` as a screen lock, tried as an attacker would: a second client checks the grab,
// a window behind the saver records the keys that reach it.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <thread>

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
    // The player (the prompt) process zelm started, or -1.
    int PlayerPid() { return ChildPid("zelm-player"); }
    int PromptPid() { return ChildPid("zelm-prompt"); }
    int ChildPid(const std::string& name) {
        const auto out =
            test::RunProcess({"pgrep", "-P", std::to_string(zelm->Pid()), "-x", name}, {}).out;
        return out.empty() ? -1 : std::atoi(out.c_str());
    }
    // The prompt's height in pixels, or -1 when it is not shown.
    // The lock's black cover over the screen.
    std::optional<test::TestScreen::FoundWindow> SaverWindow() {
        return screen->FindWindow(
            [](const std::string& name) { return name == "zelm: locked screen"; });
    }
    int PromptHeight() {
        const auto prompt = PromptWindow("^Zelm");
        return prompt ? prompt->height : -1;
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

// A grab held elsewhere past the password delay (a menu left open) is waited for with the
// screen covered, however long it lasts: the lock never gives up on it and ends unlocked.
TEST_F(LockE2E, AGrabHeldElsewhereWhenThePasswordIsDueIsWaitedFor) {
    StartServer();
    ConfigurePam("sesame");
    test::TestScreen menu;
    ASSERT_TRUE(menu.HoldGrab());
    Settings({test::ColourClip("red", 160, 120, 10)}, {{"PasswordDelay", 1}});
    StartKeepingErrors({"/s"}, WithPam());
    ASSERT_TRUE(WaitUntil([&] { return Red(320, 240); }, test::kEventTimeoutMs));
    EXPECT_TRUE(GoesOn(0, 60));  // three seconds of ticks: the password has been due for two
    EXPECT_TRUE(Red(320, 240));
    menu.ReleaseGrab();
    EXPECT_TRUE(WaitUntil([&] { return Locked(); }, test::kEventTimeoutMs));
    TypePassword("sesame");
    EXPECT_EQ(zelm->Wait(60), 0);
    EXPECT_EQ(Errors(), "zelm: another program holds the keyboard or pointer; trying again\n");
}

// Escape held down: each prompt it opens it also closes, and the keys that follow reach a
// prompt that is ending. None of that may end the lock.
TEST_F(LockE2E, HoldingEscapeThroughPromptAfterPromptKeepsTheLock) {
    StartServer();
    ConfigurePam("sesame");
    test::KeyRecorder behind(0, 0, 640, 480);
    ASSERT_TRUE(behind.Ok());
    Settings({test::ColourClip("red", 160, 120, 10)}, {{"PasswordDelay", 0}});
    StartKeepingErrors({"/s"}, WithPam());
    WaitForSaver(320, 240);
    std::set<int> prompts;
    EXPECT_TRUE(WaitUntil(
        [&] {
            Xdotool({"key", "--repeat", "40", "--delay", "5", "Escape"});
            if (const int prompt = PromptPid(); prompt > 0)
                prompts.insert(prompt);
            return prompts.size() >= 15;
        },
        test::kEventTimeoutMs));
    EXPECT_TRUE(GoesOn(Ticks()));
    EXPECT_TRUE(Locked());
    EXPECT_EQ(behind.Keys(), 0);
    TypePassword("sesame");
    EXPECT_EQ(zelm->Wait(60), 0);
    EXPECT_EQ(Errors(), "");
}

// A Ctrl-C or a hang-up of the terminal the lock was started from reaches its whole process
// group: the lock, its player and its prompt go on.
TEST_F(LockE2E, ACtrlCOrAHangUpOfItsTerminalChangesNothing) {
    StartServer();
    ConfigurePam("sesame");
    Settings({test::ColourClip("red", 160, 120, 10)}, {{"PasswordDelay", 0}});
    Launch({"setsid", ZELM_BINARY, "/s"}, WithPam(), true);  // its own process group
    WaitForSaver(320, 240);
    OpenPrompt();
    const int player = PlayerPid();
    const int prompt = PromptPid();
    ASSERT_GT(player, 0);
    ASSERT_GT(prompt, 0);
    for (const int signal : {SIGINT, SIGHUP})
        ASSERT_EQ(kill(-zelm->Pid(), signal), 0);
    EXPECT_TRUE(GoesOn(Ticks()));
    EXPECT_TRUE(Locked());
    EXPECT_EQ(PlayerPid(), player);
    EXPECT_EQ(PromptPid(), prompt);
    Answer("sesame");
    EXPECT_EQ(zelm->Wait(60), 0);
    EXPECT_EQ(Errors(), "");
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
    // Once the refused prompt has gone, what shows there is the saver's picture.
    EXPECT_TRUE(WaitUntil([&] { return !PromptWindow("^Zelm").has_value() && Red(250, 250); },
                          test::kEventTimeoutMs));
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
    const auto saver = SaverWindow();
    ASSERT_TRUE(saver);
    ASSERT_EQ(Xdotool({"windowunmap", std::to_string(saver->id)}).exitCode, 0);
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
    const auto prompt = PromptWindow("^Zelm$");
    ASSERT_TRUE(prompt);
    Xdotool({"mousemove", std::to_string(prompt->x + prompt->width / 2),
             std::to_string(prompt->y + prompt->height - 20), "click", "3"});
    Xdotool({"key", "Escape"});
    ASSERT_TRUE(WaitUntil([&] { return !PromptShown(); }, test::kEventTimeoutMs));
    EXPECT_TRUE(WaitUntil([&] { return Locked(); }, test::kEventTimeoutMs));
    TypePassword("sesame");
    EXPECT_EQ(zelm->Wait(60), 0);
}

TEST_F(LockE2E, ThePrimaryMonitorPlaysWhereverItLiesAndTheOthersStayBlack) {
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
    // The other monitor is locked too: black, not the desktop.
    for (const auto& [x, y] : {std::pair{320, 240}, std::pair{2, 2}, std::pair{637, 477}})
        EXPECT_TRUE(screen->PixelAt(x, y).IsBlack())
            << x << "," << y << " " << screen->PixelAt(x, y).Text();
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
    ASSERT_TRUE(
        WaitUntil([&] { return PromptWindow("checking").has_value(); }, test::kEventTimeoutMs));
    const auto before = RedCorner(*screen);
    EXPECT_TRUE(WaitUntil([&] { return RedCorner(*screen) != before; }, test::kEventTimeoutMs));
    EXPECT_TRUE(Locked());
    test::WriteFile(home / "go", "");
    EXPECT_EQ(zelm->Wait(60), 0);
}

TEST_F(LockE2E, AServiceFileThatCannotBeReadRefusesEveryPassword) {
    StartServer();
    const std::string clip = test::ColourClip("red", 160, 120, 10);
    Settings({clip}, {{"PasswordDelay", 0}});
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
        const test::Nobody nobody = test::FindNobody();
        ASSERT_EQ(test::WhyNobodyCannotRead(nobody, {ZELM_BINARY, clip}), "");
        ASSERT_EQ(test::RunQuietly({"chown", "-R", nobody.uid + ":" + nobody.gid, home.Path()}), 0);
        const auto asNobodyArgs = nobody.Run();
        argv.insert(argv.begin(), asNobodyArgs.begin(), asNobodyArgs.end());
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

// A pipe nobody writes to stands for a file on a share that stopped answering: the player's
// load waits in it until its bound.
class HangingLoad {
  public:
    explicit HangingLoad(std::string path) : m_path(std::move(path)) {
        EXPECT_EQ(mkfifo(m_path.c_str(), 0600), 0);
    }
    ~HangingLoad() { Let(); }
    const std::string& Path() const { return m_path; }
    // True once a player has opened the pipe; it then waits for bytes that never come.
    bool Opened() {
        if (m_writer < 0)
            m_writer = open(m_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        return m_writer >= 0;
    }
    // Ready for the next player's open.
    void Let() {
        if (m_writer >= 0)
            close(m_writer);
        m_writer = -1;
    }

  private:
    std::string m_path;
    int m_writer = -1;
};

// The player's own bound on a load, after which it gives up and ends.
constexpr int kPlayerLoadBoundMs = 10000;

TEST_F(LockE2E, InputAndSignalsAreHandledWhileAFileHangsInItsLoad) {
    StartServer();
    ConfigurePam("sesame");
    HangingLoad hanging(home / "stalled.mp4");
    const std::string red = test::ColourClip("red", 160, 120, 1);
    auto stalled = [&] {
        hanging.Let();
        Settings({red, hanging.Path()}, {{"PasswordDelay", 0}});
        Start({"/s"}, WithPam());
        WaitForSaver(320, 240);
        // The red file ends; the next one hangs in its load.
        ASSERT_TRUE(WaitUntil([&] { return hanging.Opened(); }, test::kEventTimeoutMs));
    };

    stalled();
    TypePassword("sesame");
    EXPECT_EQ(zelm->Wait(60), 0);

    Xdotool({"mousemove", "100", "120"});
    stalled();
    zelm->Signal(SIGTERM);
    EXPECT_EQ(zelm->Wait(60), 0);
    EXPECT_EQ(Pointer(), (std::pair{100, 120}));
}

// A first file that hangs in its load: input is handled meanwhile, and once the load has passed
// its bound the list goes on with a new player.
TEST_F(LockE2E, AFirstFileThatHangsGivesWayToTheNextWithANewPlayer) {
    StartServer();
    ConfigurePam("sesame");
    HangingLoad hanging(home / "stalled.mp4");
    Settings({hanging.Path(), test::ColourClip("red", 160, 120, 30)}, {{"PasswordDelay", 0}});

    StartKeepingErrors({"/s"}, WithPam());
    ASSERT_TRUE(WaitUntil([&] { return hanging.Opened(); }, test::kEventTimeoutMs));
    const int stuck = PlayerPid();
    ASSERT_GT(stuck, 0);
    EXPECT_TRUE(
        WaitUntil([&] { return Red(320, 240); }, kPlayerLoadBoundMs + test::kEventTimeoutMs / 3))
        << screen->PixelAt(320, 240).Text();
    EXPECT_NE(PlayerPid(), stuck);
    zelm->Signal(SIGTERM);
    EXPECT_EQ(zelm->Wait(60), 0);

    // A key while the first file hangs opens the prompt before the player gives up on it.
    hanging.Let();
    StartKeepingErrors({"/s"}, WithPam());
    ASSERT_TRUE(WaitUntil([&] { return hanging.Opened(); }, test::kEventTimeoutMs));
    OpenPrompt();
    EXPECT_EQ(Errors().find("did not load"), std::string::npos) << Errors();
    Answer("sesame");
    EXPECT_EQ(zelm->Wait(60), 0);
}

// The password delay runs on while the first file hangs in its load: a key once it has passed
// asks for the password.
TEST_F(LockE2E, ThePasswordDelayRunsOnWhileTheFirstFileHangs) {
    StartServer();
    ConfigurePam("sesame");
    HangingLoad first(home / "stalled.mp4");
    HangingLoad second(home / "stalled-too.mp4");
    Settings({first.Path(), second.Path()}, {{"PasswordDelay", 10}});
    Start({"/s"}, WithPam());
    // The pointer is parked once the saver has read its delay.
    ASSERT_TRUE(WaitUntil([&] { return Pointer() == std::pair{639, 479}; }, test::kEventTimeoutMs));
    const auto due = std::chrono::steady_clock::now() + std::chrono::seconds(12);
    ASSERT_TRUE(
        WaitUntil([&] { return std::chrono::steady_clock::now() >= due || !zelm->Alive(0); },
                  test::kEventTimeoutMs));
    ASSERT_TRUE(WaitUntil(
        [&] {
            Xdotool({"key", "space"});
            return PromptShown() || !zelm->Alive(50);
        },
        test::kEventTimeoutMs));
    ASSERT_TRUE(zelm->Alive(0)) << "the lock ended without a password";
    EXPECT_TRUE(PromptShown());
    Answer("sesame");
    EXPECT_EQ(zelm->Wait(60), 0);
}

// The password service runs in a process of its own: a module that crashes, aborts or ends that
// process with status 0 (what a right password gives) leaves the screen locked, and the next
// key opens a new prompt.
TEST_F(LockE2E, AServiceThatCrashesAbortsOrExitsKeepsTheLock) {
    StartServer();
    test::KeyRecorder behind(0, 0, 640, 480);
    ASSERT_TRUE(behind.Ok());
    for (const std::string how : {"segv", "abort", "exit"}) {
        SCOPED_TRACE(how);
        behind.Focus();
        ConfigurePamLines(std::string("auth required ") + PAM_CONVERSATION_MODULE +
                          " password=sesame die=" + how + "\naccount required " +
                          PAM_CONVERSATION_MODULE + "\n");
        Settings({test::ColourClip("red", 160, 120, 10)}, {{"PasswordDelay", 0}});
        Start({"/s"}, WithPam());
        WaitForSaver(320, 240);
        TypePassword("sesame");
        ExpectRefusedAndStillLocked();
        Xdotool({"type", "--delay", "20", "after"});
        EXPECT_TRUE(Red(20, 20));  // the prompt opens in the middle
        EXPECT_EQ(behind.Keys(), 0);
        OpenPrompt();  // another try
        zelm->Signal(SIGTERM);
        EXPECT_EQ(zelm->Wait(60), 0);
    }
}

// A crash of the prompt itself while it is shown keeps the lock too; the user tries again.
TEST_F(LockE2E, APromptThatCrashesWhileShownKeepsTheLock) {
    StartServer();
    ConfigurePam("sesame");
    Settings({test::ColourClip("red", 160, 120, 10)}, {{"PasswordDelay", 0}});
    Start({"/s"}, WithPam());
    WaitForSaver(320, 240);
    for (int signal : {SIGSEGV, SIGABRT}) {
        SCOPED_TRACE(signal);
        OpenPrompt();
        const int prompt = PromptPid();
        ASSERT_GT(prompt, 0);
        kill(prompt, signal);
        ExpectRefusedAndStillLocked();
    }
    TypePassword("sesame");
    EXPECT_EQ(zelm->Wait(60), 0);
}

// Another client moves, shrinks, unmaps or raises a window over the lock's: each time the lock
// puts its windows back, and no key reaches the window behind meanwhile.
TEST_F(LockE2E, AnotherClientCannotUncoverTheScreen) {
    StartServer();
    screen->SetDesktopColour(0xffffff);
    ConfigurePam("sesame");
    test::KeyRecorder behind(0, 0, 640, 480);
    ASSERT_TRUE(behind.Ok());
    Settings({test::ColourClip("red", 160, 120, 10)}, {{"PasswordDelay", 0}});
    Start({"/s"}, WithPam());
    WaitForSaver(320, 240);
    const auto cover = SaverWindow();
    ASSERT_TRUE(cover);
    const std::string id = std::to_string(cover->id);
    const auto coveredAgain = [&] {
        return WaitUntil([&] { return Red(2, 2) && Red(637, 477); }, test::kEventTimeoutMs);
    };
    Xdotool({"windowsize", id, "1", "1"});
    EXPECT_TRUE(coveredAgain());
    Xdotool({"windowmove", id, "300", "300"});
    EXPECT_TRUE(coveredAgain());

    // Unmapped over and over while the user types: the grab is the root's, not the window's.
    std::atomic<bool> attacking{true};
    std::thread unmapper([&] {
        while (attacking)
            test::RunQuietly({"xdotool", "windowunmap", id}, Env());
    });
    Xdotool({"type", "--delay", "20", "typed while unmapped"});
    attacking = false;
    unmapper.join();
    EXPECT_TRUE(coveredAgain());
    EXPECT_EQ(behind.Keys(), 0);

    // An override-redirect window raised every 5 ms is never seen over the saver.
    const auto raised = screen->CreateWindow(0, 0, 640, 480, 0x0000ff);
    attacking = true;
    std::thread raiser([&] {
        test::TestScreen attacker;
        while (attacking) {
            attacker.RaiseWindow(raised);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));  // the attacker's pace
        }
    });
    int blue = 0;
    for (int look = 0; look < 100; ++look)
        blue += screen->PixelAt(10 + 6 * look, 2).IsBlue() ? 1 : 0;
    attacking = false;
    raiser.join();
    EXPECT_EQ(blue, 0);
    EXPECT_TRUE(Locked());
    TypePassword("sesame");
    EXPECT_EQ(zelm->Wait(60), 0);
    EXPECT_EQ(behind.Keys(), 0);
}

// Without the composite extension the lock's windows go back above a window raised over them,
// again and again: whenever the lock is on top again, the picture's place shows the picture or
// black, never the pixels the other window left there.
TEST_F(LockE2E, WithoutCompositeARaisedWindowLeavesNothingInThePicture) {
    StartServer({"-screen", "0", "640x480x24", "-extension", "Composite"});
    // 320 x 240 in the middle of the black cover.
    Settings({test::ColourClip("red", 160, 120, 10)}, {{"PasswordDelay", 60}, {"VideoSize", 320}});
    Start({"/s"});
    WaitForSaver(320, 240);
    const auto raised = screen->CreateWindow(0, 0, 640, 480, 0x0000ff);
    std::atomic<bool> attacking{true};
    std::thread raiser([&] {
        test::TestScreen attacker;
        while (attacking) {
            attacker.RaiseWindow(raised);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));  // the attacker's pace
        }
    });
    // A row across the cover and the picture, read at one moment: the cover is black whenever
    // the lock is on top.
    int lockOnTop = 0, leftOver = 0;
    for (int look = 0; look < 200; ++look) {
        const auto row = screen->Pixels(0, 240, 640, 1);
        if (row.size() != 640 || !row[10].IsBlack())
            continue;
        ++lockOnTop;
        leftOver += std::any_of(row.begin() + 170, row.begin() + 470,
                                [](const test::Rgb& seen) { return seen.IsBlue(); })
                        ? 1
                        : 0;
    }
    attacking = false;
    raiser.join();
    EXPECT_GT(lockOnTop, 0);
    EXPECT_EQ(leftOver, 0) << "of " << lockOnTop;
    EXPECT_TRUE(WaitUntil([&] { return Red(320, 240) && screen->PixelAt(10, 240).IsBlack(); },
                          test::kEventTimeoutMs));
    EXPECT_TRUE(Locked());
    zelm->Signal(SIGTERM);
    EXPECT_EQ(zelm->Wait(60), 0);
}

// Any client can fetch the composite overlay window the lock's windows live in: unmapped,
// moved, shrunk or given a window of that client's own inside it, it is put back with the lock
// on top, and the keyboard and pointer stay the lock's.
TEST_F(LockE2E, TheOverlayWindowIsPutBackWhateverAnotherClientDoesToIt) {
    StartServer();
    screen->SetDesktopColour(0xffffff);
    Settings({test::ColourClip("red", 160, 120, 10)}, {{"PasswordDelay", 60}});
    Start({"/s"});
    WaitForSaver(320, 240);
    test::TestScreen attacker;
    const auto overlay = attacker.OverlayWindow();
    ASSERT_NE(overlay, 0u);
    const auto coveredAgain = [&] {
        return WaitUntil([&] { return Red(2, 2) && Red(320, 240) && Red(637, 477); },
                         test::kEventTimeoutMs);
    };
    attacker.UnmapWindow(overlay);
    EXPECT_TRUE(coveredAgain()) << screen->PixelAt(2, 2).Text();
    attacker.MoveResizeWindow(overlay, 320, 0, 640, 480);
    EXPECT_TRUE(coveredAgain()) << screen->PixelAt(2, 2).Text();
    attacker.MoveResizeWindow(overlay, 0, 0, 10, 10);
    EXPECT_TRUE(coveredAgain()) << screen->PixelAt(320, 240).Text();
    const auto inside = attacker.CreateWindow(0, 0, 640, 480, 0x0000ff, overlay);
    EXPECT_TRUE(coveredAgain()) << screen->PixelAt(2, 2).Text();
    for (int raise = 0; raise < 5; ++raise) {
        attacker.RaiseWindow(inside);
        EXPECT_TRUE(coveredAgain()) << screen->PixelAt(2, 2).Text();
    }
    EXPECT_TRUE(Locked());
    zelm->Signal(SIGTERM);
    EXPECT_EQ(zelm->Wait(60), 0);
}

// The screen grows while locked (`xrandr --fb`, a monitor plugged in), shrinks and grows again,
// with and without the composite extension: every pixel of it is the lock's, black or the
// picture, never the desktop. The picture stays on the primary monitor, or with the saver over
// every monitor follows onto the new one.
TEST_F(LockE2E, AScreenThatGrowsWhileLockedIsCoveredToTheEdge) {
    const std::string red = test::ColourClip("red", 160, 120, 10);
    const std::pair<bool, int> cases[] = {{true, 0}, {true, 1}, {false, 0}, {false, 1}};
    for (const auto& [composite, everyMonitor] : cases) {
        SCOPED_TRACE(std::string(composite ? "composite, " : "no composite, ") +
                     (everyMonitor ? "every monitor" : "the primary"));
        resizable = std::make_unique<test::ResizableServer>(composite);
        ASSERT_FALSE(resizable->Display().empty()) << "Xorg with the dummy driver did not start";
        setenv("DISPLAY", resizable->Display().c_str(), 1);
        screen = std::make_unique<test::TestScreen>();
        ASSERT_TRUE(screen->Ok());
        screen->SetDesktopColour(0xffffff);
        // The picture fills the area it is given.
        Settings({red},
                 {{"PasswordDelay", 60}, {"MMonitors", everyMonitor}, {"MaintainAspect", 0}});
        Start({"/s"});
        WaitForSaver(320, 240);
        const auto xrandr = [&](std::vector<std::string> args) {
            args.insert(args.begin(), "xrandr");
            ASSERT_EQ(test::RunQuietly(args, Env()), 0);
        };
        // The desktop shows nowhere on a screen `width` wide: read at one moment.
        const auto covered = [&](int width) {
            return WaitUntil(
                [&] {
                    const auto all = screen->Pixels(0, 0, width, 480);
                    return all.size() == static_cast<std::size_t>(width) * 480 &&
                           std::all_of(all.begin(), all.end(), [](const test::Rgb& seen) {
                               return seen.IsBlack() || seen.IsRed();
                           });
                },
                test::kEventTimeoutMs);
        };
        xrandr({"--fb", "1280x480"});
        EXPECT_TRUE(covered(1280)) << screen->PixelAt(960, 240).Text();
        xrandr({"--fb", "640x480"});
        EXPECT_TRUE(covered(640));
        xrandr({"--fb", "1280x480"});
        xrandr({"--addmode", "DUMMY1", "640x480"});
        xrandr({"--output", "DUMMY1", "--mode", "640x480", "--right-of", "DUMMY0"});
        EXPECT_TRUE(covered(1280)) << screen->PixelAt(960, 240).Text();
        if (everyMonitor) {
            EXPECT_TRUE(
                WaitUntil([&] { return Red(700, 240) && Red(900, 240); }, test::kEventTimeoutMs))
                << screen->PixelAt(900, 240).Text();
        } else {
            EXPECT_TRUE(GoesOn(Ticks()));
            EXPECT_TRUE(Red(320, 240));
            EXPECT_TRUE(screen->PixelAt(960, 240).IsBlack()) << screen->PixelAt(960, 240).Text();
        }
        EXPECT_TRUE(Locked());
        zelm->Signal(SIGTERM);
        EXPECT_EQ(zelm->Wait(60), 0);
        screen.reset();
        resizable.reset();
    }
}

// A refused password leaves no copy in any process of the saver once its prompt has closed;
// while the prompt is open, the process that holds what is typed keeps it in locked memory.
TEST_F(LockE2E, ARefusedPasswordLeavesNoCopyBehind) {
    StartServer();
    ConfigurePam("sesame");
    Settings({test::ColourClip("red", 160, 120, 10)}, {{"PasswordDelay", 0}});
    Start({"/s"}, WithPam());
    WaitForSaver(320, 240);
    OpenPrompt();
    const int prompt = PromptPid();
    ASSERT_GT(prompt, 0);
    EXPECT_GT(test::LockedMemoryKb(prompt), 0);
    const std::string typed = "Wr0ng-Pa55phrase";
    Answer(typed);
    ExpectRefusedAndStillLocked();
    std::istringstream pids(std::to_string(zelm->Pid()) + "\n" +
                            test::RunProcess({"pgrep", "-P", std::to_string(zelm->Pid())}, {}).out);
    int checked = 0;
    for (int pid = 0; pids >> pid;) {
        SCOPED_TRACE(pid);
        EXPECT_FALSE(test::MemoryHolds(pid, typed));
        ++checked;
    }
    EXPECT_GE(checked, 2);  // the lock and its player
    TypePassword("sesame");
    EXPECT_EQ(zelm->Wait(60), 0);
}

// A player stopped by a signal holds nothing up: the prompt opens while it is still stopped
// (before its answer bound ends it).
TEST_F(LockE2E, AStoppedPlayerDoesNotHoldUpInput) {
    StartServer();
    ConfigurePam("sesame");
    Settings({test::ColourClip("red", 160, 120, 30)}, {{"PasswordDelay", 0}});
    Start({"/s"}, WithPam());
    WaitForSaver(320, 240);
    const int player = PlayerPid();
    ASSERT_GT(player, 0);
    kill(player, SIGSTOP);
    OpenPrompt();
    EXPECT_EQ(PlayerPid(), player);  // not yet given up
    Answer("sesame");
    EXPECT_EQ(zelm->Wait(60), 0);
}

// A player that floods the lock with answers and notices it never asked for: the prompt still
// opens and the password still ends the saver.
TEST_F(LockE2E, AFloodingPlayerCannotKeepThePromptAway) {
    StartServer();
    ConfigurePam("sesame");
    Settings({test::ColourClip("red", 160, 120, 10)}, {{"PasswordDelay", 0}});
    // The lock and its prompt beside a player that only floods.
    const std::string folder = home / "flood";
    mkdir(folder.c_str(), 0700);
    const std::string built = std::filesystem::path(ZELM_BINARY).parent_path();
    for (const char* program : {"zelm", "zelm-prompt"})
        std::filesystem::copy_file(built + "/" + program, folder + "/" + program);
    std::filesystem::copy_file(ZELM_FLOODING_PLAYER, folder + "/zelm-player");
    chmod((folder + "/zelm-player").c_str(), 0700);
    Launch({folder + "/zelm", "/s"}, WithPam(), false);
    ASSERT_TRUE(WaitUntil([&] { return Locked(); }, test::kEventTimeoutMs));
    TypePassword("sesame");
    EXPECT_EQ(zelm->Wait(60), 0);
}

// The lock's process maps no toolkit and no PAM; the dialog's maps no media library.
TEST_F(LockE2E, TheLockLoadsNoToolkitAndTheDialogNoMediaLibrary) {
    StartServer();
    Settings({test::ColourClip("red", 160, 120, 10)}, {{"PasswordDelay", 60}});
    const auto maps = [](int pid) {
        return test::ReadFile("/proc/" + std::to_string(pid) + "/maps");
    };
    Start({"/s"});
    WaitForSaver(320, 240);
    const std::string lock = maps(zelm->Pid());
    EXPECT_EQ(lock.find("libQt6"), std::string::npos);
    EXPECT_EQ(lock.find("libpam"), std::string::npos);
    EXPECT_NE(lock.find("libX11"), std::string::npos);
    EXPECT_TRUE(EndsOn({"key", "space"}));

    Start({"/c"});
    ASSERT_TRUE(WaitUntil(
        [&] {
            return Xdotool({"search", "--onlyvisible", "--name",
                            "^Lumatrope Screen Saver Configuration Dialog$"})
                       .exitCode == 0;
        },
        test::kEventTimeoutMs));
    const std::string dialog = maps(zelm->Pid());
    EXPECT_NE(dialog.find("libQt6Widgets"), std::string::npos);
    EXPECT_EQ(dialog.find("libmpv"), std::string::npos);
    zelm->Signal(SIGTERM);
    zelm->Wait(60);
}

// A service that refuses without asking anything: the prompt closes, and no other opens until
// the user gives input again (the lock's own windows and pointer moves are none).
TEST_F(LockE2E, ARefusalWithoutAQuestionOpensNoPromptByItself) {
    StartServer();
    const std::string checks = home / "checks";
    ConfigurePamLines(std::string("auth required ") + PAM_CONVERSATION_MODULE + " count=" + checks +
                      " refuse\naccount required " + PAM_CONVERSATION_MODULE + "\n");
    Settings({test::ColourClip("red", 160, 120, 10)}, {{"PasswordDelay", 0}});
    Start({"/s"}, WithPam());
    WaitForSaver(320, 240);
    ASSERT_TRUE(GoesOn(Ticks(), 2));  // input counts from the first tick on: one key is enough
    Xdotool({"key", "space"});
    ASSERT_TRUE(WaitUntil([&] { return !test::ReadFile(checks).empty(); }, test::kEventTimeoutMs));
    ASSERT_TRUE(
        WaitUntil([&] { return !PromptWindow("^Zelm").has_value(); }, test::kEventTimeoutMs));
    const std::string seen = test::ReadFile(checks);
    EXPECT_TRUE(GoesOn(Ticks(), 60));
    EXPECT_EQ(test::ReadFile(checks), seen);
    EXPECT_TRUE(Locked());
    zelm->Signal(SIGTERM);
    EXPECT_EQ(zelm->Wait(60), 0);
}

// Started as xautolock starts its locker, with standard output and error closed (and standard
// input too): the picture shows and the lock holds, and its line (zelm's own service file is
// missing) goes nowhere, not into the first file it opened on descriptor 2, its guard.
TEST_F(LockE2E, StartedWithItsStandardDescriptorsClosedTheLockPlaysAndHolds) {
    StartServer();
    ConfigurePam("sesame", "other");
    Settings({test::ColourClip("red", 160, 120, 10)}, {{"PasswordDelay", 0}});
    for (const std::string closed : {">&- 2>&-", "<&- >&- 2>&-"}) {
        SCOPED_TRACE(closed);
        Launch({"sh", "-c", std::string("exec '") + ZELM_BINARY + "' /s " + closed}, WithPam(),
               false);
        WaitForSaver(320, 240);
        EXPECT_TRUE(Locked());
        TypePassword("wrong");
        ExpectRefusedAndStillLocked();
        TypePassword("sesame");
        EXPECT_EQ(zelm->Wait(60), 0);
        for (const auto& entry : std::filesystem::directory_iterator(home / "run")) {
            if (entry.is_regular_file()) {
                EXPECT_EQ(entry.file_size(), 0u) << entry.path();
            }
        }
    }
}

// Without its own service file the lock asks all the same, through PAM's "other" service, and
// says once which file is missing.
TEST_F(LockE2E, WithoutItsServiceFileThePasswordIsCheckedByTheOtherService) {
    StartServer();
    ConfigurePam("sesame", "other");
    Settings({test::ColourClip("red", 160, 120, 10)}, {{"PasswordDelay", 0}});
    StartKeepingErrors({"/s"}, WithPam());
    WaitForSaver(320, 240);
    TypePassword("wrong");
    ExpectRefusedAndStillLocked();
    TypePassword("sesame");
    EXPECT_EQ(zelm->Wait(60), 0);
    const std::string said = Errors();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find(home / "pam/zelm"), std::string::npos) << said;
    EXPECT_NE(said.find("\"other\""), std::string::npos) << said;
}

// With no service file at all, PAM refuses every password: a key opens the prompt, not the
// screen.
TEST_F(LockE2E, WithNoServiceFileAtAllNoPasswordEndsTheLock) {
    StartServer();
    Settings({test::ColourClip("red", 160, 120, 10)}, {{"PasswordDelay", 0}});
    Start({"/s"}, WithPam());
    WaitForSaver(320, 240);
    TypePassword("anything");
    ExpectRefusedAndStillLocked();
    zelm->Signal(SIGTERM);
    EXPECT_EQ(zelm->Wait(60), 0);
}

// The password typed at once after the key that opens the prompt, before its window shows and
// the service asks, answers the service's first question.
TEST_F(LockE2E, APasswordTypedBeforeTheServiceAsksAnswersIt) {
    StartServer();
    ConfigurePam("sesame");
    Settings({test::ColourClip("red", 160, 120, 10)}, {{"PasswordDelay", 0}});
    Start({"/s"}, WithPam());
    WaitForSaver(320, 240);
    ASSERT_TRUE(GoesOn(Ticks(), 2));  // input counts from the first tick on: one key is enough
    Xdotool({"key", "space"});
    Xdotool({"type", "--delay", "20", "sesame"});
    Xdotool({"key", "Return"});
    EXPECT_EQ(zelm->Wait(60), 0);
}

}  // namespace
}  // namespace zelm
