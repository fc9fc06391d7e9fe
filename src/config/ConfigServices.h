// What a configuration dialog's view works with, on any platform; every piece is made by the
// program's wiring and outlives the dialog.
#pragma once

#include <functional>
#include <string>

#include "base/MessageBox.h"
#include "base/Shell.h"
#include "config/ConfigDlg.h"
#include "config/HyperLink.h"
#include "settings/Profile.h"

namespace zelm {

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

}  // namespace zelm
