#include "platform/x11/SaverWindow.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>
#include <cstdlib>

#include "platform/posix/Log.h"
#include "platform/x11/X11Application.h"

// Xlib's macros clash with Qt's names: it comes last.
#include <X11/Xlib.h>
#include <X11/extensions/Xinerama.h>
#include <xcb/xcb.h>
// Not used here, and they are also Qt's event types.
#undef FocusIn
#undef FocusOut

namespace zelm {

// A bare window: Qt paints nothing into it (no backing store of the screen's size to fill and
// send); the X server paints it black (see CreateTopmostWindow) and the player draws inside.
class SaverSurface : public QWindow {
  public:
    explicit SaverSurface(CSaverWnd*& saver) : m_saver(saver) {
        setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                 Qt::WindowStaysOnTopHint);
        QObject::connect(this, &QWindow::activeChanged,
                         [this] { m_saver->OnActivate(isActive()); });
    }

  protected:
    void mouseMoveEvent(QMouseEvent*) override { m_saver->OnMouseMove(); }
    void mousePressEvent(QMouseEvent* event) override {
        // The three main buttons close; the wheel and the extra buttons do not.
        const auto button = event->button();
        if (button == Qt::LeftButton || button == Qt::RightButton || button == Qt::MiddleButton) {
            m_saver->OnKeyOrButtonDown();
        }
    }
    void keyPressEvent(QKeyEvent*) override { m_saver->OnKeyOrButtonDown(); }
    bool event(QEvent* event) override {
        switch (event->type()) {
            case QEvent::Close:
                // Only the saver's own rules close it.
                event->ignore();
                return true;
            case QEvent::FocusIn:
            case QEvent::FocusOut:
                // Qt would tell assistive tools, and to find them first connect to the
                // session's message bus (a wait of its own when there is none). There is
                // nothing here to read out; the password prompt is an ordinary dialog.
                return true;
            default:
                return QWindow::event(event);
        }
    }

  private:
    CSaverWnd*& m_saver;
};

QtSaverPlatform::QtSaverPlatform() {
    // One timer for the lock and the saver's ticks: each wake-up of an idle saver costs.
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        KeepLock();
        if (m_saverTicks && !m_closed)
            m_saver->OnTimer(kPlaybackTimerId);
    });
}

QtSaverPlatform::~QtSaverPlatform() {
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    if (m_holdsInput) {
        if (Display* display = QtX11Display()) {
            XUngrabKeyboard(display, CurrentTime);
            XUngrabPointer(display, CurrentTime);
            XFlush(display);
        }
    }
}

bool QtSaverPlatform::CreateTopmostWindow(CSaverWnd& saver) {
    if (!EnsureX11Application())
        return false;
    m_saver = &saver;
    m_surface = std::make_unique<SaverSurface>(m_saver);
    m_surface->create();
    m_window = static_cast<Window>(m_surface->winId());  // the X window exists now
    m_grabWindow = m_window;
    if (Display* display = QtX11Display()) {
        // The server paints the window black, and what a closing video window uncovers.
        XSetWindowBackground(display, m_window, BlackPixel(display, DefaultScreen(display)));
        // Every window mapped, raised or moved on the screen is reported, so that ours goes
        // back above it (see nativeEventFilter).
        const Window root = DefaultRootWindow(display);
        XWindowAttributes attributes{};
        XGetWindowAttributes(display, root, &attributes);
        XSelectInput(display, root, attributes.your_event_mask | SubstructureNotifyMask);
        XFlush(display);
    }
    QCoreApplication::instance()->installNativeEventFilter(this);
    return true;
}

WindowHandle QtSaverPlatform::Handle() {
    return m_surface ? static_cast<WindowHandle>(m_surface->winId()) : 0;
}

