// What the configuration dialog's logic asks of the platform's dialog: its controls by id, read
// and written as texts, checks, positions and list rows. A view only translates; every
// decision (what to show, when, which values) is the logic's.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zelm {

class IConfigView {
  public:
    virtual ~IConfigView() = default;
    // Any control.
    virtual void ShowControl(int id, bool show) = 0;
    virtual void EnableControl(int id, bool enable) = 0;
    // The text shown while the pointer rests on a control, disabled ones included.
    virtual void SetToolTip(int id, const std::string& text) = 0;
    // An edit's text as typed, or a static's text.
    virtual std::string GetText(int id) = 0;
    virtual void SetText(int id, const std::string& text) = 0;
    // A check box or a radio button. Clearing a radio button may leave its group with none set.
    virtual bool GetCheck(int id) = 0;
    virtual void SetCheck(int id, bool checked) = 0;
    // Gives an edit the focus with all of its text selected, to be typed over.
    virtual void FocusText(int id) = 0;
    virtual int SelectedTab() = 0;
    // The play-list box: single selection, never sorted.
    virtual int ListCount() = 0;
    virtual int ListSelection() = 0;         // -1 for none
    virtual void ListSelect(int index) = 0;  // -1 selects nothing
    virtual std::string ListText(int index) = 0;
    virtual void ListInsert(int index, const std::string& text) = 0;  // -1 appends
    virtual void ListDelete(int index) = 0;
    virtual void ListClear() = 0;
    virtual int TextWidth(const std::string& text) = 0;  // pixels
    virtual void SetListHorizontalExtent(int pixels) = 0;
    // The tabs, the link, the up-down controls and the volume trackbar.
    virtual void AddTab(const std::string& text) = 0;
    virtual void SetLinkUnderline(bool underline) = 0;
    virtual void SetSpinRange(int id, int low, int high) = 0;
    virtual void SetSpinPosition(int id, int position) = 0;
    virtual void SetSliderRange(int low, int high) = 0;
    virtual void SetSliderPosition(int position) = 0;
    virtual int SliderPosition() = 0;
    // The screens: how many monitors, and the primary one's size.
    virtual int MonitorCount() = 0;
    virtual int ScreenWidth() = 0;
    virtual int ScreenHeight() = 0;
    virtual void EndDialog(int result) = 0;
};

// The platform's open-file dialog, several files at once, and its folder chooser.
struct ChosenFiles {
    std::vector<std::string> paths;  // full paths, in the order the dialog gives them
    std::string folder;              // where they were chosen, for the next time
};

class IFileChooser {
  public:
    virtual ~IFileChooser() = default;
    // Nothing when the user cancelled. The filter and the title are the dialog's fixed ones.
    virtual std::optional<ChosenFiles> Choose(const std::string& initialFolder) = 0;
    // The platform's folder chooser: one folder's full path, or nothing when the user
    // cancelled. Its title is the dialog's fixed one.
    virtual std::optional<std::string> ChooseFolder(const std::string& initialFolder) = 0;
    // What stands between a folder and the names in it in the paths the choosers give.
    virtual char PathSeparator() = 0;
};

}  // namespace zelm
