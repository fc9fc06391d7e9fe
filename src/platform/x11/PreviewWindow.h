// The preview's window on X11: a plain X child window inside another program's window, ended
// when that window is destroyed. It paints nothing itself: until a picture plays, what the
// parent shows stays in view.
#pragma once

#include <QSocketNotifier>
#include <QTimer>
#include <memory>

#include "saver/PreviewWnd.h"

struct _XDisplay;

namespace zelm {

// Whether the window a preview is asked to play in is there, looked at on a connection of its
// own before anything is made.
enum class PreviewParent { kNoDisplay, kNoWindow, kThere };
PreviewParent FindPreviewParent(WindowHandle parent);

class QtPreviewPlatform : public IPreviewPlatform {
  public:
    QtPreviewPlatform();
    ~QtPreviewPlatform() override;

    bool GetClientRect(WindowHandle parent, Rect& rect) override;
    bool CreateChildWindow(WindowHandle parent, const Rect& rect, CPreviewWnd& window) override;
    WindowHandle Handle() override;
    void SetTimer(int milliseconds) override;
    void KillTimer() override { m_timer.stop(); }
    void DestroyWindow() override;
    // The player runs in a process of its own and nothing waits on it without a bound.
    void EndProcessWithin(int) override {}
    void ExitProcess(int exitCode) override;
    void PostQuitMessage(int exitCode) override;

  private:
    void WatchParent(WindowHandle parent);

    CPreviewWnd* m_preview = nullptr;
    unsigned long m_window = 0;  // made on m_watch: it goes with that connection
    QTimer m_timer;
    _XDisplay* m_watch = nullptr;  // our own connection, to hear of the parent's end
    std::unique_ptr<QSocketNotifier> m_watchNotifier;
};

}  // namespace zelm
