// The single-instance guard across real processes, and the real program's start-up.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TestSupport.h"
#include "platform/posix/Folders.h"
#include "platform/posix/InstanceGuard.h"

extern char** environ;

namespace zelm {
namespace {

using test::RunProcess;
using test::TempDir;

constexpr char kGuardName[] = "Zelm:400000:8:0:0";

// A child process that takes the guard, reports on a pipe, and waits to be killed.
class GuardHolder {
  public:
    explicit GuardHolder(bool spawnGrandchild = false, const std::string& name = kGuardName) {
        int ready[2];
        if (pipe2(ready, O_CLOEXEC) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            close(ready[0]);
            LinuxInstancePlatform platform;
            auto mutex = platform.CreateNamedMutex(name);
            char answer = mutex.handle && !mutex.alreadyExists ? 'y' : 'n';
            if (spawnGrandchild) {
                // Something the program starts, like a browser, outlives it.
                pid_t grandchild;
                char sleepName[] = "sleep";
                char seconds[] = "60";
                char* argv[] = {sleepName, seconds, nullptr};
                if (posix_spawnp(&grandchild, "sleep", nullptr, nullptr, argv, environ) != 0) {
                    answer = 'n';
                }
                std::string pid = std::to_string(grandchild);
                if (write(ready[1], &answer, 1) != 1 ||
                    write(ready[1], pid.data(), pid.size()) < 0) {
                    _exit(1);
                }
                _exit(0);
            }
            if (write(ready[1], &answer, 1) != 1)
                _exit(1);
            for (;;)
                pause();
        }
        close(ready[1]);
        std::string answer;
        char buf[64];
        // One byte says the guard is held; a launcher then sends its child's pid and exits.
        for (ssize_t n; (n = read(ready[0], buf, spawnGrandchild ? sizeof buf : 1)) > 0;) {
            answer.append(buf, static_cast<std::size_t>(n));
            if (!spawnGrandchild)
                break;
        }
        close(ready[0]);
        m_took = !answer.empty() && answer[0] == 'y';
        if (spawnGrandchild) {
            if (answer.size() > 1)
                m_grandchild = std::atoi(answer.c_str() + 1);
            waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }
    ~GuardHolder() {
        if (m_grandchild > 0)
            kill(m_grandchild, SIGKILL);
        Kill();
    }
    void Kill() {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }
    bool Took() const { return m_took; }

  private:
    pid_t m_pid = -1;
    pid_t m_grandchild = -1;
    bool m_took = false;
};

class Guard : public ::testing::Test {
  protected:
    Guard() {
        setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
        setenv("XDG_CONFIG_HOME", (config / "").c_str(), 1);
    }
    std::map<std::string, std::string> Env() const {
        return {{"XDG_RUNTIME_DIR", runtime.Path()},
                {"XDG_CONFIG_HOME", config.Path()},
                {"DISPLAY", ""},
                {"WAYLAND_DISPLAY", ""}};
    }
    test::ProcessResult Zelm(std::vector<std::string> args,
                             std::map<std::string, std::string> extraEnv = {}) {
        args.insert(args.begin(), ZELM_BINARY);
        auto env = Env();
        for (auto& [k, v] : extraEnv)
            env[k] = v;
        return RunProcess(args, env);
    }
    TempDir runtime;
    TempDir config;
};

TEST_F(Guard, OneHolderAtATimeAndTheLockDiesWithItsProcess) {
    GuardHolder first;
    ASSERT_TRUE(first.Took());
    LinuxInstancePlatform platform;
    {
        GuardHolder second;
        EXPECT_FALSE(second.Took());
    }
    first.Kill();  // SIGKILL: no clean-up runs
    auto mutex = platform.CreateNamedMutex(kGuardName);
    EXPECT_NE(mutex.handle, 0u);
    EXPECT_FALSE(mutex.alreadyExists);
}

TEST_F(Guard, ProgramsStartedByTheHolderDoNotInheritIt) {
    {
        GuardHolder launcher(/*spawnGrandchild=*/true);
        ASSERT_TRUE(launcher.Took());
        // The launcher has exited; its child still runs.
        LinuxInstancePlatform platform;
        auto mutex = platform.CreateNamedMutex(kGuardName);
        EXPECT_FALSE(mutex.alreadyExists);
    }
}

TEST_F(Guard, UntrustedFoldersAndPlantedNamesMoveTheGuardToTheNextFolder) {
    TempDir tmp, home;
    const std::string ownHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    struct Restore {
        std::string home;
        ~Restore() {
            unsetenv("TMPDIR");
            setenv("HOME", home.c_str(), 1);
        }
    } restore{ownHome};
    setenv("TMPDIR", tmp.Path().c_str(), 1);
    setenv("HOME", home.Path().c_str(), 1);
    unsetenv("XDG_CACHE_HOME");
    const std::string shared = tmp / ("zelm-" + std::to_string(getuid()));
    const std::string inHome = home / ".cache/zelm";

    // The runtime folder first; without one, a private folder in the temporary folder.
    EXPECT_EQ(GuardFolders(), (std::vector<std::string>{runtime.Path(), shared, inHome}));
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(GuardFolders(), (std::vector<std::string>{shared, inHome}));
    struct stat st {};
    ASSERT_EQ(stat(shared.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A folder that others can write, or a link, is not trusted: the one in the home is used.
    chmod(shared.c_str(), 0777);
    EXPECT_EQ(GuardFolders(), (std::vector<std::string>{inHome}));
    rmdir(shared.c_str());
    ASSERT_EQ(symlink(tmp.Path().c_str(), shared.c_str()), 0);
    EXPECT_EQ(GuardFolders(), (std::vector<std::string>{inHome}));
    {
        GuardHolder first;
        EXPECT_TRUE(first.Took());
        GuardHolder second;
        EXPECT_FALSE(second.Took());
    }
    struct stat lock {};
    EXPECT_EQ(stat((inHome + "/" + kGuardName).c_str(), &lock), 0);

    // A link planted at the lock file's name in the first folder: every instance goes on to
    // the next folder, and they still exclude each other.
    setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
    ASSERT_EQ(symlink("/nonexistent", (runtime / kGuardName).c_str()), 0);
    GuardHolder first;
    EXPECT_TRUE(first.Took());
    GuardHolder second;
    EXPECT_FALSE(second.Took());
}

TEST_F(Guard, TheProgramStopsSilentlyBehindAnotherInstance) {
    // Alone, the saver gets past the guard (and, without a display, says so).
    auto alone = Zelm({"/s"});
    EXPECT_EQ(alone.exitCode, 2);
    EXPECT_NE(alone.err.find("no X display"), std::string::npos) << alone.err;

    {
        GuardHolder holder;
        ASSERT_TRUE(holder.Took());
        for (const char* arg : {"/p", "/c", "", "whatever"}) {
            SCOPED_TRACE(arg);
            auto blocked = Zelm({arg, "123"});
            EXPECT_EQ(blocked.exitCode, 0);
            EXPECT_EQ(blocked.err, "");
            EXPECT_EQ(blocked.out, "");
        }
        // The lock is given while a dialog or a preview runs: the saver has a guard of its own.
        auto saver = Zelm({"/s"});
        EXPECT_EQ(saver.exitCode, 2);
        EXPECT_NE(saver.err.find("no X display"), std::string::npos) << saver.err;
    }
    // Only a second saver, whose screen is locked already, stops behind the first.
    GuardHolder saver(false, std::string(kGuardName) + kSaverGuardSuffix);
    ASSERT_TRUE(saver.Took());
    auto second = Zelm({"/s"});
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_EQ(second.err, "");
    // Password change skips the guard. Without a terminal program it says what it lacks.
    TempDir emptyPath;
    auto change = Zelm({"/a", "123"}, {{"PATH", emptyPath.Path()}});
    EXPECT_EQ(change.exitCode, 0);
    EXPECT_EQ(change.err, "Zelm: Could not load MPR.DLL\n");
}

TEST_F(Guard, PasswordChangeRunsTheTerminalWithPasswd) {
    // Stand-ins on PATH record how they were called.
    TempDir bin;
    const std::string log = bin / "calls";
    test::WriteFile(bin / "x-terminal-emulator",
                    "#!/bin/sh\necho \"terminal $*\" >> " + log + "\n");
    chmod((bin / "x-terminal-emulator").c_str(), 0755);
    auto missing = Zelm({"-A", "5"}, {{"PATH", bin.Path() + ":/usr/bin:/bin"}});
    if (access("/usr/bin/passwd", X_OK) == 0) {
        EXPECT_EQ(missing.err, "");
        EXPECT_EQ(test::ReadFile(log), "terminal -e /usr/bin/passwd\n");
    }
    test::WriteFile(bin / "passwd", "#!/bin/sh\nexit 0\n");
    chmod((bin / "passwd").c_str(), 0755);
    auto ran = Zelm({"-A", "5"}, {{"PATH", bin.Path()}});
    EXPECT_EQ(ran.exitCode, 0);
    EXPECT_EQ(ran.err, "");
    EXPECT_NE(test::ReadFile(log).find("terminal -e " + bin.Path() + "/passwd\n"),
              std::string::npos);

    unlink((bin / "passwd").c_str());
    auto noPasswd = Zelm({"-A", "5"}, {{"PATH", bin.Path()}});
    EXPECT_EQ(noPasswd.err, "Zelm: Couldn't find function within MPR.DLL\n");
}

// Without a first file the preview has nothing to show and ends at once, silently, wherever it
// was asked to play; with one, no display is the manual page's 2, said in one line.
TEST_F(Guard, PreviewEndsSilentlyWithoutAFirstFileAndSaysWhenThereIsNoDisplay) {
    auto empty = Zelm({"/p", "4242"});
    EXPECT_EQ(empty.exitCode, 0);
    EXPECT_EQ(empty.err, "");

    // With a first file but nowhere to show it (no display here).
    mkdir((config / "RQZ").c_str(), 0700);
    test::WriteFile(config / "RQZ/user.reg",
                    "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\RQZ\\Zelm\\Config]\n"
                    "\"FileName0\"=\"/v/a.mp4\"\n");
    auto withFile = Zelm({"/l", "4242"});
    EXPECT_EQ(withFile.exitCode, 2);
    EXPECT_EQ(withFile.err, "zelm: no X display to show the preview on\n");
}

}  // namespace
}  // namespace zelm