namespace {

// The monitors as the X server lays them out: the primary first, then the bounding box of all.
// Xinerama answers on servers with RandR too, and also on those with Xinerama alone, where Qt
// sees a single screen over every monitor.
struct MonitorLayout {
    QRect primary;
    QRect all;
};

MonitorLayout Monitors() {
    MonitorLayout layout;
    Display* display = QtX11Display();
    int count = 0;
    XineramaScreenInfo* heads =
        display && XineramaIsActive(display) ? XineramaQueryScreens(display, &count) : nullptr;
    for (int i = 0; i < count; ++i) {
        const QRect head(heads[i].x_org, heads[i].y_org, heads[i].width, heads[i].height);
        if (i == 0)
            layout.primary = head;
        layout.all = layout.all.united(head);
    }
    if (heads)
        XFree(heads);
    if (count == 0) {
        layout.primary = QGuiApplication::primaryScreen()->geometry();
        layout.all = QGuiApplication::primaryScreen()->virtualGeometry();
    }
    return layout;
}

}  // namespace

Rect QtSaverPlatform::DesktopClipBox() {
    const QRect all = Monitors().all;
    return {all.left(), all.top(), all.left() + all.width(), all.top() + all.height()};
}

int QtSaverPlatform::ScreenWidth() {
    return Monitors().primary.width();
}

int QtSaverPlatform::ScreenHeight() {
    return Monitors().primary.height();
}

Point QtSaverPlatform::ScreenOrigin() {
    const QRect primary = Monitors().primary;
    return {primary.left(), primary.top()};
}

void QtSaverPlatform::MoveWindow(int left, int top, int width, int height) {
    m_surface->setGeometry(left, top, width, height);
    m_surface->show();
    m_surface->raise();
    m_surface->requestActivate();
    QApplication::processEvents();  // mapped before playback places its picture in it
    // From the first map to the close the window holds the keyboard and pointer, whatever
    // playback does; until it has them it tries again at every tick.
    TryGrab();
    m_timer.start(kSaverTickMs);
}

void QtSaverPlatform::ShowCursor(bool show) {
    m_cursorCount += show ? 1 : -1;
    if (!m_surface)
        return;
    if (m_cursorCount < 0) {
        m_surface->setCursor(Qt::BlankCursor);
    } else {
        m_surface->unsetCursor();
    }
}

Point QtSaverPlatform::GetCursorPos() {
    const QPoint p = QCursor::pos();
    return {p.x(), p.y()};
}

void QtSaverPlatform::SetCursorPos(Point position) {
    Display* display = QtX11Display();
    if (!display)
        return;
    // The server keeps the pointer on the screen: a point past the edge lands on it.
    XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, position.x, position.y);
    XFlush(display);
}

