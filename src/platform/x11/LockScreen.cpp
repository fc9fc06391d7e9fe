#include "platform/x11/LockScreen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xcomposite.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>

#include "base/Wipe.h"
#include "platform/posix/Log.h"
#include "platform/x11/XErrorTrap.h"

namespace zelm {

namespace {

// Events handled in one go before the loop's other sources get their turn: a client that moves
// our window without end cannot starve input or the player.
constexpr int kEventsPerWake = 256;
constexpr long kPointerEvents = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;

}  // namespace

// The monitors as the X server lays them out: the primary first, then the bounding box of all.
struct X11LockPlatform::Monitors {
    Rect primary{};
    Rect all{};
};

X11LockPlatform::X11LockPlatform(EventLoop& loop) : m_loop(loop) {}

X11LockPlatform::~X11LockPlatform() {
    if (!m_display)
        return;
    m_loop.Unwatch(ConnectionNumber(m_display));
    m_loop.BeforeEachWait(nullptr);
    IgnoreXErrors();
    XUngrabKeyboard(m_display, CurrentTime);
    XUngrabPointer(m_display, CurrentTime);
    if (m_inputContext)
        XDestroyIC(static_cast<XIC>(m_inputContext));
    if (m_inputMethod)
        XCloseIM(static_cast<XIM>(m_inputMethod));
    if (m_cover)
        XDestroyWindow(m_display, m_cover);
    if (m_overlay)
        XCompositeReleaseOverlayWindow(m_display, m_root);
    XCloseDisplay(m_display);
}

bool X11LockPlatform::Open() {
    m_display = XOpenDisplay(nullptr);
    if (!m_display)
        return false;
    // A window of ours that another client destroys is an error answer, not our end.
    IgnoreXErrors();
    m_root = DefaultRootWindow(m_display);
    int event = 0, error = 0, major = 0, minor = 2;
    m_overlay = XCompositeQueryExtension(m_display, &event, &error) &&
                XCompositeQueryVersion(m_display, &major, &minor) && (major > 0 || minor >= 3);
    m_parent = m_overlay ? XCompositeGetOverlayWindow(m_display, m_root) : m_root;
    if (!m_parent) {
        m_overlay = false;
        m_parent = m_root;
    }
    int randrError = 0;
    if (!XRRQueryExtension(m_display, &m_randrEvent, &randrError))
        m_randrEvent = -1;
    m_loop.Watch(ConnectionNumber(m_display), [this] { HandleEvents(); });
    // Xlib reads events into a queue of its own while it waits for a reply: what is there
    // gets its turn before the loop sleeps.
    m_loop.BeforeEachWait([this] {
        XFlush(m_display);
        if (XQLength(m_display) > 0)
            m_loop.Post([this] { HandleEvents(); });
    });
    return true;
}

bool X11LockPlatform::CreateTopmostWindow(CSaverWnd& saver) {
    if (!m_display)
        return false;
    m_saver = &saver;
    const int screen = DefaultScreen(m_display);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = BlackPixel(m_display, screen);
    attributes.event_mask = StructureNotifyMask | VisibilityChangeMask;
    const unsigned long mask = CWOverrideRedirect | CWBackPixel | CWEventMask;
    m_cover = XCreateWindow(m_display, m_parent, 0, 0,
                            static_cast<unsigned>(DisplayWidth(m_display, screen)),
                            static_cast<unsigned>(DisplayHeight(m_display, screen)), 0,
                            CopyFromParent, InputOutput, CopyFromParent, mask, &attributes);
    attributes.event_mask = StructureNotifyMask;
    m_window = XCreateWindow(m_display, m_cover, 0, 0, 1, 1, 0, CopyFromParent, InputOutput,
                             CopyFromParent, mask, &attributes);
    XStoreName(m_display, m_cover, "zelm: locked screen");
    // The root's size and the monitors on it: the cover grows with the screen, and the
    // picture's place follows the monitors. Without the overlay window every window mapped,
    // raised or moved on the screen is reported too, so that ours goes back above it.
    XSelectInput(m_display, m_root, StructureNotifyMask | (m_overlay ? 0 : SubstructureNotifyMask));
    if (m_randrEvent >= 0) {
        XRRSelectInput(
            m_display, m_root,
            RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
    }
    if (m_overlay) {
        // Any client can fetch the overlay window: unmapped, moved or given a window of its
        // own above ours, it is put back.
        XSelectInput(m_display, m_parent, StructureNotifyMask | SubstructureNotifyMask);
    }
    static const char empty[1] = {0};
    const Pixmap nothing = XCreateBitmapFromData(m_display, m_root, empty, 1, 1);
    XColor black{};
    m_blank = XCreatePixmapCursor(m_display, nothing, nothing, &black, &black, 0, 0);
    XFreePixmap(m_display, nothing);
    m_arrow = XCreateFontCursor(m_display, XC_left_ptr);
    // The text a key types, in the user's locale, with compose sequences; without an input
    // method the key's Latin-1 text.
    XSetLocaleModifiers("@im=none");
    if (XIM method = XOpenIM(m_display, nullptr, nullptr, nullptr)) {
        m_inputMethod = method;
        m_inputContext = XCreateIC(method, XNInputStyle, XIMPreeditNothing | XIMStatusNothing,
                                   XNClientWindow, m_cover, XNFocusWindow, m_cover, nullptr);
    }
    XSync(m_display, False);
    return m_cover && m_window;
}

X11LockPlatform::Monitors X11LockPlatform::Layout() {
    Monitors layout;
    int count = 0;
    XineramaScreenInfo* heads =
        XineramaIsActive(m_display) ? XineramaQueryScreens(m_display, &count) : nullptr;
    for (int i = 0; i < count; ++i) {
        const Rect head{heads[i].x_org, heads[i].y_org, heads[i].x_org + heads[i].width,
                        heads[i].y_org + heads[i].height};
        if (i == 0) {
            layout.primary = layout.all = head;
            continue;
        }
        layout.all = {std::min(layout.all.left, head.left), std::min(layout.all.top, head.top),
                      std::max(layout.all.right, head.right),
                      std::max(layout.all.bottom, head.bottom)};
    }
    if (heads)
        XFree(heads);
    if (count == 0) {
        const int screen = DefaultScreen(m_display);
        layout.primary =
            layout.all = {0, 0, DisplayWidth(m_display, screen), DisplayHeight(m_display, screen)};
    }
    return layout;
}

Rect X11LockPlatform::DesktopClipBox() {
    return Layout().all;
}

int X11LockPlatform::ScreenWidth() {
    const Rect primary = Layout().primary;
    return primary.right - primary.left;
}

int X11LockPlatform::ScreenHeight() {
    const Rect primary = Layout().primary;
    return primary.bottom - primary.top;
}

Point X11LockPlatform::ScreenOrigin() {
    const Rect primary = Layout().primary;
    return {primary.left, primary.top};
}

void X11LockPlatform::MoveWindow(int left, int top, int width, int height) {
    m_place = {left, top, left + width, top + height};
    XMoveResizeWindow(m_display, m_window, left, top, static_cast<unsigned>(width),
                      static_cast<unsigned>(height));
    if (!m_mapped) {
        m_mapped = true;
        XMapWindow(m_display, m_window);
        XMapRaised(m_display, m_cover);
        // From the first map to the close the root's keyboard and pointer are ours, whatever
        // playback does; until they are, the grab is tried again at every tick.
        TryGrab();
        m_loop.SetTimer(kSaverTickMs, [this] { Tick(); });
    }
    XSync(m_display, False);  // mapped before playback places its picture in it
}

void X11LockPlatform::ShowCursor(bool show) {
    m_cursorCount += show ? 1 : -1;
    if (!m_display || !m_cover)
        return;
    const Cursor cursor = m_cursorCount < 0 ? m_blank : m_arrow;
    XDefineCursor(m_display, m_cover, cursor);
    XDefineCursor(m_display, m_window, cursor);
    if (m_holdsInput)
        XChangeActivePointerGrab(m_display, kPointerEvents, cursor, CurrentTime);
    XFlush(m_display);
}

Point X11LockPlatform::GetCursorPos() {
    Window root = 0, child = 0;
    int x = 0, y = 0, windowX = 0, windowY = 0;
    unsigned int buttons = 0;
    XQueryPointer(m_display, m_root, &root, &child, &x, &y, &windowX, &windowY, &buttons);
    return {x, y};
}

void X11LockPlatform::SetCursorPos(Point position) {
    // The server keeps the pointer on the screen: a point past the edge lands on it.
    XWarpPointer(m_display, None, m_root, 0, 0, 0, 0, position.x, position.y);
    XFlush(m_display);
}

void X11LockPlatform::TryGrab() {
    const Cursor cursor = m_cursorCount < 0 ? m_blank : m_arrow;
    const int keyboard =
        XGrabKeyboard(m_display, m_root, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    const int pointer = XGrabPointer(m_display, m_root, False, kPointerEvents, GrabModeAsync,
                                     GrabModeAsync, None, cursor, CurrentTime);
    m_holdsInput = keyboard == GrabSuccess && pointer == GrabSuccess;
}

void X11LockPlatform::KeepLock() {
    if (m_closed)
        return;
    // Taken at every tick until we hold it, and once a second anyway: grabbing again what we
    // hold changes nothing and sends no focus or crossing events.
    if (!m_holdsInput || ++m_ticksSinceGrab >= kTicksPerSecond) {
        m_ticksSinceGrab = 0;
        TryGrab();
    }
    // A grab refused for a moment (a menu closing, a client going) is no news.
    if (!m_holdsInput && ++m_refusedGrabs == kTicksPerSecond)
        LogLine("another program holds the keyboard or pointer; trying again");
    // A saver without ticks (nothing to play) leaves the lock asleep once the grab is held: no
    // other client can take a grab we hold on the root.
    if (m_holdsInput && !m_saverTicks)
        m_loop.SetTimer(0, nullptr);
}

void X11LockPlatform::Restore(unsigned long window) {
    if (m_closed || m_hidden || !m_mapped)
        return;
    XWindowAttributes now{};
    if (!XGetWindowAttributes(m_display, window, &now))
        return;
    const int screen = DefaultScreen(m_display);
    const Rect wanted = window == m_cover ? Rect{0, 0, DisplayWidth(m_display, screen),
                                                 DisplayHeight(m_display, screen)}
                                          : m_place;
    if (now.x != wanted.left || now.y != wanted.top || now.width != wanted.right - wanted.left ||
        now.height != wanted.bottom - wanted.top || now.border_width != 0) {
        XSetWindowBorderWidth(m_display, window, 0);
        XMoveResizeWindow(m_display, window, wanted.left, wanted.top,
                          static_cast<unsigned>(wanted.right - wanted.left),
                          static_cast<unsigned>(wanted.bottom - wanted.top));
    }
    if (now.map_state == IsUnmapped)
        XMapWindow(m_display, window);
    if (window == m_cover)
        XRaiseWindow(m_display, m_cover);
}

void X11LockPlatform::RestoreOverlay() {
    if (m_closed || m_hidden || !m_mapped || !m_overlay)
        return;
    XWindowAttributes now{};
    if (!XGetWindowAttributes(m_display, m_parent, &now))
        return;
    const int screen = DefaultScreen(m_display);
    const int width = DisplayWidth(m_display, screen);
    const int height = DisplayHeight(m_display, screen);
    if (now.x != 0 || now.y != 0 || now.width != width || now.height != height ||
        now.border_width != 0) {
        XSetWindowBorderWidth(m_display, m_parent, 0);
        XMoveResizeWindow(m_display, m_parent, 0, 0, static_cast<unsigned>(width),
                          static_cast<unsigned>(height));
    }
    if (now.map_state == IsUnmapped)
        XMapWindow(m_display, m_parent);
}

void X11LockPlatform::ScreenChanged() {
    // One change of the screen comes as several events: the layout is read again once.
    if (m_screenChangeDue || m_closed)
        return;
    m_screenChangeDue = true;
    m_loop.Post([this] {
        m_screenChangeDue = false;
        if (m_closed || !m_mapped)
            return;
        RestoreOverlay();
        Restore(m_cover);
        if (m_saver)
            m_saver->OnDisplayChange();
        XFlush(m_display);
    });
}

void X11LockPlatform::HandleEvents() {
    XEvent event;
    for (int i = 0; i < kEventsPerWake && !m_closed && XPending(m_display) > 0; ++i) {
        XNextEvent(m_display, &event);
        if (m_randrEvent >= 0 && (event.type == m_randrEvent + RRScreenChangeNotify ||
                                  event.type == m_randrEvent + RRNotify)) {
            XRRUpdateConfiguration(&event);  // Xlib's idea of the screen's size
            ScreenChanged();
            continue;
        }
        switch (event.type) {
            case KeyPress:
                if (m_onKey) {
                    Forward(&event.xkey);
                } else if (m_saver) {
                    m_saver->OnKeyOrButtonDown();
                }
                break;
            case ButtonPress:
                // The three main buttons close; the wheel and the extra buttons do not.
                if (event.xbutton.button >= Button1 && event.xbutton.button <= Button3 && m_saver)
                    m_saver->OnKeyOrButtonDown();
                break;
            case MotionNotify:
                // Only where the pointer is now matters.
                while (XCheckTypedEvent(m_display, MotionNotify, &event)) {
                }
                if (m_saver)
                    m_saver->OnMouseMove();
                break;
            case ConfigureNotify:
            case MapNotify:
            case UnmapNotify:
            case ReparentNotify: {
                // Another client changed our windows: put them back. Any other window that
                // shows or moves goes under ours again.
                const Window changed = event.xany.type == ConfigureNotify ? event.xconfigure.window
                                       : event.type == MapNotify          ? event.xmap.window
                                       : event.type == UnmapNotify        ? event.xunmap.window
                                                                          : event.xreparent.window;
                if (event.type == ReparentNotify && (changed == m_cover || changed == m_window)) {
                    const Window home = changed == m_cover ? m_parent : m_cover;
                    if (event.xreparent.parent != home && !m_closed)
                        XReparentWindow(m_display, changed, home, 0, 0);
                }
                if (changed == m_root) {
                    XRRUpdateConfiguration(&event);
                    ScreenChanged();
                } else if (changed == m_cover || changed == m_window) {
                    Restore(changed);
                } else if (m_overlay && changed == m_parent) {
                    RestoreOverlay();
                } else if (m_mapped && !m_hidden && !m_closed) {
                    // Another window shows or moves beside ours (on the screen, or in the
                    // overlay window): it goes under ours again.
                    XRaiseWindow(m_display, m_cover);
                }
                break;
            }
            case VisibilityNotify:
                if (event.xvisibility.state != VisibilityUnobscured && m_mapped && !m_hidden &&
                    !m_closed) {
                    XRaiseWindow(m_display, m_cover);
                }
                break;
            default:
                break;
        }
        WipeBytes(&event, sizeof event);  // a key's code is a piece of a password
    }
    XFlush(m_display);
}

void X11LockPlatform::Forward(void* keyEvent) {
    auto* key = static_cast<XKeyEvent*>(keyEvent);
    ForwardedKey forwarded;
    KeySym symbol = NoSymbol;
    int size = 0;
    if (m_inputContext) {
        Status status = 0;
        size = Xutf8LookupString(static_cast<XIC>(m_inputContext), key, forwarded.text,
                                 sizeof forwarded.text, &symbol, &status);
        if (status != XLookupChars && status != XLookupBoth)
            size = 0;
        if (status != XLookupKeySym && status != XLookupBoth)
            symbol = NoSymbol;
    } else {
        size = XLookupString(key, forwarded.text, sizeof forwarded.text, &symbol, nullptr);
    }
    forwarded.textSize = static_cast<std::uint8_t>(size > 0 ? size : 0);
    forwarded.keysym = static_cast<std::uint32_t>(symbol);
    forwarded.shift = key->state & ShiftMask;
    forwarded.control = key->state & ControlMask;
    forwarded.alt = key->state & Mod1Mask;
    if (symbol != NoSymbol || forwarded.textSize > 0)
        m_onKey(forwarded);
    WipeBytes(&forwarded, sizeof forwarded);
}

void X11LockPlatform::TakeIn(unsigned long window) {
    if (!m_display || !m_cover || m_closed)
        return;
    XWindowAttributes place{};
    if (!XGetWindowAttributes(m_display, window, &place))
        return;
    // The cover lies at the root's origin: the place stays the same.
    XReparentWindow(m_display, window, m_cover, place.x, place.y);
    XRaiseWindow(m_display, window);
    XFlush(m_display);
}

bool X11LockPlatform::SetScreenSaverRunning(bool running) {
    // X has no such flag; the grab does not follow it (see MoveWindow).
    const bool previous = m_running;
    m_running = running;
    return previous;
}

void X11LockPlatform::SetTimer(int milliseconds) {
    m_saverTicks = milliseconds > 0;
    // Stopped, the timer still runs for the grab until it is held (see KeepLock).
    if (m_saverTicks || !m_holdsInput)
        m_loop.SetTimer(m_saverTicks ? milliseconds : kSaverTickMs, [this] { Tick(); });
    else
        m_loop.SetTimer(0, nullptr);
}

void X11LockPlatform::Tick() {
    // One timer for the lock and the saver's ticks: each wake-up of an idle saver costs.
    KeepLock();
    if (m_saverTicks && !m_closed)
        m_saver->OnTimer(kPlaybackTimerId);
}

void X11LockPlatform::PostClose() {
    m_loop.Post([this] {
        if (!m_closed)
            m_saver->OnClose();
    });
}

void X11LockPlatform::HideWindow() {
    m_hidden = true;
    if (m_cover)
        XUnmapWindow(m_display, m_cover);
    XFlush(m_display);
}

void X11LockPlatform::Close(int exitCode) {
    if (m_closed)
        return;
    m_closed = true;
    m_exitCode = exitCode;
    m_loop.SetTimer(0, nullptr);
    if (m_display) {
        XUngrabKeyboard(m_display, CurrentTime);
        XUngrabPointer(m_display, CurrentTime);
        m_holdsInput = false;
        if (m_cover)
            XUnmapWindow(m_display, m_cover);
        XSync(m_display, False);
    }
    m_loop.Exit(exitCode);
}

}  // namespace zelm
