/*
 * Talks to an X server through Xlib to make, move and find windows, read colours back from the
 * screen, and test or take input grabs. TestScreen and KeyRecorder each own one connection, kept
 * as a void pointer and cast back to Display where it is used. Xlib buffers requests, so the
 * methods that change a window or a grab end with XSync, and other clients see the change once
 * they return. WatchColours polls PixelAt and names what it finds through Rgb::Name. FindWindow
 * and Pixels swap Xlib's error handler, which belongs to the whole process, so they must not
 * overlap on two threads.
 */
#include "Screen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>
#include <X11/extensions/Xfixes.h>

#include <cstdio>

#include "Media.h"  // WaitUntil

namespace zelm::test {

// A channel is lit above 180 and dark from 0 to 69; between the two it is neither, so a blend
// during a fade gets no name. (250,240,10) is yellow, but (200,100,0) is "" because its green is
// neither. Black, white and the -1 of an unread pixel match no case.
std::string Rgb::Name() const {
    const bool R = r > 180, G = g > 180, B = b > 180;
    const bool r0 = r >= 0 && r < 70, g0 = g >= 0 && g < 70, b0 = b >= 0 && b < 70;
    if (R && g0 && b0)
        return "red";
    if (G && r0 && b0)
        return "lime";
    if (B && r0 && g0)
        return "blue";
    if (R && G && b0)
        return "yellow";
    return "";
}

// Pixels without a name are skipped, and a name equal to the last one stored is not stored again:
// red, black, red, blue gives red, blue. The pixel is read about every 10 ms, so a colour shown
// for less may be missed. After a timeout the list holds what came until then, and its last entry
// tells whether the wait succeeded.
std::vector<std::string> WatchColours(
    TestScreen& screen, int x, int y, const std::string& last, int timeoutMs,
    const std::function<void(const std::vector<std::string>&)>& onChange) {
    std::vector<std::string> seen;
    WaitUntil(
        [&] {
            const std::string name = screen.PixelAt(x, y).Name();
            if (!name.empty() && (seen.empty() || seen.back() != name)) {
                seen.push_back(name);
                // Runs inside the poll, so a slow onChange delays the next look at the pixel.
                if (onChange)
                    onChange(seen);
            }
            return !seen.empty() && seen.back() == last;
        },
        timeoutMs, 10);
    return seen;
}

std::string Rgb::Text() const {
    // Three ints of up to 11 characters and the fixed text need at most 41 bytes with the
    // terminating null, so nothing is cut off.
    char buf[48];
    std::snprintf(buf, sizeof buf, "rgb(%d,%d,%d)", r, g, b);
    return buf;
}

void InitXThreads() {
    XInitThreads();
}

TestScreen::TestScreen() : m_display(XOpenDisplay(nullptr)) {}

TestScreen::TestScreen(const std::string& displayName)
    : m_display(XOpenDisplay(displayName.c_str())) {}

// With the connection the server also drops what belongs to it: its windows, its grabs and its
// hold on the overlay window.
TestScreen::~TestScreen() {
    if (m_display)
        XCloseDisplay(static_cast<Display*>(m_display));
}

std::uint64_t TestScreen::CreateWindow(int x, int y, int w, int h, unsigned long rgb,
                                       std::uint64_t parent) {
    auto* display = static_cast<Display*>(m_display);
    XSetWindowAttributes attributes{};
    attributes.background_pixel = rgb;  // a 24-bit true-colour screen
    // A window manager leaves such a window alone: no frame, and the position and size stay as
    // given.
    attributes.override_redirect = True;
    Window window =
        XCreateWindow(display, parent ? static_cast<Window>(parent) : DefaultRootWindow(display), x,
                      y, static_cast<unsigned>(w), static_cast<unsigned>(h), 0, CopyFromParent,
                      InputOutput, CopyFromParent, CWBackPixel | CWOverrideRedirect, &attributes);
    XMapRaised(display, window);
    // Waits until the server has handled the requests, so the id can be used from another
    // connection at once.
    XSync(display, False);
    return window;
}

void TestScreen::RaiseWindow(std::uint64_t window) {
    auto* display = static_cast<Display*>(m_display);
    XRaiseWindow(display, static_cast<Window>(window));
    XSync(display, False);
}

void TestScreen::UnmapWindow(std::uint64_t window) {
    auto* display = static_cast<Display*>(m_display);
    XUnmapWindow(display, static_cast<Window>(window));
    XSync(display, False);
}

void TestScreen::MoveResizeWindow(std::uint64_t window, int x, int y, int w, int h) {
    auto* display = static_cast<Display*>(m_display);
    XMoveResizeWindow(display, static_cast<Window>(window), x, y, static_cast<unsigned>(w),
                      static_cast<unsigned>(h));
    XSync(display, False);
}

// Fetching the overlay window also maps it. Unlike FindWindow, this does not give it back, so it
// stays mapped after the call.
std::uint64_t TestScreen::OverlayWindow() {
    auto* display = static_cast<Display*>(m_display);
    int event = 0, error = 0;
    if (!XCompositeQueryExtension(display, &event, &error))
        return 0;
    const Window overlay = XCompositeGetOverlayWindow(display, DefaultRootWindow(display));
    XSync(display, False);
    return overlay;
}

void TestScreen::DestroyWindow(std::uint64_t window) {
    auto* display = static_cast<Display*>(m_display);
    XDestroyWindow(display, static_cast<Window>(window));
    XSync(display, False);
}

void TestScreen::SetDesktopColour(unsigned long rgb) {
    auto* display = static_cast<Display*>(m_display);
    XSetWindowBackground(display, DefaultRootWindow(display), rgb);
    // A new background does not repaint what is already shown; clearing the window does.
    XClearWindow(display, DefaultRootWindow(display));
    XSync(display, False);
}

// The point must lie on the screen: unlike Pixels, this sets no error handler, so the server's
// error for a point outside goes to the handler in force, and Xlib's default one ends the process.
// The pixel is split as 0xRRGGBB: 0xff8000 gives 255, 128, 0.
Rgb TestScreen::PixelAt(int x, int y) {
    auto* display = static_cast<Display*>(m_display);
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return {-1, -1, -1};
    unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return {static_cast<int>((pixel >> 16) & 0xff), static_cast<int>((pixel >> 8) & 0xff),
            static_cast<int>(pixel & 0xff)};
}

unsigned long TestScreen::CursorSerial() {
    auto* display = static_cast<Display*>(m_display);
    XFixesCursorImage* image = XFixesGetCursorImage(display);
    if (!image)
        return 0;
    // Copied out first, because the serial lies in the memory that XFree releases.
    const unsigned long serial = image->cursor_serial;
    XFree(image);
    return serial;
}

namespace {

// Windows come and go while a search walks the tree: an error about one that has gone is no
// reason to end the test.
int IgnoreError(Display*, XErrorEvent*) {
    return 0;
}

// Depth first from window; only windows that are viewable, as xdotool's --onlyvisible.
std::optional<TestScreen::FoundWindow> Search(Display* display, Window window,
                                              const std::function<bool(const std::string&)>& name) {
    XWindowAttributes attributes{};
    // A window that is not viewable ends the search of its branch: its children cannot be viewable
    // either. A window that has gone since its parent was listed ends here too.
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) {
        return std::nullopt;
    }
    char* text = nullptr;
    if (XFetchName(display, window, &text) && text) {
        const bool matches = name(text);
        XFree(text);
        if (matches) {
            int x = 0, y = 0;
            Window child = 0;
            // The attributes hold a position relative to the parent, so the window's own corner 0,
            // 0 is translated to root coordinates instead.
            XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y,
                                  &child);
            return TestScreen::FoundWindow{window, x, y, attributes.width, attributes.height};
        }
    }
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return std::nullopt;
    std::optional<TestScreen::FoundWindow> found;
    // XQueryTree lists children from bottom to top, so counting down tries the topmost first. The
    // index is compared before it is decremented: a count of 3 visits 2, 1, 0, and a count of 0
    // visits nothing without wrapping round.
    for (unsigned int i = count; i-- > 0 && !found;)
        found = Search(display, children[i], name);
    if (children)
        XFree(children);
    return found;
}

}  // namespace

