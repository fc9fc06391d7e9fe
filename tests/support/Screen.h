// Looking at a test's or a bench's X server: pixels read back from the screen, and plain
// windows.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zelm::test {

// A colour read from the screen; -1 in each channel when it could not be read.
struct Rgb {
    int r = 0, g = 0, b = 0;
    bool IsRed() const { return r > 180 && g < 70 && b < 70; }
    bool IsBlue() const { return b > 180 && r < 70 && g < 70; }
    bool IsBlack() const { return r >= 0 && r < 30 && g >= 0 && g < 30 && b >= 0 && b < 30; }
    std::string Text() const;
    // The ffmpeg name of a plain test colour: "red", "lime", "blue", "yellow"; "" for others.
    std::string Name() const;
};

class TestScreen;
// The plain colours shown at x, y in the order they come, each stretch of one once, until
// `last` shows or the time is up. onChange sees the list each time it grows.
std::vector<std::string> WatchColours(
    TestScreen& screen, int x, int y, const std::string& last, int timeoutMs,
    const std::function<void(const std::vector<std::string>&)>& onChange = {});

// Makes Xlib safe for connections used from several threads; before any other Xlib call.
void InitXThreads();

// A connection to an X server for the length of a test; Ok() is false when it failed.
class TestScreen {
  public:
    TestScreen();  // $DISPLAY
    explicit TestScreen(const std::string& displayName);
    ~TestScreen();
    TestScreen(const TestScreen&) = delete;
    TestScreen& operator=(const TestScreen&) = delete;
    bool Ok() const { return m_display != nullptr; }

    // A mapped top-level window without a frame, black unless told; returns its id. With a
    // parent, a window inside that one (any client's).
    std::uint64_t CreateWindow(int x, int y, int w, int h, unsigned long rgb = 0,
                               std::uint64_t parent = 0);
    void DestroyWindow(std::uint64_t window);
    // Raises the window over its siblings, as a client fighting for the top would.
    void RaiseWindow(std::uint64_t window);
    // Unmaps or moves any client's window, done once this returns.
    void UnmapWindow(std::uint64_t window);
    void MoveResizeWindow(std::uint64_t window, int x, int y, int w, int h);
    // The composite overlay window, as any client may fetch it (held until the connection
    // closes); 0 without the extension.
    std::uint64_t OverlayWindow();
    // Paints the root window (the desktop behind every window) in a plain colour.
    void SetDesktopColour(unsigned long rgb);
    // The colour on screen at root coordinates x, y.
    Rgb PixelAt(int x, int y);
    // The colours of a rectangle, row by row, read at one moment; empty when it could not be
    // read (a part off the screen).
    std::vector<Rgb> Pixels(int x, int y, int w, int h);
    // Which pointer shape is shown now: a number that changes when the shape does.
    unsigned long CursorSerial();
    // True when another client holds the keyboard (the pointer): this connection's own try
    // to take it is refused. A successful try is given back at once.
    bool KeyboardGrabbedElsewhere();
    bool PointerGrabbedElsewhere();
    // Takes the keyboard and pointer for this connection, as an open menu does; false when
    // refused. Released with the connection or by ReleaseGrab.
    bool HoldGrab();
    void ReleaseGrab();
    // A viewable window whose name matches, anywhere on the screen: under the root and under
    // the composite overlay window (where a lock keeps its windows, out of the root's list).
    struct FoundWindow {
        std::uint64_t id = 0;
        int x = 0;  // root coordinates
        int y = 0;
        int width = 0;
        int height = 0;
    };
    std::optional<FoundWindow> FindWindow(const std::function<bool(const std::string&)>& name);

  private:
    void* m_display = nullptr;
};

// A window that records the keys typed into it, with the input focus: what a program behind
// the saver would receive.
class KeyRecorder {
  public:
    KeyRecorder(int x, int y, int w, int h);
    ~KeyRecorder();
    KeyRecorder(const KeyRecorder&) = delete;
    KeyRecorder& operator=(const KeyRecorder&) = delete;
    bool Ok() const { return m_display != nullptr && m_window != 0; }
    // The key presses that reached the window so far.
    int Keys();
    // Gives the window the input focus again (as a user clicking it would).
    void Focus();

  private:
    void* m_display = nullptr;
    unsigned long m_window = 0;
    int m_keys = 0;
};

}  // namespace zelm::test
