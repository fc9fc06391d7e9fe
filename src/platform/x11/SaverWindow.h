// The full-screen saver's window on X11: a frameless, override-redirect black window that
// holds the keyboard and pointer from its first map to its close and stays above every other
// window.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QTimer>
#include <memory>

#include "saver/SaverWnd.h"

namespace zelm {

class SaverSurface;

class QtSaverPlatform : public ISaverPlatform, private QAbstractNativeEventFilter {
  public:
    QtSaverPlatform();
    ~QtSaverPlatform() override;
    bool CreateTopmostWindow(CSaverWnd& window) override;
    WindowHandle Handle() override;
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
    // The player runs in a process of its own and each request to it has a bound: nothing in
    // a close waits on media without one.
    void EndProcessWithin(int) override {}
    void WatchHungWork(const HungWorkWatch*) override {}  // the graph is the player's
    void DestroyWindow() override;
    bool HoldsInput() override { return m_holdsInput; }
    void DestroyWindowNotLocked() override;

    // Moves the grab to another window of ours (the password prompt) and back (0); the
    // prompt is kept above the saver meanwhile.
    void GrabFor(WindowHandle window);
    // True once the window was closed; the event loop ends (or, before it ran, must not start)
    // with this status.
    bool Closed() const { return m_closed; }
    int ExitCode() const { return m_exitCode; }

  private:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;
    void TryGrab();
    void KeepLock();
    void RaiseOurs();
    void Close(int exitCode);

    CSaverWnd* m_saver = nullptr;
    std::unique_ptr<SaverSurface> m_surface;
    // From the first map: retries the grab while the saver lives; once the saver sets its
    // timer, also its ticks.
    QTimer m_timer;
    bool m_saverTicks = false;
    unsigned long m_window = 0;
    unsigned long m_grabWindow = 0;  // the saver, or the prompt while it is open
    int m_cursorCount = 0;
    bool m_running = false;
    bool m_holdsInput = false;
    int m_refusedGrabs = 0;
    int m_ticksSinceGrab = 0;
    bool m_closed = false;
    int m_exitCode = 0;
};

}  // namespace zelm
