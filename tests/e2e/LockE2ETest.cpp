// `zelm /s` as a screen lock: its start, its files and its player, the signals it takes and the
// descriptors it is started with.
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

#include "LockFixture.h"

namespace zelm {
namespace {

TEST_F(LockE2E, AFirstFileThatCannotPlayKeepsTheLock) {
    StartServer();
    ConfigurePam("sesame");
    test::KeyRecorder behind(0, 0, 640, 480);
    ASSERT_TRUE(behind.Ok());
    test::WriteFile(home / "empty.mp4", "");
    test::WriteFile(home / "corrupt.mp4", std::string(4096, '\x5a'));
    // A missing file is a list with nothing to play: see below.
    for (const std::string& file : {home / "empty.mp4", home / "corrupt.mp4"}) {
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

// A list with nothing to play keeps no player: the screen stays black and locked, one line on
// stderr says why and how to fill the list, and the prompt says it too.
TEST_F(LockE2E, NothingToPlayKeepsNoPlayerAndThePromptSaysHowToFillTheList) {
    StartServer();
    ConfigurePam("sesame");
    // The prompt's height without a note, over a list that plays.
    Settings({test::ColourClip("red", 160, 120, 10)}, {{"PasswordDelay", 0}});
    Start({"/s"}, WithPam());
    WaitForSaver(320, 240);
    OpenPrompt();
    const int plain = PromptHeight();
    Answer("sesame");
    ASSERT_EQ(zelm->Wait(60), 0);

    std::filesystem::create_directory(home / "no-videos");
    for (const std::vector<std::string>& list :
         {std::vector<std::string>{}, {home / "gone.mp4", home / "no-videos"}}) {
        SCOPED_TRACE(list.size());
        Settings(list, {{"PasswordDelay", 0}});
        StartKeepingErrors({"/s"}, WithPam());
        ASSERT_TRUE(WaitUntil([&] { return Errors().find("zelm /c") != std::string::npos; },
                              test::kEventTimeoutMs))
            << Errors();
        const std::string said = Errors();
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        ASSERT_TRUE(WaitUntil([&] { return Locked(); }, test::kEventTimeoutMs));
        EXPECT_TRUE(screen->PixelAt(320, 240).IsBlack());
        EXPECT_EQ(PlayerPid(), -1);

        OpenPrompt();
        EXPECT_GT(PromptHeight(), plain);
        const std::string args =
            test::ReadFile("/proc/" + std::to_string(PromptPid()) + "/cmdline");
        EXPECT_NE(args.find("zelm /c"), std::string::npos) << args;
        // A refusal keeps it locked, and the next prompt says it beside the note.
        Answer("wrong");
        ASSERT_TRUE(WaitUntil([&] { return !PromptShown(); }, test::kEventTimeoutMs));
        EXPECT_TRUE(Locked());
        OpenPrompt();
        EXPECT_GT(PromptHeight(), plain);
        EXPECT_EQ(PlayerPid(), -1);
        Answer("sesame");
        EXPECT_EQ(zelm->Wait(60), 0);
        EXPECT_EQ(Errors(), said);
    }
}

// A settings file that is a FIFO without a writer, or a link to an endless device, blocked the
// start in its read or filled the memory: the lock comes up all the same, and says why once
// (beside the line that the list, read as empty, has nothing to play).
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
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 2) << said;
        const auto first = said.find(settings);
        EXPECT_NE(first, std::string::npos) << said;
        EXPECT_EQ(said.find(settings, first + 1), std::string::npos) << said;
        EXPECT_NE(said.find("zelm /c"), std::string::npos) << said;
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

}  // namespace
}  // namespace zelm
