/*
 * Checks how the program's argument is turned into a mode and an owner window, how a window handle
 * is read from text, and which system commands are swallowed. The functions are called directly
 * with literal input, mostly in tables whose rows are traced by their text, so a failure names the
 * input that caused it.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

namespace zelm {
namespace {

struct ModeCase {
    const char* arg;
    Mode mode;
    Owner owner;
};

// The first two characters decide and the letter's case does not matter, so "/p:1234" gives the
// same choice as "/p" and "/saver" the same as "/s". An empty argument acts like "/c", while " /s"
// starts with a blank and so is no switch.
TEST(CommandLine, ModeTableFirstMatchingRowWins) {
    const ModeCase cases[] = {
        {"", Mode::Configuration, Owner::ForegroundWindow},
        {"/s", Mode::FullScreen, Owner::None},
        {"-s", Mode::FullScreen, Owner::None},
        {"/S", Mode::FullScreen, Owner::None},
        {"-S", Mode::FullScreen, Owner::None},
        {"/saver", Mode::FullScreen, Owner::None},
        {"/s5", Mode::FullScreen, Owner::None},
        {"-Sx", Mode::FullScreen, Owner::None},
        {"/a", Mode::PasswordChange, Owner::HandleArgument},
        {"-A", Mode::PasswordChange, Owner::HandleArgument},
        {"/p", Mode::Preview, Owner::HandleArgument},
        {"-P", Mode::Preview, Owner::HandleArgument},
        {"/l", Mode::Preview, Owner::HandleArgument},
        {"/L", Mode::Preview, Owner::HandleArgument},
        {"/p:1234", Mode::Preview, Owner::HandleArgument},
        {"/c", Mode::Configuration, Owner::ForegroundWindow},
        {"/C", Mode::Configuration, Owner::ForegroundWindow},
        {"/c:1234", Mode::Configuration, Owner::ForegroundWindow},
        // No switch character, or an unknown letter: a dialog without an owner.
        {"s", Mode::Configuration, Owner::None},
        {"c", Mode::Configuration, Owner::None},
        {"p", Mode::Configuration, Owner::None},
        {"a", Mode::Configuration, Owner::None},
        {"/", Mode::Configuration, Owner::None},
        {"/x", Mode::Configuration, Owner::None},
        {"-?", Mode::Configuration, Owner::None},
        {" /s", Mode::Configuration, Owner::None},
        {"\\s", Mode::Configuration, Owner::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arg);
        ModeChoice choice = ChooseMode(c.arg);
        EXPECT_EQ(choice.mode, c.mode);
        EXPECT_EQ(choice.owner, c.owner);
    }
}

// Unlike the mode table, IsSwitch tells upper from lower case, so a caller that accepts both has
// to ask for both.
TEST(CommandLine, IsSwitchLooksAtTheFirstTwoCharactersOnly) {
    EXPECT_TRUE(IsSwitch("/c:1234", 'c'));
    EXPECT_TRUE(IsSwitch("-Sx", 'S'));
    EXPECT_FALSE(IsSwitch("-Sx", 's'));  // case-sensitive
    EXPECT_FALSE(IsSwitch("/", 's'));
    EXPECT_FALSE(IsSwitch("", 's'));
    EXPECT_FALSE(IsSwitch("xs", 's'));
}

// Blanks and one sign may come first, and reading stops at the first character that is not a
// digit: "0x4d2" gives 0 and "+-3" gives 0. 4294967295 must come through without wrapping to -1,
// and numbers beyond 64 bits stop at the limits.
TEST(CommandLine, HandleIsReadLikeAtol) {
    const std::pair<const char*, WindowHandle> cases[] = {
        {"1234", 1234},
        {"0x4d2", 0},
        {"   -12", -12},
        {"\t+7", 7},
        {"1234abc", 1234},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {"+-3", 0},
        {"- 3", 0},
        {"4294967295", 4294967295LL},
        {"99999999999999999999999", INT64_MAX},
        {"-99999999999999999999999", INT64_MIN},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ReadHandleArgument(text), expected);
    }
}

// True means the message is consumed. Both the message and the command have to match, so the close
// command under another message passes through.
TEST(CommandLine, SystemCommandFilterConsumesScreenSaveAndCloseOnly) {
    EXPECT_TRUE(FilterSystemCommand(kWmSysCommand, kScScreenSave));
    EXPECT_TRUE(FilterSystemCommand(kWmSysCommand, kScClose));
    // The command value is compared whole: no bits are masked off.
    EXPECT_FALSE(FilterSystemCommand(kWmSysCommand, kScScreenSave | 1));
    EXPECT_FALSE(FilterSystemCommand(kWmSysCommand, 0xF020));  // minimise
    EXPECT_FALSE(FilterSystemCommand(0x0010, kScClose));       // a close message, not a command
}

}  // namespace
}  // namespace zelm
