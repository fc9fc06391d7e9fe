// The preview's window on Win32: a child over the parent's client area whose ticks go to
// CPreviewWnd. It paints nothing itself.
#pragma once

#include "platform/win32/Win32Api.h"

#include "saver/PreviewWnd.h"

namespace zelm {

class Win32PreviewPlatform : public IPreviewPlatform {
  public:
    bool GetClientRect(WindowHandle parent, Rect& rect) override;
    bool CreateChildWindow(WindowHandle parent, const Rect& rect, CPreviewWnd& window) override;
    WindowHandle Handle() override;
    void SetTimer(int milliseconds) override;
    void KillTimer() override;
    void DestroyWindow() override;
    void EndProcessWithin(int milliseconds) override;
    void ExitProcess(int exitCode) override;
    void PostQuitMessage(int exitCode) override;

  private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    CPreviewWnd* m_preview = nullptr;
    HWND m_window = nullptr;
};

}  // namespace zelm
