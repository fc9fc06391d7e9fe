// The full-screen saver on X11 with Xlib alone: the process that holds the lock links no
// toolkit. It grabs the keyboard and pointer on the root window for its whole life (a grab that
// no window of another client can end by unmapping or covering ours), covers the screen black,
// and keeps its windows where and as they should be.
//
// Its windows live in the composite overlay window where the server has one: that window is
// above every other, override-redirect ones included, so that no client can raise a window over
// the lock. Without the extension they are override-redirect windows raised again whenever
// another window shows, moves or covers them.
#pragma once

#include <chrono>
#include <functional>

#include "platform/posix/EventLoop.h"
#include "platform/posix/PromptChannel.h"
#include "saver/SaverWnd.h"

struct _XDisplay;

namespace zelm {

class X11LockPlatform : public ISaverPlatform {
  public:
    explicit X11LockPlatform(EventLoop& loop);
    ~X11LockPlatform() override;
    X11LockPlatform(const X11LockPlatform&) = delete;
    X11LockPlatform& operator=(const X11LockPlatform&) = delete;

    // Connects to the display; false when there is none.
    bool Open();

    bool CreateTopmostWindow(CSaverWnd& window) override;
    WindowHandle Handle() override { return m_window; }
    Rect DesktopClipBox() override;
    int ScreenWidth() override;
    int ScreenHeight() override;
    Point ScreenOrigin() override;
    void MoveWindow(int left, int top, int width, int height) override;
    void ShowCursor(bool show) override;
    Point GetCursorPos() override;
    void SetCursorPos(Point position) override;
    bool SetScreenSaverRunning(bool running) override;
    void SetTimer(int milliseconds) override;
    void PostClose() override;
    void HideWindow() override;
    // The player runs in a process of its own and nothing waits on it without a bound.
    void EndProcessWithin(int) override {}
    void WatchHungWork(const HungWorkWatch*) override {}
    void DestroyWindow() override { Close(0); }
    std::int64_t MonotonicMs() override {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   EventLoop::Clock::now().time_since_epoch())
            .count();
    }

    // While set, the keys typed go to onKey (the password prompt) instead of the saver; the
    // key's record is wiped once onKey returns.
    void ForwardKeys(std::function<void(const ForwardedKey&)> onKey) { m_onKey = std::move(onKey); }
    // Takes another client's window (the password prompt's) into the cover, where it stays at
    // its place and above the saver's picture.
    void TakeIn(unsigned long window);
    // True once closed; the event loop ends (or, before it ran, must not start) with ExitCode.
    bool Closed() const { return m_closed; }
    int ExitCode() const { return m_exitCode; }

  private:
    struct Monitors;
    Monitors Layout();
    void HandleEvents();
    void Restore(unsigned long window);
    // Maps the overlay window again and puts it back over the whole root.
    void RestoreOverlay();
    // The root's size or its monitors changed: the cover and the saver's area follow.
    void ScreenChanged();
    void Tick();
    void TryGrab();
    void KeepLock();
    void Forward(void* keyEvent);
    void Close(int exitCode);

    EventLoop& m_loop;
    _XDisplay* m_display = nullptr;
    void* m_inputContext = nullptr;  // for the text of keys, when the server's locale has one
    void* m_inputMethod = nullptr;
    CSaverWnd* m_saver = nullptr;
    unsigned long m_root = 0;
    unsigned long m_parent = 0;  // the overlay window, else the root
    bool m_overlay = false;
    int m_randrEvent = -1;  // the RandR extension's first event, or -1 without it
    bool m_screenChangeDue = false;
    unsigned long m_cover = 0;
    unsigned long m_window = 0;  // the saver's, inside the cover
    Rect m_place{};              // where the saver's window belongs
    unsigned long m_blank = 0;   // the cursors
    unsigned long m_arrow = 0;
    int m_cursorCount = 0;
    bool m_mapped = false;
    bool m_hidden = false;
    bool m_saverTicks = false;
    bool m_running = false;
    bool m_holdsInput = false;
    int m_refusedGrabs = 0;
    int m_ticksSinceGrab = 0;
    bool m_closed = false;
    int m_exitCode = 0;
    std::function<void(const ForwardedKey&)> m_onKey;
};

}  // namespace zelm
