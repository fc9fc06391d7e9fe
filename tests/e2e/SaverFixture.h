// The real `zelm /s` and `zelm /p` under an X server: the server, the settings file, the PAM
// service, the process and the input a test drives them with.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <thread>

#include "Media.h"
#include "Screen.h"
#include "SettingsFile.h"
#include "TestSupport.h"

namespace zelm {

class SaverE2E : public ::testing::Test {
  protected:
    // test::WaitUntil, which gives up at once, saying how, when zelm has ended while the
    // condition still fails: a prompt or a picture that a dead zelm cannot show is no timeout.
    bool WaitUntil(const std::function<bool()>& condition, int timeoutMs, int intervalMs = 20) {
        bool ended = false;
        const bool met = test::WaitUntil(
            [&] {
                if (condition())
                    return true;
                ended = zelm && !zelm->Alive(0);
                return ended;
            },
            timeoutMs, intervalMs);
        if (ended)
            ADD_FAILURE() << "zelm ended (" << zelm->HowItEnded() << ") while a test waited";
        return met && !ended;
    }

    void StartServer(std::vector<std::string> args = {"-screen", "0", "640x480x24"}) {
        server = std::make_unique<test::XvfbServer>(std::move(args));
        ASSERT_FALSE(server->Display().empty()) << "Xvfb did not start";
        setenv("DISPLAY", server->Display().c_str(), 1);
        screen = std::make_unique<test::TestScreen>();
        ASSERT_TRUE(screen->Ok());
    }
    // Xvfb's one 1280 x 480 screen as two 640 x 480 monitors side by side, the way RandR and
    // Xinerama report them to the hosts and to zelm; the left one is the primary.
    void StartTwoMonitors() {
        StartServer({"-screen", "0", "1280x480x24"});
        ASSERT_EQ(test::RunQuietly(
                      {"xrandr", "--setmonitor", "left", "640/170x480/130+0+0", "screen"}, Env()),
                  0);
        ASSERT_EQ(test::RunQuietly(
                      {"xrandr", "--setmonitor", "right", "640/170x480/130+640+0", "none"}, Env()),
                  0);
    }

