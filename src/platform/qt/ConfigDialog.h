// The configuration dialog on Qt: the controls of the dialog template at their places, black
// on white, driven by the dialog logic.
#pragma once

#include <functional>
#include <string>

#include "base/MessageBox.h"
#include "base/Shell.h"
#include "base/WindowHandle.h"
#include "config/ConfigDlg.h"
#include "config/HyperLink.h"
#include "settings/Profile.h"

namespace zelm {

// What the dialog works with; every piece is made by the caller and outlives the dialog.
struct ConfigDialogServices {
    CProfile& profile;
    IMessageBox& messages;
    IShell& shell;
    ILinkPlatform& linkPlatform;
    ConfigAddresses addresses;
    std::string downloadPage;              // the link's address
    std::string ownVersion;                // the version digits: "2100" for 2.1.0.0
    std::function<void()> checkForUpdate;  // the update button
};

// Runs the dialog modally; owner is the window it belongs to (0 for none).
void RunQtConfigDialog(const ConfigDialogServices& services, WindowHandle owner);

}  // namespace zelm