void QtSaverPlatform::TryGrab() {
    xcb_connection_t* connection = QtXcbConnection();
    if (!connection || !m_grabWindow)
        return;
    // Both asked at once and answered in one round trip: this runs at every tick.
    const auto window = static_cast<xcb_window_t>(m_grabWindow);
    const xcb_grab_keyboard_cookie_t keyboard = xcb_grab_keyboard(
        connection, 0, window, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    const xcb_grab_pointer_cookie_t pointer = xcb_grab_pointer(
        connection, 0, window,
        XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
            XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_ENTER_WINDOW |
            XCB_EVENT_MASK_LEAVE_WINDOW,
        XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME);
    xcb_grab_keyboard_reply_t* keyboardReply =
        xcb_grab_keyboard_reply(connection, keyboard, nullptr);
    xcb_grab_pointer_reply_t* pointerReply = xcb_grab_pointer_reply(connection, pointer, nullptr);
    m_holdsInput = keyboardReply && keyboardReply->status == XCB_GRAB_STATUS_SUCCESS &&
                   pointerReply && pointerReply->status == XCB_GRAB_STATUS_SUCCESS;
    const bool gone = (keyboardReply && keyboardReply->status == XCB_GRAB_STATUS_NOT_VIEWABLE) ||
                      (pointerReply && pointerReply->status == XCB_GRAB_STATUS_NOT_VIEWABLE);
    std::free(keyboardReply);
    std::free(pointerReply);
    // The prompt that held the grab has left the screen before it handed the grab back (a tick
    // can come between its close and the hand-over): the lock goes back on our own window at
    // once, instead of reading as a grab another program kept.
    if (!m_holdsInput && gone && m_grabWindow != m_window) {
        m_grabWindow = m_window;
        TryGrab();
    }
}

void QtSaverPlatform::KeepLock() {
    if (m_closed)
        return;
    // Taken at every tick until we hold it. The server says when a grab of ours ends (see
    // nativeEventFilter); once a second it is taken again anyway, in case a grab ended in a way
    // we were not told of (a window of ours that grabbed and let go). Grabbing again what we
    // hold changes nothing and sends no focus or crossing events.
    if (!m_holdsInput || ++m_ticksSinceGrab >= kTicksPerSecond) {
        m_ticksSinceGrab = 0;
        TryGrab();
    }
    // A grab refused for a moment (a menu closing, a client going) is no news.
    if (!m_holdsInput && ++m_refusedGrabs == kTicksPerSecond)
        LogLine("another program holds the keyboard or pointer; trying again");
}

void QtSaverPlatform::RaiseOurs() {
    Display* display = QtX11Display();
    if (!display || !m_window || m_closed)
        return;
    XRaiseWindow(display, m_window);
    if (m_grabWindow != m_window)
        XRaiseWindow(display, m_grabWindow);  // the prompt stays over the saver
    XFlush(display);
}

bool QtSaverPlatform::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
    if (type != "xcb_generic_event_t" || !m_window)
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    Window window = 0;
    switch (event->response_type & 0x7f) {
        case XCB_MAP_NOTIFY:
            window = reinterpret_cast<const xcb_map_notify_event_t*>(event)->window;
            break;
        case XCB_CONFIGURE_NOTIFY:
            window = reinterpret_cast<const xcb_configure_notify_event_t*>(event)->window;
            break;
        case XCB_FOCUS_OUT: {
            // The keyboard grab ended (and so, here, the lock): taken again at the next tick.
            const auto* focus = reinterpret_cast<const xcb_focus_out_event_t*>(event);
            if (focus->event == m_grabWindow && focus->mode == XCB_NOTIFY_MODE_UNGRAB)
                m_holdsInput = false;
            return false;
        }
        case XCB_LEAVE_NOTIFY: {
            const auto* leave = reinterpret_cast<const xcb_leave_notify_event_t*>(event);
            if (leave->event == m_grabWindow && leave->mode == XCB_NOTIFY_MODE_UNGRAB)
                m_holdsInput = false;
            return false;
        }
        case XCB_UNMAP_NOTIFY:
            // Another client may unmap our window, which also ends our grab: map it again; the
            // next tick takes the grab again.
            if (reinterpret_cast<const xcb_unmap_notify_event_t*>(event)->window == m_window &&
                !m_closed) {
                m_holdsInput = false;
                if (Display* display = QtX11Display())
                    XMapRaised(display, m_window);
            }
            return false;
        default:
            return false;
    }
    // Any other top-level window that shows or moves goes under ours again.
    if (window != m_window && window != m_grabWindow)
        RaiseOurs();
    return false;
}

bool QtSaverPlatform::SetScreenSaverRunning(bool running) {
    // X has no such flag; the grab does not follow it (see MoveWindow).
    const bool previous = m_running;
    m_running = running;
    return previous;
}

void QtSaverPlatform::GrabFor(WindowHandle window) {
    m_grabWindow = window ? static_cast<Window>(window) : m_window;
    TryGrab();
    RaiseOurs();
}

void QtSaverPlatform::SetTimer(int milliseconds) {
    m_saverTicks = true;
    m_timer.start(milliseconds);
}

void QtSaverPlatform::PostClose() {
    QMetaObject::invokeMethod(
        m_surface.get(), [this] { m_saver->OnClose(); }, Qt::QueuedConnection);
}

void QtSaverPlatform::HideWindow() {
    m_surface->hide();
}

void QtSaverPlatform::DestroyWindow() {
    Close(0);
}

void QtSaverPlatform::DestroyWindowNotLocked() {
    LogLine("another program kept the keyboard and pointer: the screen could not be locked");
    Close(1);
}

void QtSaverPlatform::Close(int exitCode) {
    m_timer.stop();
    m_closed = true;
    m_exitCode = exitCode;
    if (Display* display = QtX11Display(); display && m_holdsInput) {
        XUngrabKeyboard(display, CurrentTime);
        XUngrabPointer(display, CurrentTime);
        XFlush(display);
    }
    m_holdsInput = false;
    if (m_surface)
        m_surface->hide();
    QCoreApplication::exit(exitCode);
}

}  // namespace zelm
