// The configuration dialog's logic: its pages, the two changed flags, saving, the data exchange,
// and what each button does (one dispatch by control id). The controls are reached through
// IConfigView; the dialog itself is the platform's.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/MediaTypes.h"  // the filters' patterns
#include "base/MessageBox.h"
#include "base/Shell.h"
#include "config/ConfigExchange.h"
#include "config/ConfigView.h"
#include "config/DialogTemplate.h"
#include "settings/Profile.h"

namespace zelm {

struct ConfigPage {
    const char* text;
    std::vector<int> controls;  // in the order they are shown
};

// The four pages in tab order (indexed by ConfigPageIndex).
const std::array<ConfigPage, 4>& ConfigPages();
// The 33 page controls in the order HideAllPageControls hides them.
const std::array<int, 33>& PageControlsHideOrder();

inline constexpr char kAddFilesTitle[] = "Choose one or more files to add";
inline constexpr char kAddFolderTitle[] = "Add Folder";
// What the Windows folder browser says above its tree.
inline constexpr char kAddFolderPrompt[] =
    "Choose a folder: its media files are played, those added later too.";
// The open-file dialog's name for a media pattern (MediaTypes.h), shown as the original list
// was: "Media Files ", the patterns with commas between them, and a blank.
template <std::size_t N>
constexpr std::array<char, N + 13> MediaFilterText(const char (&pattern)[N]) {
    constexpr std::string_view kLead = "Media Files ";
    std::array<char, N + 13> text{};
    std::size_t at = 0;
    for (const char c : kLead)
        text[at++] = c;
    for (std::size_t i = 0; i + 1 < N; ++i)
        text[at++] = pattern[i] == ';' ? ',' : pattern[i];
    text[at] = ' ';
    return text;
}
inline constexpr auto kMediaFilterText = MediaFilterText(kMediaFilterPattern);
inline constexpr auto kWindowsMediaFilterText = MediaFilterText(kWindowsMediaFilterPattern);
inline constexpr char kAllFilesFilterText[] = "All Files *.*";
inline constexpr char kAllFilesFilterPattern[] = "*.*";

// Splits the open-file dialog's result buffer (several files: the folder, NUL, each name and
// NUL, a final NUL; one file: its full path and an empty string) at the offset of the first
// name into full paths. Kept for platforms whose dialog answers in that form.
std::vector<std::string> SplitOpenFileResult(const std::string& buffer, std::size_t fileOffset);

// A folder's row in the play list: its path with one separator at the end, which tells it
// apart from a file's and still names the folder.
std::string FolderListEntry(const std::string& folder, char separator);

// The size radio buttons in group order: index = position in this table.
struct SizeOption {
    int id;
    int videoSize;  // the "VideoSize" value it selects
    int width;      // its picture box; 0 for the sizes that fit any screen
    int height;
    bool keepsAspect;    // selecting it turns "Maintain aspect ratio" on
    bool aspectApplies;  // "Maintain aspect ratio" is enabled with it
};
const std::array<SizeOption, 9>& SizeOptions();
inline constexpr int kOriginalSizeIndex = 6;
inline constexpr int kPingPongIndex = 8;

// The size button to select on a screen of w x h when the stored size does not fit: the
// largest fixed size that fits, or "Original Size"; the stored index when every size fits or
// the stored size is not wider than the screen. (The widths alone are compared first.)
int FallbackSizeIndex(int videoSize, int storedIndex, int screenWidth, int screenHeight);

struct ConfigAddresses {
    std::string donationPage;
    std::string supportMail;
    // A distribution's build: nothing in the dialog reaches the maker's site unasked or leads
    // away from the distribution's packages (no update check, donation or download link).
    bool distributionBuild = false;
};

// What the controls left out of a distribution's build say, and which they are.
inline constexpr char kDistributionToolTip[] =
    "Not in this build: your distribution's packages bring the updates.";
inline constexpr int kMakersSiteControls[] = {kCtlCheckUpdate, kCtlDonate, kCtlDonationInvite,
                                              kCtlLink, kCtlThanks};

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
inline constexpr char kConfirmText[] = "Are You Sure?";
inline constexpr char kConfirmCaption[] = "Confirm";
inline constexpr char kSaveFailedCaption[] = "Settings not saved";
// What a save that the settings store refused says; `where` is where the store keeps them.
std::string SaveFailedText(const std::string& where);

class CConfigDlg : public ConfigFields {
  public:
    // checkForUpdate is what the update button does; it may be empty.
    CConfigDlg(IConfigView& view, CProfile& profile, IMessageBox& messages, IShell& shell,
               IFileChooser& chooser, ConfigAddresses addresses,
               std::function<void()> checkForUpdate = {});
    virtual ~CConfigDlg() = default;

    // Loads everything into the controls, in the dialog's opening order. ownVersion is the
    // program's four-part version run together ("2100" for 2.1.0.0).
    void OnInitDialog(const std::string& ownVersion);

    // A click on a button, check box or radio button, or Enter (kCtlAccept) and Esc or the
    // close box (kCtlCancel). False for a control that has no command.
    bool OnCommand(int id);

    // Moves values between the controls and the fields: true pulls (and validates, stopping at
    // the first field that fails), false pushes. False when validation failed.
    bool UpdateData(bool pull);

    void HideAllPageControls();
    void ShowPage(int index);
    void OnTabSelChange();
    void OnSave();
    void OnOK();
    void OnCancel();
    void OnDonate();
    void OnSupportMail();
    void OnCheckForUpdate();

    // The play list.
    void FillFileList();
    void OnAdd();
    void OnAddFolder();
    void AddSelectedFiles(const std::vector<std::string>& paths);
    void OnDelete();
    void OnClearAll();
    void OnMoveUp();
    void OnMoveDown();
    void UpdateHorizontalExtent();

    // The option controls.
    void OnOptionCheck();
    void OnSizeRadio(int index);
    void OnVScroll(int sourceId, int position);

  protected:
    // Walks ConfigExchange(); UpdateData's one step.
    virtual bool DoDataExchange(bool pull);

  private:
    // Writes what changed; false when the store refused, the user told and the changes kept.
    bool Save();
    bool AskDonation();
    bool Confirm();
    void MarkListChanged(bool enableSave);

    IConfigView& m_view;
    CProfile& m_profile;
    IMessageBox& m_messages;
    IShell& m_shell;
    IFileChooser& m_chooser;
    ConfigAddresses m_addresses;
    std::function<void()> m_checkForUpdate;
};

}  // namespace zelm
