// In a session without a message bus, zelm's Qt side leaves no bus daemon behind. Qt asks for the
// session bus for assistive tools when its application's loop runs (QApplication::exec); without
// a bus, libdbus then starts one on the X display (dbus-launch --autolaunch) that outlives zelm.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Media.h"
#include "Screen.h"
#include "TestSupport.h"

namespace zelm {
namespace {

using test::BusesOn;
using test::WaitUntil;

TEST(SessionBusE2E, TheDialogAndHostedPlayLeaveNoBusBehind) {
    test::XvfbServer server;
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    test::TempDir home;
    test::RunQuietly({"mkdir", "-m", "0700", home / "run"});
    const test::Environment session = {{"DISPLAY", server.Display()},
                                       {"DBUS_SESSION_BUS_ADDRESS", ""},  // none
                                       {"HOME", home.Path()},
                                       {"XDG_CONFIG_HOME", home / "config"},
                                       {"XDG_RUNTIME_DIR", home / "run"}};
    test::TestScreen screen(server.Display());
    ASSERT_TRUE(screen.Ok());
    const std::vector<std::string> before = BusesOn(server.Display());

    // The dialog: its window shows (the toolkit has asked for the bus by then), then it ends.
    {
        test::BackgroundProcess zelm({ZELM_BINARY, "/c"}, session);
        ASSERT_TRUE(WaitUntil(
            [&] {
                return test::Xdotool({"search", "--onlyvisible", "--name", "Configuration"},
                                     session)
                           .exitCode == 0;
            },
            test::kEventTimeoutMs, 50));
        zelm.Terminate();
    }
    EXPECT_EQ(BusesOn(server.Display()), before);

    // Hosted play on the desktop: an empty list paints it black.
    screen.SetDesktopColour(0xff00ff);
    {
        test::BackgroundProcess zelm({ZELM_BINARY, "--root"}, session);
        ASSERT_TRUE(
            WaitUntil([&] { return screen.PixelAt(10, 10).IsBlack(); }, test::kEventTimeoutMs, 50));
        zelm.Terminate();
    }
    EXPECT_EQ(BusesOn(server.Display()), before);
}

}  // namespace
}  // namespace zelm
