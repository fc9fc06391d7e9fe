#include "platform/x11/SaverWindow.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>

#include <chrono>
#include <thread>

#include "platform/posix/Log.h"
#include "platform/x11/X11Application.h"

// Xlib's macros clash with Qt's names: it comes last.
#include <X11/Xlib.h>
#include <X11/extensions/Xinerama.h>

namespace zelm {

class SaverWidget : public QWidget {
  public:
    explicit SaverWidget(CSaverWnd*& saver)
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                               Qt::WindowStaysOnTopHint),
          m_saver(saver) {
        setAttribute(Qt::WA_NativeWindow);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAutoFillBackground(true);
        QPalette black = palette();
        black.setColor(QPalette::Window, Qt::black);
        setPalette(black);
        setMouseTracking(true);
        setFocusPolicy(Qt::StrongFocus);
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
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::ActivationChange)
            m_saver->OnActivate(isActiveWindow());
        QWidget::changeEvent(event);
    }
    void closeEvent(QCloseEvent* event) override {
        // Only the saver's own rules close it.
        event->ignore();
    }

  private:
    CSaverWnd*& m_saver;
};

QtSaverPlatform::QtSaverPlatform() {
    QObject::connect(&m_timer, &QTimer::timeout, [this] { m_saver->OnTimer(kPlaybackTimerId); });
}

QtSaverPlatform::~QtSaverPlatform() {
    if (m_running)
        SetScreenSaverRunning(false);
}

bool QtSaverPlatform::CreateTopmostWindow(CSaverWnd& saver) {
    if (!EnsureX11Application())
        return false;
    m_saver = &saver;
    m_widget = std::make_unique<SaverWidget>(m_saver);
    const auto window = static_cast<Window>(m_widget->winId());  // the X window exists now
    // The server itself paints what a closing video window uncovers black at once: the next
    // file's build holds the event loop for a moment, and Qt could not repaint until then.
    if (Display* display = QtX11Display()) {
        XSetWindowBackground(display, window, BlackPixel(display, DefaultScreen(display)));
        XFlush(display);
    }
    return true;
}

WindowHandle QtSaverPlatform::Handle() {
    return m_widget ? static_cast<WindowHandle>(m_widget->winId()) : 0;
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

void QtSaverPlatform::MoveWindow(int left, int top, int width, int height) {
    m_widget->setGeometry(left, top, width, height);
    m_widget->show();
    m_widget->raise();
    QApplication::processEvents();  // mapped before playback places its picture in it
}

void QtSaverPlatform::ShowCursor(bool show) {
    m_cursorCount += show ? 1 : -1;
    if (!m_widget)
        return;
    if (m_cursorCount < 0) {
        m_widget->setCursor(Qt::BlankCursor);
    } else {
        m_widget->unsetCursor();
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

bool QtSaverPlatform::Grab(unsigned long window) {
    Display* display = QtX11Display();
    if (!display || !window)
        return false;
    // Another client may hold a grab for a moment (a menu closing): try for about a second.
    for (int attempt = 0; attempt < 50; ++attempt) {
        const int keyboard =
            XGrabKeyboard(display, window, False, GrabModeAsync, GrabModeAsync, CurrentTime);
        const int pointer = XGrabPointer(display, window, False,
                                         ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                                             EnterWindowMask | LeaveWindowMask,
                                         GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
        if (keyboard == GrabSuccess && pointer == GrabSuccess)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

bool QtSaverPlatform::SetScreenSaverRunning(bool running) {
    const bool previous = m_running;
    Display* display = QtX11Display();
    if (running && !m_running) {
        if (!Grab(static_cast<unsigned long>(Handle()))) {
            LogLine("could not take the keyboard and pointer");
        }
    } else if (!running && m_running && display) {
        XUngrabKeyboard(display, CurrentTime);
        XUngrabPointer(display, CurrentTime);
        XFlush(display);
    }
    m_running = running;
    return previous;
}

void QtSaverPlatform::GrabFor(WindowHandle window) {
    if (m_running)
        Grab(static_cast<unsigned long>(window ? window : Handle()));
}

void QtSaverPlatform::SetTimer(int milliseconds) {
    m_timer.start(milliseconds);
}

void QtSaverPlatform::PostClose() {
    QMetaObject::invokeMethod(
        m_widget.get(), [this] { m_saver->OnClose(); }, Qt::QueuedConnection);
}

void QtSaverPlatform::DestroyWindow() {
    m_timer.stop();
    if (m_running)
        SetScreenSaverRunning(false);
    if (m_widget)
        m_widget->hide();
    QCoreApplication::exit(0);
}

}  // namespace zelm
