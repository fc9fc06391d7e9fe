#include "platform/x11/VideoWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>

#include "platform/x11/XErrorTrap.h"

namespace zelm {

X11VideoWindow::~X11VideoWindow() {
    if (!m_display)
        return;
    // No XErrorTrap here: its destructor would sync on a connection that XCloseDisplay has already
    // freed. The window may have gone with its owner, so errors still need ignoring.
    IgnoreXErrors();
    if (m_blankCursor)
        XFreeCursor(m_display, m_blankCursor);
    if (m_window)
        XDestroyWindow(m_display, m_window);
    XCloseDisplay(m_display);
}

bool X11VideoWindow::Create() {
    m_display = XOpenDisplay(nullptr);
    if (!m_display)
        return false;
    XErrorTrap trap(m_display);
    const int screen = DefaultScreen(m_display);
    XSetWindowAttributes attributes{};
    attributes.background_pixel = BlackPixel(m_display, screen);
    attributes.override_redirect = True;  // never managed while it is not anyone's child
    // No input is selected here: input over the picture goes on to the owner window.
    m_window =
        XCreateWindow(m_display, RootWindow(m_display, screen), 0, 0, 1, 1, 0, CopyFromParent,
                      InputOutput, CopyFromParent, CWBackPixel | CWOverrideRedirect, &attributes);
    return m_window != 0;
}

void X11VideoWindow::SetOwner(WindowHandle owner) {
    XErrorTrap trap(m_display);
    m_owner = static_cast<Window>(owner);
    const Window parent = owner ? m_owner : DefaultRootWindow(m_display);
    // X maps a mapped window again after reparenting it, so without this the picture would show up
    // on the root as a window of its own.
    if (!owner)
        XUnmapWindow(m_display, m_window);
    XReparentWindow(m_display, m_window, parent, m_x, m_y);
}

void X11VideoWindow::SetPosition(long left, long top, long width, long height) {
    XErrorTrap trap(m_display);
    m_x = static_cast<int>(left);
    m_y = static_cast<int>(top);
    // X rejects a zero width or height with BadValue; 0 or -5 becomes 1 here.
    m_width = static_cast<unsigned>(std::max(1L, width));
    m_height = static_cast<unsigned>(std::max(1L, height));
    XMoveResizeWindow(m_display, m_window, m_x, m_y, m_width, m_height);
    FitPlayerWindow();
}

void X11VideoWindow::Show(bool visible) {
    XErrorTrap trap(m_display);
    if (visible) {
        XMapWindow(m_display, m_window);
    } else {
        XUnmapWindow(m_display, m_window);
    }
}

void X11VideoWindow::HideCursor(bool hide) {
    XErrorTrap trap(m_display);
    if (hide) {
        XDefineCursor(m_display, m_window, BlankCursor());
    } else {
        XUndefineCursor(m_display, m_window);
    }
}

void X11VideoWindow::FitPlayerWindow() {
    XErrorTrap trap(m_display);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(m_display, m_window, &root, &parent, &children, &count))
        return;
    // The player's window has no background: where it is uncovered (a window of another client
    // raised over the lock and then put under it again) that window's pixels would stay until the
    // player draws its next frame. Black is filled in by the server at once. Its picture is kept
    // through a resize (a file of another size coming next) rather than cleared to black.
    XSetWindowAttributes attributes{};
    attributes.background_pixel = BlackPixel(m_display, DefaultScreen(m_display));
    attributes.bit_gravity = NorthWestGravity;
    for (unsigned i = 0; i < count; ++i) {
        XChangeWindowAttributes(m_display, children[i], CWBackPixel | CWBitGravity, &attributes);
        XMoveResizeWindow(m_display, children[i], 0, 0, m_width, m_height);
        XMapWindow(m_display, children[i]);
    }
    if (children)
        XFree(children);
}

unsigned long X11VideoWindow::BlankCursor() {
    if (!m_blankCursor) {
        char none[1] = {0};
        Pixmap pixmap = XCreateBitmapFromData(m_display, m_window, none, 1, 1);
        XColor black{};
        // The bitmap's single bit is 0 and it serves as the mask too, so no pixel is drawn. The
        // cursor outlives the pixmap and is reused until the destructor frees it.
        m_blankCursor = XCreatePixmapCursor(m_display, pixmap, pixmap, &black, &black, 0, 0);
        XFreePixmap(m_display, pixmap);
    }
    return m_blankCursor;
}

}  // namespace zelm
