// Qt on X11 for the windows that must be X windows (the saver and the preview).
#pragma once

struct _XDisplay;

namespace zelm {

// Makes the QApplication on the xcb platform. False without a display.
bool EnsureX11Application();

// Qt's own X connection, for the requests Qt does not offer (grabs, pointer warps).
_XDisplay* QtX11Display();

}  // namespace zelm
