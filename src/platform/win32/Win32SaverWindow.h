// The full-screen saver's window on Win32: a topmost popup over the area the logic gives it,
// whose window procedure hands input, ticks and closes to CSaverWnd; and the system's
// screen-saver password through "PASSWORD.CPL".
#pragma once

#include "platform/win32/Win32Api.h"

#include <mutex>
#include <optional>

#include "saver/SaverWnd.h"

namespace zelm {

// Watches the window's thread from a thread of its own while that thread works on the media
// graph; a hang there is ended by the user's input (ISaverPlatform::WatchHungWork).
// Its thread is ended and waited for before the watcher goes.
class HungWorkWatcher {
  public:
    HungWorkWatcher() = default;
    ~HungWorkWatcher();
    HungWorkWatcher(const HungWorkWatcher&) = delete;
    HungWorkWatcher& operator=(const HungWorkWatcher&) = delete;
    void Watch(const HungWorkWatch* watch);

  private:
    static DWORD WINAPI Run(void* self);
    // False once the watcher is going.
    bool Look();

    std::mutex m_lock;
    HANDLE m_thread = nullptr;
    HANDLE m_wake = nullptr;  // a work begins, or the watcher goes
    bool m_going = false;
    std::optional<HungWorkJudge> m_judge;  // while the work runs
};

class Win32SaverPlatform : public ISaverPlatform {
  public:
    bool CreateTopmostWindow(CSaverWnd& window) override;
    WindowHandle Handle() override;
    Rect DesktopClipBox() override;
    int ScreenWidth() override;
    int ScreenHeight() override;
    void MoveWindow(int left, int top, int width, int height) override;
    void ShowCursor(bool show) override;
    Point GetCursorPos() override;
    void SetCursorPos(Point position) override;
    bool SetScreenSaverRunning(bool running) override;
    void SetTimer(int milliseconds) override;
    void PostClose() override;
    void HideWindow() override;
    void EndProcessWithin(int milliseconds) override;
    void DestroyWindow() override;
    void WatchHungWork(const HungWorkWatch* watch) override { m_watcher.Watch(watch); }
    // The system itself keeps other programs' input away from a running saver.
    Point ScreenOrigin() override { return {0, 0}; }
    std::int64_t MonotonicMs() override;

  private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    CSaverWnd* m_saver = nullptr;
    HWND m_window = nullptr;
    HungWorkWatcher m_watcher;
};

// "PASSWORD.CPL" with VerifyScreenSavePwd; absent, every close is accepted.
class PasswordCpl : public IScreenSaverPassword {
  public:
    ~PasswordCpl() override;
    // Loads the library; it stays loaded until Verify has asked.
    bool IsAvailable() override;
    bool Verify(WindowHandle window) override;
    // Looks for the file in the system folder, without loading it.
    bool MayBeAvailable() override;

  private:
    HMODULE m_library = nullptr;
};

}  // namespace zelm
