// Qt on X11 for the windows that must be X windows (the saver and the preview).
#pragma once

struct _XDisplay;
struct xcb_connection_t;

namespace zelm {

// Makes the QApplication on the xcb platform. False without a display.
bool EnsureX11Application();

// Qt's own X connection, for the requests Qt does not offer (grabs, pointer warps).
_XDisplay* QtX11Display();
// The same connection as xcb sees it, for requests sent together and answered in one go.
xcb_connection_t* QtXcbConnection();

}  // namespace zelm
