// zelm under the screen-saver hosts people run it with: XScreenSaver, xsecurelock and xss-lock,
// the real programs, on an X server with two monitors.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <regex>
#include <sstream>

#include "SaverFixture.h"

namespace zelm {
namespace {

using test::WaitUntil;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class HostsE2E : public SaverE2E {
  protected:
    void TearDown() override {
        host.reset();
        logind.reset();
        bus.reset();
    }

    // What a host started by the test sees: the test's variables, and zelm on the PATH.
    test::Environment HostEnv(test::Environment extra = {}) {
        auto env = Env();
        env["PATH"] = std::filesystem::path(ZELM_BINARY).parent_path().string() + ":/usr/bin:/bin";
        for (auto& [name, value] : extra)
            env[name] = value;
        return env;
    }
    // Starts a host with its standard error in home/<log>.
    void StartHost(const std::vector<std::string>& argv, const test::Environment& env,
                   const std::string& log) {
        const int errors = open((home / log).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        host = std::make_unique<test::BackgroundProcess>(argv, env, errors, errors);
        close(errors);
    }

    // XScreenSaver runs no display hacks as root: as root, the test hands its home to nobody
    // and runs the host as nobody; returns what runs a command as that user, or why it cannot.
    std::vector<std::string> AsHostUser(std::string& whyNot) {
        if (getuid() != 0)
            return {};
        const test::Nobody nobody = test::FindNobody();
        whyNot =
            test::WhyNobodyCannotRead(nobody, {ZELM_BINARY, test::ColourClip("red", 160, 120, 30)});
        if (whyNot.empty() &&
            test::RunQuietly({"chown", "-R", nobody.uid + ":" + nobody.gid, home.Path()}) != 0)
            whyNot = "the test's home could not be given to nobody";
        return nobody.Run();
    }

    // What zelm wrote on its standard error, which the hosts keep in their log: nothing in a
    // normal run.
    std::string ZelmLines(const std::string& log) {
        std::string found;
        for (const auto& line : Lines(test::ReadFile(home / log))) {
            if (line.rfind("zelm", 0) == 0 || line.find("QStandardPaths") != std::string::npos)
                found += line + "\n";
        }
        return found;
    }

    // The zelm processes and players of this test (the ones with its home) still running.
    std::vector<int> ZelmProcesses() {
        std::vector<int> found;
        const std::string mark = "HOME=" + home.Path();
        DIR* proc = opendir("/proc");
        while (dirent* entry = proc ? readdir(proc) : nullptr) {
            const int pid = std::atoi(entry->d_name);
            if (pid <= 0)
                continue;
            const std::string folder = "/proc/" + std::to_string(pid);
            std::string comm = test::ReadFile(folder + "/comm");
            if (comm != "zelm\n" && comm != "zelm-gui\n" && comm != "zelm-player\n")
                continue;
            const std::string stat = test::ReadFile(folder + "/stat");
            const auto close = stat.rfind(')');
            if (close == std::string::npos || stat.compare(close, 3, ") Z") == 0)
                continue;  // ended, not yet waited for by its parent
            std::string environ = test::ReadFile(folder + "/environ");
            std::replace(environ.begin(), environ.end(), '\0', '\n');
            if (("\n" + environ).find("\n" + mark + "\n") != std::string::npos)
                found.push_back(pid);
        }
        if (proc)
            closedir(proc);
        return found;
    }

    // A private bus standing in for the system bus, with python-dbusmock's logind on it and
    // one active session "c1" for the user running the test.
    void StartLogind() {
        const std::string socket = home / "system_bus";
        bus = std::make_unique<test::BackgroundProcess>(
            std::vector<std::string>{"dbus-daemon", "--session", "--nofork", "--nopidfile",
                                     "--address=unix:path=" + socket},
            test::Environment{}, test::Output::Discard);
        systemBus = {{"DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + socket}};
        ASSERT_TRUE(
            WaitUntil([&] { return access(socket.c_str(), F_OK) == 0; }, test::kEventTimeoutMs));
        logind = std::make_unique<test::BackgroundProcess>(
            std::vector<std::string>{"/usr/bin/python3", "-m", "dbusmock", "--system", "--template",
                                     "logind"},
            systemBus, test::Output::Discard);
        const passwd* account = getpwuid(getuid());
        ASSERT_NE(account, nullptr);
        // Fails until the mock owns its name on the bus.
        ASSERT_TRUE(WaitUntil(
            [&] {
                return CallLogind(
                           "", "org.freedesktop.DBus.Mock.AddSession",
                           {"string:c1", "string:seat0", "uint32:" + std::to_string(getuid()),
                            "string:" + std::string(account->pw_name), "boolean:true"}) == 0;
            },
            test::kEventTimeoutMs, 200));
        // xss-lock asks for the session of its own process, which the template lacks.
        ASSERT_EQ(CallLogind("", "org.freedesktop.DBus.Mock.AddMethod",
                             {"string:org.freedesktop.login1.Manager", "string:GetSessionByPID",
                              "string:u", "string:o",
                              "string:ret = '/org/freedesktop/login1/session/c1'"}),
                  0);
    }
    // Calls a method of the mocked logind's object at /org/freedesktop/login1<path>; the exit
    // status of dbus-send.
    int CallLogind(const std::string& path, const std::string& method,
                   const std::vector<std::string>& arguments = {}) {
        std::vector<std::string> argv = {"dbus-send",
                                         "--system",
                                         "--print-reply",
                                         "--type=method_call",
                                         "--dest=org.freedesktop.login1",
                                         "/org/freedesktop/login1" + path,
                                         method};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return test::RunQuietly(argv, systemBus);
    }
    // What `loginctl lock-session` and `unlock-session` make logind send: the session's Lock
    // or Unlock signal.
    int SessionSignal(const std::string& name) {
        return CallLogind("/session/c1", "org.freedesktop.login1.Session." + name);
    }
    // Calls until a zelm process shows: the host may not listen yet. (xss-lock aborts on a
    // screen-saver event that comes before it has found its session; a Lock signal it misses
    // is just missed.)
    bool UntilZelmRuns(const std::function<void()>& call) {
        return WaitUntil(
            [&] {
                call();
                return !ZelmProcesses().empty();
            },
            test::kEventTimeoutMs, 250);
    }

    std::unique_ptr<test::BackgroundProcess> host;
    std::unique_ptr<test::BackgroundProcess> bus;
    std::unique_ptr<test::BackgroundProcess> logind;
    test::Environment systemBus;
};

// The screens XScreenSaver's verbose log says it started "zelm --root" on, one entry a start.
std::vector<int> HackStarts(const std::string& log) {
    static const std::regex forked(R"(: (\d+): forked "zelm --root")");
    std::vector<int> screens;
    for (const auto& line : Lines(log)) {
        std::smatch match;
        if (std::regex_search(line, match, forked))
            screens.push_back(std::stoi(match[1]));
    }
    return screens;
}

TEST_F(HostsE2E, XScreenSaverRunsOneZelmPerMonitorUntilDeactivated) {
    StartTwoMonitors();
    const std::string red = test::ColourClip("red", 160, 120, 30);
    // "zelm --root" as the one program, chosen; no lock, no fade: the test ends it by command.
    test::WriteFile(home / ".xscreensaver",
                    "mode: one\nselected: 0\nlock: False\nfade: False\nunfade: False\n"
                    "splash: False\ntimeout: 0:30:00\nprograms: \\\n  zelm --root \\n\\\n\n");
    for (int allMonitors : {1, 0}) {
        SCOPED_TRACE(allMonitors ? "all monitors" : "the primary monitor only");
        Settings({red}, {{"VideoSize", 1}, {"MaintainAspect", 0}, {"MMonitors", allMonitors}});
        std::string whyNot;
        const auto asUser = AsHostUser(whyNot);
        ASSERT_EQ(whyNot, "");
        auto command = [&](std::vector<std::string> argv) {
            argv.insert(argv.begin(), asUser.begin(), asUser.end());
            return argv;
        };
        StartHost(command({"xscreensaver", "-no-splash", "-verbose"}), HostEnv(),
                  "xscreensaver.log");
        // Refused until the daemon is up.
        ASSERT_TRUE(WaitUntil(
            [&] {
                return test::RunQuietly(command({"xscreensaver-command", "-activate"}),
                                        HostEnv()) == 0;
            },
            test::kEventTimeoutMs, 200));
        ASSERT_TRUE(WaitUntil([&] { return Red(320, 240); }, test::kEventTimeoutMs))
            << test::ReadFile(home / "xscreensaver.log");
        if (allMonitors) {
            ASSERT_TRUE(WaitUntil([&] { return Red(960, 240); }, test::kEventTimeoutMs))
                << test::ReadFile(home / "xscreensaver.log");
        } else {
            // The instance on the second monitor stays dark and keeps running (a hack that
            // ends is started again): the same processes after ten seconds of ticks of the
            // two hacks (they count into one file).
            const auto running = ZelmProcesses();
            const test::TickCount ticks(home / "ticks");
            const long since = ticks.Now();
            EXPECT_TRUE(
                WaitUntil([&] { return ticks.Now() >= since + 400; }, test::kEventTimeoutMs));
            EXPECT_EQ(ZelmProcesses(), running);
            EXPECT_FALSE(Red(960, 240));
            EXPECT_TRUE(screen->PixelAt(960, 240).IsBlack());
        }
        const std::string log = test::ReadFile(home / "xscreensaver.log");
        auto starts = HackStarts(log);
        std::sort(starts.begin(), starts.end());
        EXPECT_EQ(starts, (std::vector<int>{0, 1})) << log;
        // Each hack, and a player for each one that plays.
        EXPECT_EQ(ZelmProcesses().size(), allMonitors ? 4u : 3u);

        ASSERT_EQ(test::RunQuietly(command({"xscreensaver-command", "-deactivate"}), HostEnv()), 0);
        EXPECT_TRUE(WaitUntil([&] { return ZelmProcesses().empty(); }, test::kEventTimeoutMs));
        EXPECT_TRUE(WaitUntil([&] { return !Red(320, 240); }, test::kEventTimeoutMs));
        host->Signal(SIGTERM);
        host->WaitForEnd();
        EXPECT_EQ(ZelmLines("xscreensaver.log"), "");
    }
}

TEST_F(HostsE2E, XsecurelockRunsOneZelmPerMonitorAndNothingOutlivesIt) {
    StartTwoMonitors();
    Settings({test::ColourClip("red", 160, 120, 30)},
             {{"VideoSize", 1}, {"MaintainAspect", 0}, {"MMonitors", 1}});
    // The saver notes each start, then is zelm with the host's arguments.
    const std::string saver = home / "saver";
    test::WriteFile(saver, "#!/bin/sh\necho \"$XSCREENSAVER_WINDOW\" >> '" + (home / "starts") +
                               "'\nexec zelm \"$@\"\n");
    ASSERT_EQ(chmod(saver.c_str(), 0755), 0);
    StartHost({"xsecurelock"}, HostEnv({{"XSECURELOCK_SAVER", saver}}), "xsecurelock.log");
    ASSERT_TRUE(WaitUntil([&] { return Red(320, 240) && Red(960, 240); }, test::kEventTimeoutMs))
        << test::ReadFile(home / "xsecurelock.log") << test::ReadFile(home / "starts");
    EXPECT_TRUE(screen->KeyboardGrabbedElsewhere());  // the host's grab
    const auto windows = Lines(test::ReadFile(home / "starts"));
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_NE(windows[0], windows[1]);
    EXPECT_EQ(ZelmProcesses().size(), 4u);

    // xsecurelock sends SIGTERM to each saver's process group, zelm's player with it.
    host->Signal(SIGTERM);
    host->WaitForEnd();
    EXPECT_TRUE(WaitUntil([&] { return ZelmProcesses().empty(); }, test::kEventTimeoutMs));
    EXPECT_EQ(ZelmLines("xsecurelock.log"), "");
}

TEST_F(HostsE2E, XssLockStartsTheSaverOnLockAndIdleAndItEndsOnUnlockOrAKey) {
    StartServer();
    StartLogind();
    Settings({test::ColourClip("red", 160, 120, 30)}, {{"PasswordDelay", 60}});
    StartHost({"xss-lock", "--", "zelm", "/s"}, HostEnv(systemBus), "xss-lock.log");

    // Locked by logind, ended by it.
    ASSERT_TRUE(UntilZelmRuns([&] { SessionSignal("Lock"); }));
    WaitForSaver(320, 240);
    EXPECT_TRUE(screen->KeyboardGrabbedElsewhere());
    ASSERT_EQ(SessionSignal("Unlock"), 0);
    EXPECT_TRUE(WaitUntil([&] { return ZelmProcesses().empty(); }, test::kEventTimeoutMs))
        << test::ReadFile(home / "xss-lock.log");
    EXPECT_TRUE(WaitUntil([&] { return !Red(320, 240); }, test::kEventTimeoutMs));

    // Started when the X server's screen saver turns on (the idle time passed); within the
    // password delay a key ends it; the host stays, ready for the next time.
    // (Only once: forcing the screen saver off would make the host end the saver again.)
    ASSERT_EQ(test::RunQuietly({"xset", "s", "activate"}, Env()), 0);
    ASSERT_TRUE(WaitUntil([&] { return !ZelmProcesses().empty(); }, test::kEventTimeoutMs));
    WaitForSaver(320, 240);
    EXPECT_TRUE(WaitUntil(
        [&] {
            Xdotool({"key", "space"});
            return ZelmProcesses().empty();
        },
        test::kEventTimeoutMs, 100));
    EXPECT_FALSE(screen->KeyboardGrabbedElsewhere());
    EXPECT_TRUE(host->Alive(0));
    EXPECT_EQ(ZelmLines("xss-lock.log"), "");
}

// xautolock starts its locker with standard output and error closed: the lock plays, asks for
// the password and holds until the right one.
TEST_F(HostsE2E, XautolockStartsTheLockWhichPlaysAndAsksForThePassword) {
    StartServer();
    ConfigurePam("sesame");
    Settings({test::ColourClip("red", 160, 120, 30)}, {{"PasswordDelay", 0}});
    StartHost({"xautolock", "-time", "10", "-locker", "zelm /s"}, HostEnv(WithPam()),
              "xautolock.log");
    // Asked until the host listens.
    ASSERT_TRUE(UntilZelmRuns([&] { test::RunQuietly({"xautolock", "-locknow"}, Env()); }));
    WaitForSaver(320, 240);
    EXPECT_TRUE(screen->KeyboardGrabbedElsewhere());
    TypePassword("wrong");
    ASSERT_TRUE(WaitUntil([&] { return !PromptShown(); }, test::kEventTimeoutMs));
    EXPECT_TRUE(WaitUntil([&] { return Red(320, 240); }, test::kEventTimeoutMs));
    EXPECT_TRUE(screen->KeyboardGrabbedElsewhere());
    EXPECT_FALSE(ZelmProcesses().empty());
    TypePassword("sesame");
    EXPECT_TRUE(WaitUntil([&] { return ZelmProcesses().empty(); }, test::kEventTimeoutMs));
    EXPECT_FALSE(screen->KeyboardGrabbedElsewhere());
    EXPECT_TRUE(host->Alive(0));
}

}  // namespace
}  // namespace zelm
