// The configuration dialog's owner: the window that the window manager marks active.
#include <gtest/gtest.h>

#include <cstdlib>

#include "TestSupport.h"
#include "platform/x11/ActiveWindow.h"

// Xlib's macros (None, Bool) clash with names above: it comes last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace zelm {
namespace {

TEST(ActiveWindow, ReadsNetActiveWindowFromTheRootWindow) {
    test::XvfbServer server;
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    setenv("DISPLAY", server.Display().c_str(), 1);

    // No window manager has said anything yet.
    EXPECT_EQ(ActiveX11Window(), 0);

    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    Window root = DefaultRootWindow(display);
    Window window = XCreateSimpleWindow(display, root, 0, 0, 50, 50, 0, 0, 0);
    Atom active = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    unsigned long id = window;
    XChangeProperty(display, root, active, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&id), 1);
    XSync(display, False);
    EXPECT_EQ(ActiveX11Window(), static_cast<WindowHandle>(window));

    XCloseDisplay(display);
    unsetenv("DISPLAY");
    EXPECT_EQ(ActiveX11Window(), 0);  // no display at all
}

}  // namespace
}  // namespace zelm
