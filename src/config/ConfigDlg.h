// The configuration dialog's frame logic: its pages, the two changed flags, saving, and the
// Accept, Cancel, donation and support-mail buttons. The controls are reached through
// IConfigView; the dialog itself is the platform's.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "app/MessageBox.h"
#include "settings/Profile.h"

namespace zelm {

// Control ids of the dialog template.
enum ConfigControl : int {
    kCtlAccept = 1,
    kCtlCancel = 2,
    kCtlSave = 1003,
    kCtlMoveUp = 1004,
    kCtlVolume = 1005,
    kCtlMoveDown = 1006,
    kCtlMute = 1007,
    kCtlSpanMonitors = 1008,
    kCtlRandom = 1009,
    kCtlAdd = 1010,
    kCtlClearAll = 1011,
    kCtlFileList = 1012,
    kCtlDelete = 1013,
    kCtlPasswordDelay = 1017,
    kCtlPasswordDelaySpin = 1018,
    kCtlMouseSensitivity = 1019,
    kCtlMouseSensitivitySpin = 1020,
    kCtlSize320 = 1024,
    kCtlPingPong = 1032,
    kCtlMaintainAspect = 1033,
    kCtlTabs = 1034,
    kCtlSupportMail = 1046,
    kCtlCheckUpdate = 1049,
    kCtlLink = 1050,
    kCtlDonate = 1051,
    kCtlVersion = 1052,
};

struct ConfigPage {
    const char* text;
    std::vector<int> controls;  // in the order they are shown
};

// The four pages in tab order.
const std::array<ConfigPage, 4>& ConfigPages();
// The 32 page controls in the order HideAllPageControls hides them.
const std::array<int, 32>& PageControlsHideOrder();

class IConfigView {
  public:
    virtual ~IConfigView() = default;
    virtual void ShowControl(int id, bool show) = 0;
    virtual void EnableControl(int id, bool enable) = 0;
    virtual int SelectedTab() = 0;
    virtual std::vector<std::string> ListItems() = 0;
    virtual int SliderPosition() = 0;
    // Moves values between the controls and the dialog's fields: true pulls (and validates,
    // stopping at the first field that fails), false pushes. False when validation failed.
    virtual bool UpdateData(bool pull) = 0;
    virtual void EndDialog(int result) = 0;
};

// Opening an address with the desktop's handler ("open" verb).
class IShell {
  public:
    virtual ~IShell() = default;
    virtual void Open(const std::string& target) = 0;
};

struct ConfigAddresses {
    std::string donationPage;
    std::string supportMail;
};

inline constexpr char kDonationQuestion[] =
    "Please consider making a donation.\n\nDo you want to make a donation now?";
inline constexpr char kDonationCaption[] = "Make a donation";
inline constexpr char kSaveQuestion[] =
    "You have not saved the changes.  Do you want to save them now?";
inline constexpr char kSaveCaption[] = "Save Changes?";
inline constexpr char kSupportMailText[] =
    "Your default mail program will now be launched\r\rPlease include your details and "
    "question'\r\r";
inline constexpr char kSupportMailCaption[] = "Please include your email details";

class CConfigDlg {
  public:
    CConfigDlg(IConfigView& view, CProfile& profile, IMessageBox& messages, IShell& shell,
               ConfigAddresses addresses);

    void HideAllPageControls();
    void ShowPage(int index);
    void OnTabSelChange();
    void OnSave();
    void OnOK();
    void OnCancel();
    void OnDonate();
    void OnSupportMail();

    int m_nPasswordDelay = 0;
    int m_nMouseSensitivity = 0;
    int m_nVideoSize = 0;
    bool m_bOptionsChanged = false;
    bool m_bListChanged = false;
    bool m_bCredentialsSent = true;
    int m_bSpanMonitors = 0;
    int m_bRandom = 0;
    int m_bMute = 0;
    int m_nPasswordDelayText = 0;
    int m_nMouseSensitivityText = 0;
    int m_bMaintainAspect = 0;
    int m_nVideoSizeNum = -1;
    std::string m_strVersion;

  private:
    bool AskDonation();

    IConfigView& m_view;
    CProfile& m_profile;
    IMessageBox& m_messages;
    IShell& m_shell;
    ConfigAddresses m_addresses;
};

}  // namespace zelm
