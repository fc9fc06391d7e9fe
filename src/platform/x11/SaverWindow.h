// The full-screen saver's window on X11: a frameless, override-redirect, topmost black Qt
// window that holds the keyboard and pointer grab while the saver runs.
#pragma once

#include <QTimer>
#include <QWidget>
#include <memory>

#include "saver/SaverWnd.h"

namespace zelm {

class SaverWidget;

class QtSaverPlatform : public ISaverPlatform {
  public:
    QtSaverPlatform();
    ~QtSaverPlatform() override;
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
    void DestroyWindow() override;

    // Moves the grab to another window of ours (the password prompt) and back (0).
    void GrabFor(WindowHandle window);

  private:
    bool Grab(unsigned long window);

    CSaverWnd* m_saver = nullptr;
    std::unique_ptr<SaverWidget> m_widget;
    QTimer m_timer;
    int m_cursorCount = 0;
    bool m_running = false;
};

}  // namespace zelm
