// The configuration dialog on Qt: the controls of the dialog template at their places, black
// on white, driven by the dialog logic.
#pragma once

#include "base/WindowHandle.h"
#include "config/ConfigServices.h"

namespace zelm {

// Runs the dialog modally; owner is the window it belongs to (0 for none).
void RunQtConfigDialog(const ConfigDialogServices& services, WindowHandle owner);

}  // namespace zelm
