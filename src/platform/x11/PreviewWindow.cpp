#include "platform/x11/PreviewWindow.h"

#include <unistd.h>

#include <QCoreApplication>
#include <cstdio>

#include "platform/x11/X11Application.h"
#include "platform/x11/XErrorTrap.h"

// Xlib's macros clash with Qt's names: it comes last.
#include <X11/Xlib.h>

namespace zelm {

PreviewParent FindPreviewParent(WindowHandle parent) {
    _XDisplay* display = XOpenDisplay(nullptr);
    if (!display)
        return PreviewParent::kNoDisplay;
    IgnoreXErrors();  // an id that names no window is an answer
    XWindowAttributes attributes{};
    const bool there = XGetWindowAttributes(display, static_cast<Window>(parent), &attributes);
    XCloseDisplay(display);
    return there ? PreviewParent::kThere : PreviewParent::kNoWindow;
}

QtPreviewPlatform::QtPreviewPlatform() {
    QObject::connect(&m_timer, &QTimer::timeout, [this] { m_preview->OnTimer(kPlaybackTimerId); });
}

QtPreviewPlatform::~QtPreviewPlatform() {
    m_watchNotifier.reset();
    if (m_watch)
        XCloseDisplay(m_watch);
}

bool QtPreviewPlatform::GetClientRect(WindowHandle parent, Rect& rect) {
    if (!m_watch)
        m_watch = XOpenDisplay(nullptr);
    if (!m_watch || parent <= 0)
        return false;
    IgnoreXErrors();  // a handle that names no window is an answer, not a crash
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(m_watch, static_cast<Window>(parent), &attributes))
        return false;
    rect = {0, 0, attributes.width, attributes.height};
    return true;
}

bool QtPreviewPlatform::CreateChildWindow(WindowHandle parent, const Rect& rect,
                                          CPreviewWnd& window) {
    if (rect.right <= 0 || rect.bottom <= 0 || !EnsureX11Application())
        return false;
    if (!m_watch && !(m_watch = XOpenDisplay(nullptr)))
        return false;
    m_preview = &window;
    IgnoreXErrors();  // the parent may go at any time
    // No background: the server leaves what the parent drew where the window lies.
    XSetWindowAttributes attributes{};
    attributes.background_pixmap = None;
    m_window = XCreateWindow(m_watch, static_cast<Window>(parent), rect.left, rect.top,
                             static_cast<unsigned>(rect.right - rect.left),
                             static_cast<unsigned>(rect.bottom - rect.top), 0, CopyFromParent,
                             InputOutput, CopyFromParent, CWBackPixmap, &attributes);
    XMapWindow(m_watch, m_window);
    XSync(m_watch, False);
    WatchParent(parent);
    return true;
}

void QtPreviewPlatform::WatchParent(WindowHandle parent) {
    XSelectInput(m_watch, static_cast<Window>(parent), StructureNotifyMask);
    XFlush(m_watch);
    m_watchNotifier =
        std::make_unique<QSocketNotifier>(ConnectionNumber(m_watch), QSocketNotifier::Read);
    const Window watched = static_cast<Window>(parent);
    QObject::connect(m_watchNotifier.get(), &QSocketNotifier::activated, [this, watched] {
        while (XPending(m_watch)) {
            XEvent event;
            XNextEvent(m_watch, &event);
            if (event.type == DestroyNotify && event.xdestroywindow.window == watched) {
                // Our window went with it; the end of the process releases the player.
                std::fflush(nullptr);
                _exit(0);
            }
        }
    });
}

WindowHandle QtPreviewPlatform::Handle() {
    return static_cast<WindowHandle>(m_window);
}

void QtPreviewPlatform::SetTimer(int milliseconds) {
    m_timer.start(milliseconds);
}

void QtPreviewPlatform::DestroyWindow() {
    if (m_window) {
        IgnoreXErrors();  // the parent may be gone already
        XUnmapWindow(m_watch, m_window);
        XFlush(m_watch);
    }
}

void QtPreviewPlatform::ExitProcess(int exitCode) {
    std::fflush(nullptr);
    _exit(exitCode);
}

void QtPreviewPlatform::PostQuitMessage(int exitCode) {
    QCoreApplication::exit(exitCode);
}

}  // namespace zelm