    // Writes the settings file: the list, "NumFiles", then the other values as dwords.
    void Settings(const std::vector<std::string>& files, const std::map<std::string, int>& values) {
        test::WriteSettingsFile(home / "config/RQZ/user.reg",
                                {files, {values.begin(), values.end()}});
    }
    std::map<std::string, std::string> Env() {
        mkdir((home / "run").c_str(), 0700);
        mkdir((home / "pam").c_str(), 0700);
        return {{"DISPLAY", std::getenv("DISPLAY")},
                {"HOME", home.Path()},
                {"XDG_CONFIG_HOME", home / "config"},
                {"XDG_RUNTIME_DIR", home / "run"},
                // No PAM service files unless a test puts them there.
                {"PAM_WRAPPER", "1"},
                {"PAM_WRAPPER_SERVICE_DIR", home / "pam"},
                {"ZELM_TICK_TRACE", home / "ticks"}};
    }
    // The ticks zelm has handled so far (every zelm the test starts writes to the same count).
    long Ticks() { return test::TickCount(home / "ticks").Now(); }
    // True once zelm has handled `ticks` more ticks than `since` and still runs: input given
    // after `since` that should change nothing has been seen, and nothing followed.
    bool GoesOn(long since, long ticks = 10) {
        return test::TickCount(home / "ticks").GoesOn(*zelm, since, ticks);
    }
    void Start(const std::vector<std::string>& args,
               std::map<std::string, std::string> extra = {}) {
        Launch(WithZelm(args), std::move(extra), false);
    }
    // The same with zelm's standard error kept in a file, for Errors().
    void StartKeepingErrors(const std::vector<std::string>& args,
                            std::map<std::string, std::string> extra = {}) {
        Launch(WithZelm(args), std::move(extra), true);
    }
    // Runs argv (zelm, or a command that runs it) with the test's variables and the extra ones.
    void Launch(const std::vector<std::string>& argv, std::map<std::string, std::string> extra,
                bool keepErrors) {
        auto env = Env();
        for (auto& [k, v] : extra)
            env[k] = v;
        const int errors =
            keepErrors ? open((home / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600) : -1;
        zelm = std::make_unique<test::BackgroundProcess>(argv, env, -1, errors);
        if (errors >= 0)
            close(errors);
    }
    // What zelm and its helpers wrote on stderr; pam_wrapper's own complaints (the tests' stand-in
    // for the system's PAM) left out.
    std::string Errors() {
        std::istringstream all(test::ReadFile(home / "stderr"));
        std::string errors;
        for (std::string line; std::getline(all, line);) {
            if (line.find("PWRAP_ERROR") == std::string::npos)
                errors += line + "\n";
        }
        return errors;
    }
    static std::vector<std::string> WithZelm(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {ZELM_BINARY};
        argv.insert(argv.end(), args.begin(), args.end());
        return argv;
    }
    test::ProcessResult Xdotool(const std::vector<std::string>& args) {
        return test::Xdotool(args, Env());
    }
    std::pair<int, int> Pointer() {
        auto out = Xdotool({"getmouselocation", "--shell"}).out;
        int x = -1, y = -1;
        std::sscanf(out.c_str(), "X=%d\nY=%d", &x, &y);
        return {x, y};
    }
    bool Red(int x, int y) { return screen->PixelAt(x, y).IsRed(); }
    // The saver is up once its picture shows and the pointer is parked in the corner. Input
    // counts only from its first tick on: see EndsOn and TypePassword.
    void WaitForSaver(int x, int y) {
        ASSERT_TRUE(WaitUntil([&] { return Red(x, y); }, test::kEventTimeoutMs))
            << screen->PixelAt(x, y).Text();
        ASSERT_TRUE(WaitUntil(
            [&] {
                return Pointer() == std::pair{639, 479};
            },
            test::kEventTimeoutMs));
    }
    // Gives the input again until the saver has ended (input before its first tick is
    // ignored); false when it never ends.
    bool EndsOn(const std::vector<std::string>& input) {
        return WaitUntil(
            [&] {
                Xdotool(input);
                return !zelm->Alive(50);
            },
            test::kEventTimeoutMs);
    }

    // A PAM service for zelm that knows one password for the user running the test, in zelm's
    // service file unless another is named ("other": the one PAM falls back to).
    void ConfigurePam(const std::string& password, const std::string& file = "zelm") {
        const passwd* account = getpwuid(getuid());
        ASSERT_NE(account, nullptr);
        test::WriteFile(home / "passdb",
                        std::string(account->pw_name) + ":" + password + ":zelm\n");
        mkdir((home / "pam").c_str(), 0700);
        const std::string module = PAM_MATRIX_MODULE " passdb=" + (home / "passdb") + "\n";
        test::WriteFile(home / ("pam/" + file),
                        "auth required " + module + "account required " + module);
    }
    // A PAM service for zelm with the given lines.
    void ConfigurePamLines(const std::string& lines) {
        mkdir((home / "pam").c_str(), 0700);
        test::WriteFile(home / "pam/zelm", lines);
    }
    std::map<std::string, std::string> WithPam() { return {{"LD_PRELOAD", PAM_WRAPPER_LIBRARY}}; }
    // Keys until the password prompt shows (a key before the saver's first tick is ignored),
    // then the password typed into its emptied field.
    void TypePassword(const std::string& password) {
        OpenPrompt();
        Answer(password);
    }
    void OpenPrompt() {
        ASSERT_TRUE(WaitUntil(
            [&] {
                Xdotool({"key", "space"});
                return PromptShown();
            },
            test::kEventTimeoutMs));
    }
    void Answer(const std::string& text) {
        Xdotool({"key", "ctrl+a", "BackSpace"});
        Xdotool({"type", "--delay", "20", text});
        Xdotool({"key", "Return"});
    }
    bool PromptShown() { return PromptWindow("^Zelm$").has_value(); }
    // The prompt's window while its title matches, wherever the lock keeps it.
    std::optional<test::TestScreen::FoundWindow> PromptWindow(const std::string& title) {
        const std::regex pattern(title);
        return screen->FindWindow(
            [&](const std::string& name) { return std::regex_search(name, pattern); });
    }

    std::unique_ptr<test::XvfbServer> server;
    std::unique_ptr<test::TwoMonitorServer> twoMonitors;
    std::unique_ptr<test::ResizableServer> resizable;
    std::unique_ptr<test::TestScreen> screen;
    std::unique_ptr<test::BackgroundProcess> zelm;
    test::TempDir home;
};

// The top-left corner of the red picture, found on a coarse grid of a 640 x 480 screen.
inline std::pair<int, int> RedCorner(test::TestScreen& screen) {
    for (int y = 0; y < 480; y += 4) {
        for (int x = 0; x < 640; x += 4) {
            if (screen.PixelAt(x, y).IsRed())
                return {x, y};
        }
    }
    return {-1, -1};
}

}  // namespace zelm