std::optional<TestScreen::FoundWindow> TestScreen::FindWindow(
    const std::function<bool(const std::string&)>& name) {
    auto* display = static_cast<Display*>(m_display);
    const Window root = DefaultRootWindow(display);
    // Errors of earlier requests arrive here, while the caller's handler is still in place, and
    // are not swallowed by the search.
    XSync(display, False);
    const auto handler = XSetErrorHandler(IgnoreError);
    auto found = Search(display, root, name);
    int event = 0, error = 0;
    if (!found && XCompositeQueryExtension(display, &event, &error)) {
        // Asking for the overlay window maps it while it is held: given back at once.
        const Window overlay = XCompositeGetOverlayWindow(display, root);
        found = Search(display, overlay, name);
        XCompositeReleaseOverlayWindow(display, root);
    }
    // Errors arrive with a delay: those of the search must come in before the former handler
    // returns, or one of them could end the test.
    XSync(display, False);
    XSetErrorHandler(handler);
    return found;
}

// One request fetches the whole rectangle, so its pixels come from the same moment, which repeated
// PixelAt calls could not promise. The colour at column, row is entry row * w + column: with w =
// 4, column 3 of row 2 is entry 11.
std::vector<Rgb> TestScreen::Pixels(int x, int y, int w, int h) {
    auto* display = static_cast<Display*>(m_display);
    XSync(display, False);
    const auto handler = XSetErrorHandler(IgnoreError);
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(w),
                              static_cast<unsigned>(h), AllPlanes, ZPixmap);
    XSync(display, False);
    XSetErrorHandler(handler);
    std::vector<Rgb> pixels;
    if (!image)
        return pixels;
    pixels.reserve(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int row = 0; row < h; ++row) {
        for (int column = 0; column < w; ++column) {
            const unsigned long pixel = XGetPixel(image, column, row);
            pixels.push_back({static_cast<int>((pixel >> 16) & 0xff),
                              static_cast<int>((pixel >> 8) & 0xff),
                              static_cast<int>(pixel & 0xff)});
        }
    }
    XDestroyImage(image);
    return pixels;
}

