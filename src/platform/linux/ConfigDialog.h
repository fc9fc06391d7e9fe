// The configuration dialog on Qt: the controls of the dialog template at their places, black
// on white, driven by the dialog logic.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "app/CommandLine.h"
#include "config/ConfigDlg.h"
#include "settings/Profile.h"
#include "update/UpdateCheck.h"

namespace zelm {

// The addresses the dialog opens; build settings, see CMakeLists.txt.
ConfigAddresses DefaultConfigAddresses();

// Where the update check goes: build settings that a user's settings can override (section
// "Update": "Host", "DownloadPage", "WebSite").
inline constexpr char kUpdateSection[] = "Update";
UpdateAddresses UpdateAddressesFor(const CProfile& profile);

// Runs the dialog modally; owner is the window it belongs to (0 for none).
void RunQtConfigDialog(CProfile& profile, WindowHandle owner);

// The program's four-part version run together: "2100" for 2.1.0.0.
std::string OwnVersionDigits();

}  // namespace zelm
