// The dialogs' controls fitted to the system's dialog font, which is not the template's: texts
// that would be cut grow to their width, and up-down buddies to the digits they show.
#pragma once

#include <string>

#include "base/Geometry.h"
#include "config/DialogTemplate.h"
#include "platform/win32/Win32Api.h"

namespace zelm {

// The size of a text on one line in the control's own font.
Size TextExtent(HWND control, const std::string& text);

// A window's rectangle in its parent's client coordinates, or on the screen without one.
Rect PlaceOf(HWND window, HWND parent);

// Called once the dialog's controls exist (WM_INITDIALOG), before the dialog is shown.
void FitControlsToFont(HWND dialog, const DialogTemplate& dialogTemplate);

}  // namespace zelm
