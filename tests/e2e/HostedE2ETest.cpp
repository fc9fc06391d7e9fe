// zelm as a screen-saver host's display hack: playing into the window it is given, with the
// host's switches, and leaving the screen, the keyboard and the pointer to the host.
#include <signal.h>

#include <cstdio>

#include "SaverFixture.h"

namespace zelm {
namespace {

using test::WaitUntil;

std::string Hex(std::uint64_t window, const char* format) {
    char text[32];
    std::snprintf(text, sizeof text, format, static_cast<unsigned long long>(window));
    return text;
}

TEST_F(SaverE2E, AHackPlaysInsideTheGivenWindowOnlyAndEndsOnTheHostsSignal) {
    StartServer();
    // Full size without the aspect: the picture fills the host's window.
    Settings({test::ColourClip("red", 160, 120, 10)}, {{"VideoSize", 1}, {"MaintainAspect", 0}});
    const auto host = screen->CreateWindow(100, 100, 300, 200, 0x0000ff);
    ASSERT_TRUE(
        WaitUntil([&] { return screen->PixelAt(250, 200).IsBlue(); }, test::kEventTimeoutMs));
    Xdotool({"mousemove", "30", "40"});
    StartKeepingErrors({"--root", "--window-id", Hex(host, "0x%llx")});
    ASSERT_TRUE(WaitUntil([&] { return Red(250, 200); }, test::kEventTimeoutMs));
    EXPECT_TRUE(Red(102, 102));
    EXPECT_TRUE(Red(397, 297));
    EXPECT_FALSE(Red(97, 200));  // nothing outside the host's window
    EXPECT_FALSE(Red(403, 200));
    EXPECT_FALSE(screen->KeyboardGrabbedElsewhere());  // no grab: the host holds the input
    EXPECT_EQ(Pointer(), (std::pair{30, 40}));         // and the pointer stays where it was
    zelm->Signal(SIGTERM);
    EXPECT_EQ(zelm->Wait(60), 0);
    EXPECT_TRUE(
        WaitUntil([&] { return screen->PixelAt(250, 200).IsBlue(); }, test::kEventTimeoutMs));
    EXPECT_EQ(Errors(), "");
}

TEST_F(SaverE2E, AHackWithNothingToPlayStaysBlackUntilTheHostEndsIt) {
    StartServer();
    const auto host = screen->CreateWindow(100, 100, 300, 200, 0x0000ff);
    ASSERT_TRUE(
        WaitUntil([&] { return screen->PixelAt(250, 200).IsBlue(); }, test::kEventTimeoutMs));
    const std::vector<std::string> nothing[] = {{}, {home / "missing.mp4"}};
    for (const auto& list : nothing) {
        SCOPED_TRACE(list.empty() ? "empty list" : "a file that fails");
        Settings(list, {});
        // XScreenSaver names its window in upper-case hexadecimal, xsecurelock in decimal.
        Start({"-root"}, {{"XSCREENSAVER_WINDOW", Hex(host, list.empty() ? "0x%llX" : "%llu")}});
        ASSERT_TRUE(
            WaitUntil([&] { return screen->PixelAt(250, 200).IsBlack(); }, test::kEventTimeoutMs));
        // A hack that ends is started again by its host: it must go on (ten seconds of ticks).
        EXPECT_TRUE(GoesOn(Ticks(), 200));
        zelm->Signal(SIGTERM);
        EXPECT_EQ(zelm->Wait(60), 0);
        EXPECT_TRUE(
            WaitUntil([&] { return screen->PixelAt(250, 200).IsBlue(); }, test::kEventTimeoutMs));
    }
}

}  // namespace
}  // namespace zelm
