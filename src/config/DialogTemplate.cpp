/*
 * Holds the two dialogs as constant tables and answers questions about them by scanning their
 * rows. Row order carries meaning beyond layout: a radio group is whatever radio buttons lie
 * between one kStyleGroup row and the next, and a button's index is its place among them.
 * RadioIndex goes from a button to its index and RadioGroup from the group's first control to its
 * buttons, so the two must keep counting alike. The lookups take the template as an argument
 * because the dialogs reuse ids.
 */
#include "config/DialogTemplate.h"

namespace zelm {

namespace {

using K = ControlKind;

constexpr unsigned kButton = kStyleTabStop;
// Nothing here limits an edit to digits, so the number edits can hold any text and are validated
// when the exchange pulls them.
constexpr unsigned kEditBox = kStyleBorder | kStyleTabStop | kStyleAutoHScroll;
// The list's horizontal bar gets its range from CConfigDlg::UpdateHorizontalExtent, which measures
// the widest entry after rows are filled in or added.
constexpr unsigned kList = kStyleNotify | kStyleVScroll | kStyleHScroll | kStyleDisableNoScroll |
                           kStyleNoIntegralHeight | kStyleBorder | kStyleTabStop;
// With the minimum at the top, a larger position is lower on the screen; code that turns a
// position into a level has to allow for that direction.
constexpr unsigned kSlider = kStyleVertical | kStyleBothThumb | kStyleNoTicks | kStyleTabStop;

// The size buttons form one group that starts at kCtlSize320 and ends before kCtlVolumeLabel, the
// next row with kStyleGroup. Other controls stand between them without breaking the group or being
// counted, so the nine buttons have indexes 0 to 8. Moving a radio row, or adding kStyleGroup to a
// row in between, changes the numbers exchanged with m_nVideoSizeNum. Each up-down names its edit
// as the buddy in the last column.
constexpr DialogControl kConfigControls[] = {
    {kCtlAccept, K::kDefPushButton, "&Accept", {244, 7, 47, 14}, kEveryPage, kButton, 0},
    {kCtlCancel, K::kPushButton, "&Cancel", {244, 27, 47, 14}, kEveryPage, kButton, 0},
    {kCtlDelete, K::kPushButton, "&Delete", {11, 244, 44, 14}, kPageFileList, kButton, 0},
    {kCtlClearAll, K::kPushButton, "C&lear All", {56, 244, 44, 14}, kPageFileList, kButton, 0},
    {kCtlAdd, K::kPushButton, "A&dd", {101, 244, 44, 14}, kPageFileList, kButton, 0},
    {kCtlMoveDown, K::kPushButton, "&Move Down", {146, 244, 44, 14}, kPageFileList, kButton, 0},
    {kCtlMoveUp, K::kPushButton, "Move &Up", {191, 244, 44, 14}, kPageFileList, kButton, 0},
    {kCtlSave,
     K::kPushButton,
     "&Save",
     {236, 244, 44, 14},
     kPageFileList,
     kButton | kStyleDisabled,
     0},
    // Over Add, on a row of its own, and last of the page's buttons in the keyboard order.
    {kCtlAddFolder, K::kPushButton, "Add &Folder...", {98, 226, 50, 14}, kPageFileList, kButton, 0},
    {kCtlHeaderGroup, K::kGroupBox, "", {4, 7, 236, 37}, kEveryPage, 0, 0},
    {kCtlFileList, K::kListBox, "", {10, 93, 275, 129}, kPageFileList, kList, 0},
    {kCtlSpanMonitors,
     K::kCheckBox,
     "Span All Monitors",
     {103, 113, 75, 10},
     kPageGeneral,
     kButton | kStyleDisabled,
     0},
    {kCtlRandom,
     K::kCheckBox,
     "Play in Random Order",
     {103, 124, 81, 10},
     kPageGeneral,
     kButton,
     0},
    {kCtlMaintainAspect,
     K::kCheckBox,
     "Maintain aspect ratio",
     {103, 135, 79, 9},
     kPageGeneral,
     kButton,
     0},
    {kCtlPasswordDelay, K::kEdit, "", {103, 175, 24, 12}, kPageGeneral, kEditBox, 0},
    {kCtlPasswordDelaySpin, K::kUpDown, "", {116, 176, 11, 10}, kPageGeneral, 0, kCtlPasswordDelay},
    {kCtlMouseSensitivityLabel,
     K::kStatic,
     "Mouse sensitivity in pixels",
     {129, 159, 98, 9},
     kPageGeneral,
     0,
     0},
    {kCtlPasswordDelayLabel,
     K::kStatic,
     "secs before requiring a password",
     {128, 179, 106, 9},
     kPageGeneral,
     0,
     0},
    {kCtlWaitLabel, K::kStatic, "Wait", {86, 179, 16, 8}, kPageGeneral, 0, 0},
    {kCtlSize320,
     K::kRadioButton,
     "320 x 240",
     {101, 100, 68, 8},
     kPageVideoSize,
     kStyleGroup | kStyleTabStop,
     0},
    {kCtlSize640, K::kRadioButton, "640 x 480", {101, 113, 68, 8}, kPageVideoSize, 0, 0},
    {kCtlSize800, K::kRadioButton, "800 x 600", {101, 124, 68, 8}, kPageVideoSize, 0, 0},
    {kCtlSize1024, K::kRadioButton, "1024 x 768", {101, 137, 68, 8}, kPageVideoSize, 0, 0},
    {kCtlMouseSensitivity, K::kEdit, "", {103, 156, 24, 12}, kPageGeneral, kEditBox, 0},
    {kCtlMouseSensitivitySpin,
     K::kUpDown,
     "",
     {115, 158, 11, 10},
     kPageGeneral,
     0,
     kCtlMouseSensitivity},
    {kCtlSize1152, K::kRadioButton, "1152 x 864", {101, 148, 68, 8}, kPageVideoSize, 0, 0},
    {kCtlSize1280, K::kRadioButton, "1280 x 1024", {101, 161, 68, 8}, kPageVideoSize, 0, 0},
    {kCtlOriginalSize, K::kRadioButton, "Original Size", {101, 172, 68, 8}, kPageVideoSize, 0, 0},
    {kCtlFullScreen, K::kRadioButton, "Full Screen", {101, 185, 68, 8}, kPageVideoSize, 0, 0},
    {kCtlPingPong, K::kRadioButton, "Ping-Pong Mode", {101, 196, 68, 8}, kPageVideoSize, 0, 0},
    {kCtlVolume, K::kTrackbar, "", {192, 106, 15, 118}, kPageVolume, kSlider, 0},
    {kCtlMute, K::kCheckBox, "&Mute Sound", {53, 157, 58, 10}, kPageVolume, kButton, 0},
    {kCtlVolumeLabel, K::kStatic, "Volume", {187, 95, 24, 9}, kPageVolume, kStyleGroup, 0},
    {kCtlTabs, K::kTabControl, "", {4, 75, 287, 189}, kEveryPage, kStyleTabStop, 0},
    {kCtlVolumeHelp,
     K::kStatic,
     "Volume sets the sound level while screen saving.  It does not affect any settings outside "
     "the screen saver.  It only acts to lower the volume, it cannot raise it above the outside "
     "level.  The mute option overrides the volume control and disables sound.",
     {21, 223, 254, 33},
     kPageVolume,
     0,
     0},
    {kCtlVideoSizeHelp,
     K::kStatic,
     "Only one of these options can be selected.  They set the size of the playback window.  For "
     "slower computers choose a smaller window.  Ping Pong mode plays the file in its original "
     "size && moves it around the screen at random speeds && directions.",
     {23, 216, 252, 37},
     kPageVideoSize,
     0,
     0},
    {kCtlGeneralHelp,
     K::kStatic,
     "Span all monitors enables support for multiple monitors.   Play in random order selects "
     "random or sequential playing order.  Mouse sensitivity and password delay are options for "
     "dismissing the screen saver.",
     {18, 221, 257, 37},
     kPageGeneral,
     0,
     0},
    {kCtlSupportMail,
     K::kPushButton,
     "Email:   Support",
     {10, 27, 105, 13},
     kEveryPage,
     kButton,
     0},
    {kCtlVersion, K::kStatic, "V2.100", {206, 13, 28, 9}, kEveryPage, 0, 0},
    {kCtlCheckUpdate,
     K::kPushButton,
     "Check internet for an update",
     {126, 27, 105, 13},
     kEveryPage,
     kButton,
     0},
    {kCtlDonationInvite,
     K::kStatic,
     "Please help the further development of this screen saver with a donation (the button "
     "above), and find news on the web site:",
     {18, 45, 262, 17},
     kEveryPage,
     0,
     0},
    {kCtlLink, K::kLinkStatic, "", {18, 62, 137, 10}, kEveryPage, kStyleNotify, 0},
    {kCtlThanks, K::kStatic, "- thank you!", {151, 62, 120, 10}, kEveryPage, 0, 0},
    {kCtlDonate, K::kPushButton, "Make a Donation", {10, 13, 105, 13}, kEveryPage, kButton, 0},
};

// These ids overlap the configuration dialog's: 1024 is the password edit here and kCtlSize320
// there. The two texts share kNoControlId, so they can't be told apart by id.
constexpr DialogControl kProxyControls[] = {
    {kNoControlId,
     K::kStatic,
     "Your proxy server has requested authentication,  or has found your credentials invalid. "
     "Please enter the username and password below for your proxy server.",
     {7, 7, 181, 25},
     kEveryPage,
     0,
     0},
    {kNoControlId, K::kStatic, "Username:", {7, 41, 48, 10}, kEveryPage, 0, 0},
    {kNoControlId, K::kStatic, "Password", {7, 56, 48, 10}, kEveryPage, 0, 0},
    {kCtlProxyUsername, K::kEdit, "", {69, 37, 113, 14}, kEveryPage, kEditBox, 0},
    {kCtlProxyPassword, K::kEdit, "", {69, 52, 113, 14}, kEveryPage, kEditBox | kStylePassword, 0},
    {kCtlProxyOk, K::kDefPushButton, "OK", {132, 81, 50, 14}, kEveryPage, kButton, 0},
    {kCtlProxyCancel, K::kPushButton, "Cancel", {9, 82, 50, 14}, kEveryPage, kButton, 0},
};

// Both dialogs use this font. On Windows, dialog units scale with the dialog's font, so a change
// of face or size would resize every rectangle in both tables.
constexpr char kDialogFont[] = "MS Sans Serif";
constexpr int kDialogFontPoints = 8;

}  // namespace

// Built on the first call and shared by all callers afterwards. Its controls span refers to the
// constant table above, so pointers into it stay valid for the whole run. The tab control reaches
// x 4 + 287 = 291 and y 75 + 189 = 264, which leaves 7 units to the right and bottom edges of 298
// by 271; a larger pane needs a larger dialog.
const DialogTemplate& ConfigDialogTemplate() {
    static const DialogTemplate dialog = {kConfigDialogId,
                                          "Lumatrope Screen Saver Configuration Dialog",
                                          kDialogFont,
                                          kDialogFontPoints,
                                          298,
                                          271,
                                          kConfigControls};
    return dialog;
}

// Made the same way as the configuration template. The widest text ends at x 7 + 181 = 188, 7
// units short of the 195 width.
const DialogTemplate& ProxyDialogTemplate() {
    static const DialogTemplate dialog = {
        kProxyDialogId, "Proxy authentication required", kDialogFont, kDialogFontPoints, 195, 105,
        kProxyControls};
    return dialog;
}

// Returns the first row with the id, as a pointer into the static table that the caller must not
// free. Asking for kNoControlId in the proxy dialog gives its first text, whichever was meant.
const DialogControl* FindControl(const DialogTemplate& dialog, int id) {
    for (const DialogControl& control : dialog.controls) {
        if (control.id == id)
            return &control;
    }
    return nullptr;
}

// Counts radio buttons since the last group start. For kCtlSize1152, kCtlSize320 resets the count
// to 0, the four buttons from it to kCtlSize1024 raise it to 4, the mouse sensitivity edit and its
// up-down leave it alone, and the result is 4.
int RadioIndex(const DialogTemplate& dialog, int id) {
    int index = 0;
    for (const DialogControl& control : dialog.controls) {
        // The reset comes before the id test so that the button starting a group gets index 0 and
        // not a count carried over from earlier rows.
        if (control.style & kStyleGroup)
            index = 0;
        if (control.id == id)
            return control.kind == ControlKind::kRadioButton ? index : -1;
        if (control.kind == ControlKind::kRadioButton)
            ++index;
    }
    return -1;
}

// Collects ids from the row that starts the group until another row starts one. An id that is
// unknown or lacks kStyleGroup gives an empty result: kCtlSize640 finds nothing although it
// belongs to a group. In the exchange an empty group would show nothing and read back as -1.
std::vector<int> RadioGroup(const DialogTemplate& dialog, int first) {
    std::vector<int> group;
    bool inside = false;
    for (const DialogControl& control : dialog.controls) {
        if (control.style & kStyleGroup) {
            // Must be tested before inside is set again, since this is where the next group's
            // start ends the scan.
            if (inside)
                break;
            inside = control.id == first;
        }
        // Runs for the starting row too, so a radio button that starts the group becomes its first
        // entry.
        if (inside && control.kind == ControlKind::kRadioButton)
            group.push_back(control.id);
    }
    return group;
}

bool GrowsToText(const DialogControl& control) {
    switch (control.kind) {
        case ControlKind::kCheckBox:
        case ControlKind::kRadioButton:
            return true;
        case ControlKind::kStatic:
            // Height stands in for the number of lines. The labels are 8 to 10 units high and
            // grow, while the donation invitation at 17, the proxy text at 25 and the help texts
            // at 33 and 37 don't. A new one-line static must be no higher than 10 to be widened.
            // The link has a kind of its own and falls to the default.
            return control.rect.height <= 10;  // a wrapped text keeps its width and wraps
        default:
            return false;
    }
}

}  // namespace zelm
