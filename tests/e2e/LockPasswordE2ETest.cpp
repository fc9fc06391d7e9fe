// `zelm /s` and its password: the prompt's process, the PAM service and what it says, keys
// typed at any moment, and no copy of a password left behind.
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
    StartLockWithPassword();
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

// A refused password leaves no copy in any process of the saver once its prompt has closed;
// while the prompt is open, the process that holds what is typed keeps it in locked memory.
TEST_F(LockE2E, ARefusedPasswordLeavesNoCopyBehind) {
    StartLockWithPassword();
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
    StartLockWithPassword();
    ASSERT_TRUE(GoesOn(Ticks(), 2));  // input counts from the first tick on: one key is enough
    Xdotool({"key", "space"});
    Xdotool({"type", "--delay", "20", "sesame"});
    Xdotool({"key", "Return"});
    EXPECT_EQ(zelm->Wait(60), 0);
}

}  // namespace
}  // namespace zelm