// Only AlreadyGrabbed counts; a try refused for another reason gives false. On a connection that
// holds the keyboard through HoldGrab the try succeeds, and the ungrab after it ends that hold as
// well.
bool TestScreen::KeyboardGrabbedElsewhere() {
    auto* display = static_cast<Display*>(m_display);
    const int result = XGrabKeyboard(display, DefaultRootWindow(display), False, GrabModeAsync,
                                     GrabModeAsync, CurrentTime);
    if (result == GrabSuccess)
        XUngrabKeyboard(display, CurrentTime);
    XSync(display, False);
    return result == AlreadyGrabbed;
}

bool TestScreen::PointerGrabbedElsewhere() {
    auto* display = static_cast<Display*>(m_display);
    const int result = XGrabPointer(display, DefaultRootWindow(display), False, ButtonPressMask,
                                    GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    if (result == GrabSuccess)
        XUngrabPointer(display, CurrentTime);
    XSync(display, False);
    return result == AlreadyGrabbed;
}

// The pointer is tried even when the keyboard was refused. After false one of the two may still be
// held, until ReleaseGrab or the end of the connection.
bool TestScreen::HoldGrab() {
    auto* display = static_cast<Display*>(m_display);
    const Window root = DefaultRootWindow(display);
    const bool keyboard = XGrabKeyboard(display, root, False, GrabModeAsync, GrabModeAsync,
                                        CurrentTime) == GrabSuccess;
    const bool pointer = XGrabPointer(display, root, False, ButtonPressMask, GrabModeAsync,
                                      GrabModeAsync, None, None, CurrentTime) == GrabSuccess;
    XSync(display, False);
    return keyboard && pointer;
}

void TestScreen::ReleaseGrab() {
    auto* display = static_cast<Display*>(m_display);
    XUngrabKeyboard(display, CurrentTime);
    XUngrabPointer(display, CurrentTime);
    XSync(display, False);
}

KeyRecorder::KeyRecorder(int x, int y, int w, int h) : m_display(XOpenDisplay(nullptr)) {
    auto* display = static_cast<Display*>(m_display);
    if (!display)
        return;
    XSetWindowAttributes attributes{};
    attributes.background_pixel = 0x00ff00;
    attributes.override_redirect = True;
    // Without this mask the server would not send key presses to this connection, and Keys would
    // stay at 0.
    attributes.event_mask = KeyPressMask;
    m_window =
        XCreateWindow(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(w),
                      static_cast<unsigned>(h), 0, CopyFromParent, InputOutput, CopyFromParent,
                      CWBackPixel | CWOverrideRedirect | CWEventMask, &attributes);
    XMapRaised(display, m_window);
    XSync(display, False);
    // Comes after the mapping: the server refuses the focus to a window that is not viewable.
    Focus();
}

KeyRecorder::~KeyRecorder() {
    if (m_display)
        XCloseDisplay(static_cast<Display*>(m_display));
}

void KeyRecorder::Focus() {
    auto* display = static_cast<Display*>(m_display);
    XSetInputFocus(display, m_window, RevertToPointerRoot, CurrentTime);
    XSync(display, False);
}

int KeyRecorder::Keys() {
    auto* display = static_cast<Display*>(m_display);
    // Fetches the events the server has sent so far into the local queue; False keeps them there
    // for the loop, where True would throw them away.
    XSync(display, False);
    XEvent event;
    // Takes each press out of the queue, so it is counted once; m_keys carries the total over from
    // call to call.
    while (XCheckTypedWindowEvent(display, m_window, KeyPress, &event))
        ++m_keys;
    return m_keys;
}

}  // namespace zelm::test
