// The configuration dialog on Win32: resource template 130 (made from the control table) on the
// common controls, black on white, driven by the dialog logic; its link is a subclassed static.
#pragma once

#include "base/WindowHandle.h"
#include "config/ConfigServices.h"

namespace zelm {

// Runs the dialog modally; owner is the window it belongs to (0 for none).
void RunWin32ConfigDialog(const ConfigDialogServices& services, WindowHandle owner);

}  // namespace zelm
