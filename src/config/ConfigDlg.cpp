/*
 * Turns clicks, tab changes and spin or slider moves into changes of pending fields, and writes
 * those fields to the profile only on a save. OnInitDialog must run first: it builds the tabs,
 * clears both changed flags and loads the stored values into fields and controls. After that the
 * option handlers share one pattern, pulling the controls into the fields, altering a field where
 * needed and raising m_bOptionsChanged. Save looks at the two flags to decide which group to
 * write, and clears them only when every write and the batch itself succeeded. The size table is
 * shared by the radio buttons, the screen checks and the stored index, so its row order matters
 * throughout.
 */
#include "config/ConfigDlg.h"

#include <algorithm>
#include <string>

#include "settings/Settings.h"

namespace zelm {

const std::array<ConfigPage, 4>& ConfigPages() {
    static const std::array<ConfigPage, 4> pages = {{
        {"General",
         {kCtlPasswordDelay, kCtlMouseSensitivity, kCtlMaintainAspect, kCtlSpanMonitors, kCtlRandom,
          kCtlPasswordDelaySpin, kCtlMouseSensitivitySpin, kCtlWaitLabel, kCtlPasswordDelayLabel,
          kCtlMouseSensitivityLabel, kCtlGeneralHelp}},
        {"Video Size",
         {kCtlSize320, kCtlSize640, kCtlSize800, kCtlSize1024, kCtlSize1152, kCtlSize1280,
          kCtlFullScreen, kCtlOriginalSize, kCtlPingPong, kCtlVideoSizeHelp}},
        {"File List",
         {kCtlSave, kCtlFileList, kCtlMoveUp, kCtlMoveDown, kCtlClearAll, kCtlAdd, kCtlDelete,
          kCtlAddFolder}},
        {"Volume", {kCtlMute, kCtlVolume, kCtlVolumeLabel, kCtlVolumeHelp}},
    }};
    return pages;
}

// Holds the same 33 ids as the four pages together (11 + 10 + 8 + 4). A control added to a page
// must be added here too, or it stays visible after the user moves to another tab.
const std::array<int, 33>& PageControlsHideOrder() {
    // clang-format off
    static const std::array<int, 33> order = {
        kCtlSize320, kCtlSize640, kCtlSize800, kCtlSize1024, kCtlSize1152, kCtlSize1280,
        kCtlFullScreen, kCtlOriginalSize, kCtlPingPong, kCtlVideoSizeHelp, kCtlSave,
        kCtlPasswordDelay, kCtlMouseSensitivity, kCtlFileList, kCtlMaintainAspect,
        kCtlSpanMonitors, kCtlMute, kCtlRandom, kCtlPasswordDelaySpin, kCtlMouseSensitivitySpin,
        kCtlVolume, kCtlVolumeHelp, kCtlWaitLabel, kCtlPasswordDelayLabel, kCtlVolumeLabel,
        kCtlMouseSensitivityLabel, kCtlGeneralHelp, kCtlMoveUp, kCtlMoveDown, kCtlClearAll,
        kCtlAdd, kCtlDelete, kCtlAddFolder};
    // clang-format on
    return order;
}

// The view, profile, message box, shell and chooser are kept as references, so they must outlive
// the dialog; the addresses and the update callback are its own.
CConfigDlg::CConfigDlg(IConfigView& view, CProfile& profile, IMessageBox& messages, IShell& shell,
                       IFileChooser& chooser, ConfigAddresses addresses,
                       std::function<void()> checkForUpdate)
    : m_view(view),
      m_profile(profile),
      m_messages(messages),
      m_shell(shell),
      m_chooser(chooser),
      m_addresses(std::move(addresses)),
      m_checkForUpdate(std::move(checkForUpdate)) {}

bool CConfigDlg::OnCommand(int id) {
    // The size buttons are the dialog's one radio group.
    const int radio = RadioIndex(ConfigDialogTemplate(), id);
    // A size button is handled by its position in the group, not by its id, so it needs no entry
    // in the table below; kCtlSize800 arrives in OnSizeRadio as 2.
    if (radio >= 0) {
        OnSizeRadio(radio);
        return true;
    }
    static const std::pair<int, void (CConfigDlg::*)()> commands[] = {
        {kCtlAccept, &CConfigDlg::OnOK},
        {kCtlCancel, &CConfigDlg::OnCancel},
        {kCtlSave, &CConfigDlg::OnSave},
        {kCtlAdd, &CConfigDlg::OnAdd},
        {kCtlAddFolder, &CConfigDlg::OnAddFolder},
        {kCtlDelete, &CConfigDlg::OnDelete},
        {kCtlClearAll, &CConfigDlg::OnClearAll},
        {kCtlMoveUp, &CConfigDlg::OnMoveUp},
        {kCtlMoveDown, &CConfigDlg::OnMoveDown},
        {kCtlDonate, &CConfigDlg::OnDonate},
        {kCtlSupportMail, &CConfigDlg::OnSupportMail},
        {kCtlCheckUpdate, &CConfigDlg::OnCheckForUpdate},
        {kCtlSpanMonitors, &CConfigDlg::OnOptionCheck},
        {kCtlRandom, &CConfigDlg::OnOptionCheck},
        {kCtlMute, &CConfigDlg::OnOptionCheck},
        {kCtlMaintainAspect, &CConfigDlg::OnOptionCheck},
    };
    for (const auto& [command, handler] : commands) {
        if (command == id) {
            (this->*handler)();
            return true;
        }
    }
    // No handler ran, so the caller can tell an id without a command from one that was dealt with.
    return false;
}

bool CConfigDlg::UpdateData(bool pull) {
    return DoDataExchange(pull);
}

bool CConfigDlg::DoDataExchange(bool pull) {
    return ExchangeData(ConfigDialogTemplate(), ConfigExchange(), m_view, m_messages, *this, pull);
}

void CConfigDlg::OnCheckForUpdate() {
    // The callback may be empty, and calling an empty std::function throws.
    if (m_checkForUpdate && !m_addresses.distributionBuild)
        m_checkForUpdate();
}

void CConfigDlg::HideAllPageControls() {
    for (int id : PageControlsHideOrder())
        m_view.ShowControl(id, false);
}

void CConfigDlg::ShowPage(int index) {
    // An index outside the pages shows nothing; coming from OnTabSelChange, where everything was
    // hidden just before, that leaves the page area blank.
    if (index < 0 || index >= static_cast<int>(ConfigPages().size()))
        return;
    for (int id : ConfigPages()[static_cast<std::size_t>(index)].controls) {
        m_view.ShowControl(id, true);
    }
}

void CConfigDlg::OnTabSelChange() {
    // Hiding comes first because ShowPage only ever shows controls; the other way round, the new
    // page would vanish as well.
    HideAllPageControls();
    ShowPage(m_view.SelectedTab());
}

void CConfigDlg::OnSave() {
    // The result can be dropped: on failure Save has already told the user and left the changed
    // flags set.
    Save();
}

bool CConfigDlg::Save() {
    // One batch: a long list is one rewrite of the settings file, not one per entry.
    RegistryBatch batch(m_profile.Store());
    // Collected with &=, which does not short-circuit, so one refused write does not stop the
    // later ones from being tried.
    bool written = true;
    if (m_bListChanged) {
        const int count = m_view.ListCount();
        for (int i = 0; i < count; ++i) {
            written &=
                m_profile.WriteProfileString(kConfigSection, FileNameKey(i), m_view.ListText(i));
        }
        // An empty entry follows the last row to mark the end. Cutting a list from five rows to
        // three writes FileNameKey(0) to FileNameKey(2), empties FileNameKey(3) and stores a count
        // of 3; FileNameKey(4) is not touched.
        written &= m_profile.WriteProfileString(kConfigSection, FileNameKey(count), "");
        written &= m_profile.WriteProfileInt(kConfigSection, NameOf(Setting::kNumFiles), count);
    }
    if (m_bOptionsChanged) {
        // The volume is read from the slider at this moment, while the other values come from the
        // fields the handlers keep up to date.
        const std::pair<const char*, int> options[] = {
            {NameOf(Setting::kVolume), m_view.SliderPosition()},
            {NameOf(Setting::kMultiMonitors), m_bSpanMonitors},
            {NameOf(Setting::kRandom), m_bRandom},
            {NameOf(Setting::kMute), m_bMute},
            {NameOf(Setting::kPasswordDelay), m_nPasswordDelay},
            {NameOf(Setting::kMouseSensitivity), m_nMouseSensitivity},
            {NameOf(Setting::kVideoSize), m_nVideoSize},
            {NameOf(Setting::kVideoSizeNum), m_nVideoSizeNum},
            {NameOf(Setting::kMaintainAspect), m_bMaintainAspect},
        };
        for (const auto& [name, v] : options)
            written &= m_profile.WriteProfileInt(kConfigSection, name, v);
    }
    // The batch is ended even after a refused write, and its own answer counts: the changes are
    // taken as saved only if this succeeds too.
    written &= batch.End();
    if (!written) {
        // Still marked as changed, so that the next save writes all of it again.
        m_messages.Show(
            SaveFailedText(m_profile.Store().Where(m_profile.SectionPath(kConfigSection))),
            kSaveFailedCaption, kMbOk | kMbIconExclamation);
        return false;
    }
    m_bListChanged = false;
    m_bOptionsChanged = false;
    m_view.EnableControl(kCtlSave, false);
    return true;
}

std::string SaveFailedText(const std::string& where) {
    return "The settings could not be saved to " + where +
           ".\n\nYour changes are still in this dialog: once that place can be written to, "
           "save them again.";
}

// True means the user said yes and the donation page was opened, which makes OnOK and OnCancel
// leave the dialog open. A distribution's build is never asked, so closing goes straight on.
bool CConfigDlg::AskDonation() {
    if (m_addresses.distributionBuild)
        return false;
    if (m_messages.Show(kDonationQuestion, kDonationCaption, kMbYesNo | kMbIconQuestion) !=
        kIdYes) {
        return false;
    }
    OnDonate();
    return true;
}

void CConfigDlg::OnOK() {
    if (AskDonation())
        return;  // the dialog stays open, nothing saved
    // A save the store refused keeps the dialog open with everything in it.
    if (m_bListChanged) {
        // This one question covers both kinds of change: No closes without saving the options
        // either. When only options changed, they are saved without asking.
        if (m_messages.Show(kSaveQuestion, kSaveCaption, kMbYesNo | kMbIconQuestion) == kIdYes &&
            !Save()) {
            return;
        }
    } else if (m_bOptionsChanged && !Save()) {
        return;
    }
    // The closing pull also validates, so a field that fails keeps the dialog open.
    if (UpdateData(true))
        m_view.EndDialog(kIdOk);
}

void CConfigDlg::OnCancel() {
    m_bOptionsChanged = false;
    if (AskDonation())
        return;
    m_view.EndDialog(kIdCancel);
}

void CConfigDlg::OnDonate() {
    if (m_addresses.distributionBuild)
        return;
    m_shell.Open(m_addresses.donationPage);
}

void CConfigDlg::OnSupportMail() {
    if (m_messages.Show(kSupportMailText, kSupportMailCaption, kMbOkCancel) != kIdOk)
        return;
    m_shell.Open("mailto:" + m_addresses.supportMail + "?subject=ZELM Response");
}

// The position of a row is the radio button's index and the value stored as kVideoSizeNum.
// Reordering rows would change what stored settings select, and would break kOriginalSizeIndex,
// kPingPongIndex and the indices in FallbackSizeIndex.
const std::array<SizeOption, 9>& SizeOptions() {
    static const std::array<SizeOption, 9> options = {{
        {kCtlSize320, 320, 320, 240, true, true},
        {kCtlSize640, 640, 640, 480, true, true},
        {kCtlSize800, 800, 800, 600, false, true},
        {kCtlSize1024, 1024, 1024, 768, false, true},
        {kCtlSize1152, 1152, 1152, 864, false, true},
        {kCtlSize1280, 1280, 1280, 1024, false, true},
        {kCtlOriginalSize, 0, 0, 0, false, false},
        {kCtlFullScreen, 1, 0, 0, false, true},
        {kCtlPingPong, 2, 0, 0, false, false},
    }};
    return options;
}

int FallbackSizeIndex(int videoSize, int storedIndex, int screenWidth, int screenHeight) {
    // Values 0 and 1 (original size and full screen) are modes, not widths, so they never need a
    // fallback.
    if (!(videoSize > screenWidth && videoSize != 0 && videoSize != 1))
        return storedIndex;
    int index = storedIndex;
    // Each test overrides the one before: the smallest size that does not fit decides.
    const std::pair<int, int> checks[] = {{5, 4}, {4, 3}, {3, 2}, {2, 1}, {1, 0}, {0, 6}};
    // Runs from the largest size to the smallest and compares heights as well. With 1152 stored
    // and a screen of 1100 x 700, 1280 gives index 4, 1152 gives 3, and 1024 x 768 is too tall and
    // gives 2; 800 x 600 fits, so 2 stands. If even 320 x 240 does not fit, the last pair gives 6,
    // "Original Size".
    for (const auto& [size, fallback] : checks) {
        const SizeOption& option = SizeOptions()[static_cast<std::size_t>(size)];
        if (screenWidth < option.width || screenHeight < option.height)
            index = fallback;
    }
    return index;
}

void CConfigDlg::OnInitDialog(const std::string& ownVersion) {
    m_view.SetLinkUnderline(false);
    for (const auto& page : ConfigPages())
        m_view.AddTab(page.text);
    HideAllPageControls();
    ShowPage(0);
    m_bOptionsChanged = false;
    m_bListChanged = false;

    m_view.SetSpinRange(kCtlPasswordDelaySpin, kPasswordDelayMin, kPasswordDelayMax);
    m_view.SetSpinRange(kCtlMouseSensitivitySpin, kMouseSensitivityMin, kMouseSensitivityMax);
    FillFileList();
    // The controls bound what they show to their ranges; the pending values stay as stored.
    m_nPasswordDelay = ReadConfigInt(m_profile, {Setting::kPasswordDelay, Reader::kDialog});
    m_view.SetSpinPosition(kCtlPasswordDelaySpin, m_nPasswordDelay);
    m_nMouseSensitivity = ReadConfigInt(m_profile, {Setting::kMouseSensitivity, Reader::kDialog});
    m_view.SetSpinPosition(kCtlMouseSensitivitySpin, m_nMouseSensitivity);
    // Pulls before the stored size, aspect and check box values are read; a pull after those reads
    // could replace them with what the still unfilled controls hold.
    UpdateData(true);

    const int monitors = m_view.MonitorCount();
    RecordMonitors(m_profile, monitors);
    // Nothing here disables the box, so with a single monitor it keeps the state it was created
    // in.
    if (monitors >= 2)
        m_view.EnableControl(kCtlSpanMonitors, true);

    m_nVideoSize = ReadConfigInt(m_profile, {Setting::kVideoSize, Reader::kDialog});
    m_nVideoSizeNum = ReadConfigInt(m_profile, {Setting::kVideoSizeNum, Reader::kDialog});
    m_bMaintainAspect = ReadConfigInt(m_profile, {Setting::kMaintainAspect, Reader::kDialog});
    const int width = m_view.ScreenWidth();
    const int height = m_view.ScreenHeight();
    for (const auto& option : SizeOptions()) {
        // Either dimension can rule a size out: on 1366 x 768, 1152 x 864 is greyed for its height
        // while 1024 x 768 stays. Rows with width and height 0 always remain enabled.
        if (option.width > width || option.height > height)
            m_view.EnableControl(option.id, false);
    }
    m_nVideoSizeNum = FallbackSizeIndex(m_nVideoSize, m_nVideoSizeNum, width, height);
    // These are the two rows whose aspectApplies is false; a change to that column has to be
    // matched here, or the box opens in a different state from the one a click gives.
    if (m_nVideoSizeNum == kOriginalSizeIndex || m_nVideoSizeNum == kPingPongIndex) {
        m_view.EnableControl(kCtlMaintainAspect, false);
    }
    UpdateData(false);

    const int volume = RepairVolume(m_profile, Reader::kDialog);
    m_view.SetSliderRange(0, ConfigEntry(Setting::kVolume).repair.high);
    m_view.SetSliderPosition(volume);

    m_bSpanMonitors = ReadConfigInt(m_profile, {Setting::kMultiMonitors, Reader::kDialog});
    m_bRandom = ReadConfigInt(m_profile, {Setting::kRandom, Reader::kDialog});
    m_bMute = ReadConfigInt(m_profile, {Setting::kMute, Reader::kDialog});
    m_strVersion = ownVersion;
    // A second push, because the check box fields and the version were set after the first.
    UpdateData(false);

    // Left in their places, greyed, with the reason: a gap would only make people wonder.
    if (m_addresses.distributionBuild) {
        for (int id : kMakersSiteControls) {
            m_view.EnableControl(id, false);
            m_view.SetToolTip(id, kDistributionToolTip);
        }
    }
}

void CConfigDlg::OnOptionCheck() {
    // The pull's result is not examined, so the options count as changed even when a field fails
    // validation.
    UpdateData(true);
    m_bOptionsChanged = true;
}

void CConfigDlg::OnSizeRadio(int index) {
    if (index < 0 || index >= static_cast<int>(SizeOptions().size()))
        return;
    const SizeOption& option = SizeOptions()[static_cast<std::size_t>(index)];
    // Pulled before the fields are set, so that the push at the end keeps edits made in other
    // controls and the pull cannot undo the new choice. Index 1 stores 640 and turns the aspect
    // option on; index 2 stores 800 and leaves it as it was; index 6 stores 0 and greys the box
    // without changing its value.
    UpdateData(true);
    m_nVideoSizeNum = index;
    m_nVideoSize = option.videoSize;
    if (option.keepsAspect)
        m_bMaintainAspect = 1;
    m_bOptionsChanged = true;
    m_view.EnableControl(kCtlMaintainAspect, option.aspectApplies);
    UpdateData(false);
}

void CConfigDlg::OnVScroll(int sourceId, int position) {
    // The pull goes first so that the position reported by the event has the last word. A source
    // other than the two spins, such as the volume slider, only marks the options as changed,
    // since Save reads the slider itself.
    UpdateData(true);
    m_bOptionsChanged = true;
    if (sourceId == kCtlPasswordDelaySpin)
        m_nPasswordDelay = position;
    if (sourceId == kCtlMouseSensitivitySpin)
        m_nMouseSensitivity = position;
}

}  // namespace zelm
