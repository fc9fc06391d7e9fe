// `zelm --help` and `zelm --version`: answered on standard output, without a display.
#include <gtest/gtest.h>

#include <regex>

#include "TestSupport.h"

namespace zelm {
namespace {

TEST(InformationE2E, HelpAndVersionAreAnsweredWithoutADisplay) {
    test::TempDir home;
    // Both display variables are empty, so an answer that had to open a window first would fail
    // here. HOME and XDG_CONFIG_HOME lie in the temporary folder, which makes the settings path in
    // the help text predictable.
    const test::Environment noDisplay = {{"DISPLAY", ""},
                                         {"WAYLAND_DISPLAY", ""},
                                         {"HOME", home.Path()},
                                         {"XDG_CONFIG_HOME", home / "config"}};
    const test::ProcessResult version = test::RunProcess({ZELM_BINARY, "--version"}, noDisplay);
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.err, "");
    // regex_match must cover the whole output: "zelm 1.2\n" and "zelm 1.2.3\n" pass, while "zelm
    // 1\n" or a second line fails.
    EXPECT_TRUE(std::regex_match(version.out, std::regex("zelm [0-9]+\\.[0-9]+(\\.[0-9]+)*\n")))
        << version.out;

    const test::ProcessResult help = test::RunProcess({ZELM_BINARY, "--help"}, noDisplay);
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.err, "");
    // The literals are wrapped in std::string because a braced list in a range-for needs one
    // element type, and the two entries built from paths are strings already.
    for (const std::string& part :
         {std::string("Usage: zelm [MODE]"), std::string("/s "), std::string("/p WINDOW"),
          std::string("/c "), std::string("/a "), home / "config/RQZ/user.reg",
          std::string("xss-lock -- zelm /s"), std::string("xautolock -time 10 -locker 'zelm /s'"),
          std::string("--window-id"), std::string("--size SIZE"),
          std::string("original, full, ping-pong"), std::string("XSECURELOCK_SAVER=") + ZELM_BINARY,
          std::string("zelm --root")}) {
        EXPECT_NE(help.out.find(part), std::string::npos) << part << " in\n" << help.out;
    }

    // Anything else keeps the screen saver's table: here the dialog, which needs a display.
    EXPECT_EQ(test::RunProcess({ZELM_BINARY, "--helpless"}, noDisplay).exitCode, 2);
}

}  // namespace
}  // namespace zelm
