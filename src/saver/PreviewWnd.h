// The preview's window logic: a child over the parent's client area, its 200 ms tick, and
// its teardown, which ends the process.
#pragma once

#include "base/TickTrace.h"
#include "player/PreviewPlayback.h"

namespace zelm {

class CPreviewWnd;

class IPreviewPlatform {
  public:
    virtual ~IPreviewPlatform() = default;
    // The parent's client rectangle; false when the handle names no window.
    virtual bool GetClientRect(WindowHandle parent, Rect& rect) = 0;
    // A visible child of the parent at the rectangle, whose timer ticks go to window; false
    // when it cannot be made.
    virtual bool CreateChildWindow(WindowHandle parent, const Rect& rect, CPreviewWnd& window) = 0;
    virtual WindowHandle Handle() = 0;
    virtual void SetTimer(int milliseconds) = 0;
    virtual void KillTimer() = 0;
    virtual void DestroyWindow() = 0;
    // From now on the process ends by itself (exit code 0) once milliseconds have passed,
    // whatever it is doing then.
    virtual void EndProcessWithin(int milliseconds) = 0;
    // Ends the process at once with the exit code.
    virtual void ExitProcess(int exitCode) = 0;
    // Ends the event loop, and with it the process.
    virtual void PostQuitMessage(int exitCode) = 0;
};

inline constexpr int kPreviewTickMs = 200;

class CPreviewWnd : public CPreviewPlayback, private IPlaybackHost {
  public:
    CPreviewWnd(IPreviewPlatform& platform, IMediaService& media, CProfile& profile,
                IRandom& random, IFolderReader& folders);

    bool CreatePreview(WindowHandle parent);
    void StartTimer() override;
    void StopTimer() override;
    void OnTimer(int id);
    // During a file's load (a message sent while the graph's call waits) the close waits for
    // the load's end, bounded at once.
    void OnClose();
    // Tears playback down and ends the process with exit code 0.
    void DestroyWindow();
    // The window went with its parent: the event loop ends, and the graph is released on the
    // way out of the process.
    void OnDestroyed() { PostQuitMessage(0); }

  private:
    void BoundTheEnd();
    // IPlaybackHost: the preview uses only its window, the timer and the quit request.
    WindowHandle OwnWindow() override { return m_platform.Handle(); }
    bool SetScreenSaverRunning(bool) override { return false; }
    void RequestClose() override {}
    void PostQuitMessage(int exitCode) override {
        BoundTheEnd();
        m_platform.PostQuitMessage(exitCode);
    }

    IPreviewPlatform& m_platform;
    TickTrace m_tickTrace;
    bool m_bEndBounded = false;
    bool m_bCloseHeld = false;  // a close waits for the file's load
};

}  // namespace zelm
