// The dialog templates as data: every control of the configuration dialog (template 130) and of
// the proxy credentials dialog (template 140) with its id, kind, text, place in dialog units,
// page and style, in template order, which is also the keyboard order. The views build their
// controls from these tables, and resource templates can be written from them.
#pragma once

#include <span>
#include <vector>

namespace zelm {

// Control ids of the configuration dialog.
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
    kCtlSize640 = 1025,
    kCtlSize800 = 1026,
    kCtlSize1024 = 1027,
    kCtlSize1152 = 1028,
    kCtlSize1280 = 1029,
    kCtlOriginalSize = 1030,
    kCtlFullScreen = 1031,
    kCtlPingPong = 1032,
    kCtlMaintainAspect = 1033,
    kCtlTabs = 1034,
    kCtlHeaderGroup = 1037,
    kCtlVolumeLabel = 1039,
    kCtlWaitLabel = 1040,
    kCtlPasswordDelayLabel = 1041,
    kCtlMouseSensitivityLabel = 1042,
    kCtlVolumeHelp = 1043,
    kCtlVideoSizeHelp = 1044,
    kCtlGeneralHelp = 1045,
    kCtlSupportMail = 1046,
    kCtlCheckUpdate = 1049,
    kCtlLink = 1050,
    kCtlDonate = 1051,
    kCtlVersion = 1052,
    kCtlDonationInvite = 1053,  // the invitation above the link
    kCtlThanks = 1054,          // its end, beside the link
    kCtlAddFolder = 1055,
};

// Control ids of the proxy credentials dialog.
enum ProxyControl : int {
    kCtlProxyOk = 1,
    kCtlProxyCancel = 2,
    kCtlProxyUsername = 1023,
    kCtlProxyPassword = 1024,
};

// The id of a static that nothing refers to.
inline constexpr int kNoControlId = -1;

enum class ControlKind {
    kPushButton,
    kDefPushButton,  // the button Enter presses
    kGroupBox,       // a frame around other controls
    kListBox,        // single selection, never sorted
    kCheckBox,       // toggles itself when clicked
    kRadioButton,    // checks itself and clears the others of its group
    kEdit,
    // Arrows that step a number within a range and write it into their buddy edit as a plain
    // integer; they stand at the buddy's right edge and answer the arrow keys in it.
    kUpDown,
    kTrackbar,
    kStatic,      // text from the top left; "&&" shows one ampersand
    kTabControl,  // the tab strip over its pane; page controls lie on the pane
    kLinkStatic,  // a static that works as a link; its text, the address, is set at run time
};

// What a control has beyond its kind.
enum ControlStyle : unsigned {
    kStyleDisabled = 1u << 0,  // created disabled
    kStyleGroup = 1u << 1,     // starts a group: a radio group runs up to the next start
    kStyleTabStop = 1u << 2,   // the Tab key stops at it (a radio group: at its first button)
    kStyleBorder = 1u << 3,
    kStylePassword = 1u << 4,     // an edit that shows what is typed masked
    kStyleAutoHScroll = 1u << 5,  // an edit whose text scrolls past its right edge
    kStyleNotify = 1u << 6,       // tells its parent of clicks (list box, link)
    kStyleVScroll = 1u << 7,
    kStyleHScroll = 1u << 8,
    kStyleDisableNoScroll = 1u << 9,    // scroll bars always shown, disabled when not needed
    kStyleNoIntegralHeight = 1u << 10,  // a list box exactly as high as its rectangle
    kStyleVertical = 1u << 11,          // a trackbar with its minimum at the top
    kStyleBothThumb = 1u << 12,         // a trackbar thumb pointing both ways
    kStyleNoTicks = 1u << 13,           // a trackbar without tick marks
};

// The pages of the configuration dialog, as indexes of ConfigPages().
enum ConfigPageIndex : int {
    kEveryPage = -1,  // never hidden
    kPageGeneral = 0,
    kPageVideoSize = 1,
    kPageFileList = 2,
    kPageVolume = 3,
};

struct DialogRect {
    int x, y, width, height;  // dialog units
};

struct DialogControl {
    int id;  // kNoControlId for a static that nothing refers to
    ControlKind kind;
    const char* text;  // as the template holds it; "" for none
    DialogRect rect;
    int page;        // ConfigPageIndex; kEveryPage in dialogs without pages
    unsigned style;  // ControlStyle flags
    int buddy;       // an up-down's edit; 0 for every other control
};

inline constexpr int kConfigDialogId = 130;
inline constexpr int kProxyDialogId = 140;

// Both dialogs are modal frames with a caption and a close box.
struct DialogTemplate {
    int id;
    const char* caption;
    const char* fontName;
    int fontPoints;
    int width, height;  // dialog units
    std::span<const DialogControl> controls;
};

const DialogTemplate& ConfigDialogTemplate();
const DialogTemplate& ProxyDialogTemplate();

// The control with this id, or nullptr.
const DialogControl* FindControl(const DialogTemplate& dialog, int id);

// A radio button's position among the radio buttons of its group (the value a radio group
// exchanges), or -1 for any other control.
int RadioIndex(const DialogTemplate& dialog, int id);

// The radio buttons of the group that the control `first` starts, in index order.
std::vector<int> RadioGroup(const DialogTemplate& dialog, int first);

// Check boxes, radio buttons and one-line statics draw wider than the template allowed for when
// the system's dialog font is wider than the template's: they grow to their text, to the right,
// where nothing else stands on their page. Other controls keep their template size.
bool GrowsToText(const DialogControl& control);

// An up-down's buddy edit shows at least this many digits beside the arrows (the widest value
// the dialog's up-downs reach is 100).
inline constexpr int kBuddyDigits = 3;

}  // namespace zelm
