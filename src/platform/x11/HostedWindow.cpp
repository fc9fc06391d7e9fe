/*
 * Gives the program a child window inside another program's X window, or inside the root window.
 * It holds its own Xlib connection and feeds it to Qt's event loop through a socket notifier, so
 * the child's destruction reaches the owner as a callback. OpenHost must succeed before
 * MakeWindow, which needs the connection and host it leaves behind.
 */
#include "platform/x11/HostedWindow.h"

#include <unistd.h>

#include <cstdio>

#include "platform/x11/XErrorTrap.h"

// Xlib's macros clash with Qt's names: it comes last.
#include <X11/Xlib.h>
#include <X11/extensions/Xinerama.h>

namespace zelm {

namespace {

// The X server went away (the session ended): so does the hack, at once.
int ExitOnConnectionLoss(Display*) {
    std::fflush(nullptr);
    // _exit skips exit handlers and static destructors, which might still use the dead connection;
    // hence the flush by hand.
    _exit(0);
}

}  // namespace

QtHostedPlatform::QtHostedPlatform(std::function<void()> onTick, std::function<void()> onGone)
    : m_onGone(std::move(onGone)) {
    QObject::connect(&m_timer, &QTimer::timeout, std::move(onTick));
}

QtHostedPlatform::~QtHostedPlatform() {
    // The notifier watches the connection's socket, so it goes before the connection is closed.
    m_notifier.reset();
    if (m_display)
        XCloseDisplay(m_display);
}

bool QtHostedPlatform::Connect() {
    if (m_display)
        return true;
    m_display = XOpenDisplay(nullptr);
    if (!m_display)
        return false;
    SetHandlers();
    return true;
}

void QtHostedPlatform::SetHandlers() {
    XSetIOErrorHandler(&ExitOnConnectionLoss);
    IgnoreXErrors();  // the host's window may go at any time
}

bool QtHostedPlatform::OpenHost(WindowHandle host) {
    if (!Connect())
        return false;
    m_host = host ? static_cast<Window>(host) : DefaultRootWindow(m_display);
    XWindowAttributes attributes{};
    // With X errors ignored, an id that names no window shows up here as a zero result.
    return XGetWindowAttributes(m_display, m_host, &attributes) != 0;
}

bool QtHostedPlatform::MakeWindow() {
    SetHandlers();  // again: the application object, made since, sets its own
    XWindowAttributes host_{};
    if (!XGetWindowAttributes(m_display, m_host, &host_))
        return false;
    XSetWindowAttributes attributes{};
    attributes.background_pixel = BlackPixel(m_display, DefaultScreen(m_display));
    // Our own window's structure only: its destruction comes with the host window's.
    attributes.event_mask = StructureNotifyMask;
    m_window = XCreateWindow(m_display, m_host, 0, 0, static_cast<unsigned>(host_.width),
                             static_cast<unsigned>(host_.height), 0, CopyFromParent, InputOutput,
                             CopyFromParent, CWBackPixel | CWEventMask, &attributes);
    XMapWindow(m_display, m_window);
    XSync(m_display, False);
    m_notifier =
        std::make_unique<QSocketNotifier>(ConnectionNumber(m_display), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { ReadEvents(); });
    return m_window != 0;
}

void QtHostedPlatform::ReadEvents() {
    // One wake-up can bring several events, so the queue is emptied. After the callback no member
    // is touched.
    while (XPending(m_display)) {
        XEvent event;
        XNextEvent(m_display, &event);
        if (event.type == DestroyNotify && event.xdestroywindow.window == m_window) {
            m_onGone();
            return;
        }
    }
}

Size QtHostedPlatform::HostSize() {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(m_display, m_host, &attributes))
        return {};
    return {attributes.width, attributes.height};
}

void QtHostedPlatform::Resize(Size size) {
    XResizeWindow(m_display, m_window, static_cast<unsigned>(size.width),
                  static_cast<unsigned>(size.height));
    // Xlib buffers requests; the flush sends this one without waiting for later traffic.
    XFlush(m_display);
}

bool QtHostedPlatform::OnPrimaryMonitor() {
    int count = 0;
    XineramaScreenInfo* heads =
        XineramaIsActive(m_display) ? XineramaQueryScreens(m_display, &count) : nullptr;
    if (!heads)
        return true;  // a single screen
    const Size size = HostSize();
    int x = 0, y = 0;
    Window child = 0;
    // The host's centre decides. For a 1920 by 1080 host at (1920, 0) it is (2880, 540); with a
    // first monitor of the same size at (0, 0), 2880 < 1920 fails and the host is not on the
    // primary.
    XTranslateCoordinates(m_display, m_host, DefaultRootWindow(m_display), size.width / 2,
                          size.height / 2, &x, &y, &child);
    // The first monitor Xinerama lists is the primary.
    const bool primary =
        count == 0 || (x >= heads[0].x_org && x < heads[0].x_org + heads[0].width &&
                       y >= heads[0].y_org && y < heads[0].y_org + heads[0].height);
    XFree(heads);
    return primary;
}

}  // namespace zelm
