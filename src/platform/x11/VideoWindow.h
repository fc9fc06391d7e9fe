// The X window a player draws into: a plain black window of ours on its own connection,
// reparented into the owner (the saver or the preview) and moved, sized, shown and hidden there.
// The player makes a window of its own inside it; that one is kept fitted to ours.
#pragma once

#include "base/WindowHandle.h"

struct _XDisplay;

namespace zelm {

class X11VideoWindow {
  public:
    X11VideoWindow() = default;
    ~X11VideoWindow();
    X11VideoWindow(const X11VideoWindow&) = delete;
    X11VideoWindow& operator=(const X11VideoWindow&) = delete;

    // Opens the connection and makes the window, 1 x 1 and unmapped under the root. False
    // without a display.
    bool Create();
    WindowHandle Handle() const { return static_cast<WindowHandle>(m_window); }

    // Into the owner at the current position; 0 takes it out (unmapped) under the root.
    void SetOwner(WindowHandle owner);
    WindowHandle Owner() const { return static_cast<WindowHandle>(m_owner); }
    // X has no empty windows: a size below one pixel is one pixel, and black.
    void SetPosition(long left, long top, long width, long height);
    void Show(bool visible);
    void HideCursor(bool hide);
    // Fits the player's own window (our child) to ours, gives it a black background and maps
    // it. The player follows our
    // size and map state only once it watches our window, which can be after our first resize
    // or map: left alone, its window stays 1 x 1 or unmapped now and then.
    void FitPlayerWindow();

  private:
    unsigned long BlankCursor();

    _XDisplay* m_display = nullptr;
    unsigned long m_window = 0;
    unsigned long m_owner = 0;
    unsigned long m_blankCursor = 0;
    int m_x = 0;
    int m_y = 0;
    unsigned m_width = 1;
    unsigned m_height = 1;
};

}  // namespace zelm
