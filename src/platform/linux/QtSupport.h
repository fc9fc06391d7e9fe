// Qt pieces that the saver and the preview share: the application set up on X11, mpv's
// calls brought onto the UI thread, and SIGTERM/SIGINT turned into an orderly end.
#pragma once

#include <functional>

#include "platform/linux/MpvMedia.h"

struct _XDisplay;

namespace zelm {

// Makes the QApplication on the xcb platform (the windows are X windows). False without a
// display.
bool EnsureX11Application();

// Qt's own X connection, for the requests Qt does not offer (grabs, pointer warps).
_XDisplay* QtX11Display();

// Runs functions on the UI thread, in the order they were posted.
UiPoster QtUiPoster();

// Calls onSignal on the UI thread when SIGTERM or SIGINT arrives.
void OnTerminationSignal(std::function<void()> onSignal);

}  // namespace zelm
