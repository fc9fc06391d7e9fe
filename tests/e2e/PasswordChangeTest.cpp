// Password change where the system has no way to change it: the message box on screen.
#include <gtest/gtest.h>

#include "TestSupport.h"

namespace zelm {
namespace {

using test::TempDir;

TEST(PasswordChangeE2E, MissingTerminalShowsTheMessageBoxCaptionedZelm) {
    test::XvfbServer server;
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    TempDir home, emptyPath;
    const std::map<std::string, std::string> env = {
        {"DISPLAY", server.Display()},        {"HOME", home.Path()},
        {"XDG_CONFIG_HOME", home / "config"}, {"XDG_RUNTIME_DIR", home.Path()},
        {"QT_QPA_PLATFORM", "xcb"},
    };
    // No x-terminal-emulator on this PATH: the program itself is started by full path.
    auto withPath = env;
    withPath["PATH"] = emptyPath.Path();
    test::BackgroundProcess zelm({ZELM_BINARY, "/a", "0"}, withPath);

    // The box appears with the program's caption; Return presses its one button.
    auto found = test::Xdotool({"search", "--sync", "--onlyvisible", "--name", "^Zelm$"}, env);
    ASSERT_EQ(found.exitCode, 0) << found.err;
    const std::string window = found.out.substr(0, found.out.find('\n'));
    // Typed through the server like a real key press (a synthetic event sent to the window
    // fails on the key release, as the box is gone by then).
    auto pressed = test::Xdotool({"windowfocus", "--sync", window, "key", "Return"}, env);
    EXPECT_EQ(pressed.exitCode, 0) << pressed.err;
    EXPECT_EQ(zelm.Wait(20), 0);
}

}  // namespace
}  // namespace zelm
