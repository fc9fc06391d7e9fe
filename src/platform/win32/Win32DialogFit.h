// The dialogs' controls fitted to the system's dialog font, which is not the template's: texts
// that would be cut grow to their width, and up-down buddies to the digits they show.
#pragma once

#include "config/DialogTemplate.h"
#include "platform/win32/Win32Api.h"

namespace zelm {

// Called once the dialog's controls exist (WM_INITDIALOG), before the dialog is shown.
void FitControlsToFont(HWND dialog, const DialogTemplate& dialogTemplate);

}  // namespace zelm
