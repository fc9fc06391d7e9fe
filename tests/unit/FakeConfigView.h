// Recording fakes for the configuration dialog's logic: a view whose controls are maps and
// whose list is a vector, scripted message boxes and file choices, a shell that logs.
#pragma once

#include <algorithm>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/MessageBox.h"
#include "base/Shell.h"
#include "config/ConfigView.h"
#include "config/DialogTemplate.h"

namespace zelm::test {

using Log = std::vector<std::string>;

// State that tests read afterwards is kept in the fields; enabling a control and ending the dialog
// go to the log instead, where their order among the other fakes' calls can be checked. The log is
// held by reference and must outlive the view.
struct FakeView : IConfigView {
    explicit FakeView(Log& sink) : log(sink) {}
    void ShowControl(int id, bool show) override {
        if (show) {
            shown.insert(id);
            // Each show is recorded here, repeats included, and hiding takes nothing away. The set
            // beside it holds only what is visible now.
            showOrder.push_back(id);
        } else {
            shown.erase(id);
        }
    }
    void EnableControl(int id, bool enable) override {
        log.push_back("Enable " + std::to_string(id) + " " + (enable ? "1" : "0"));
    }
    void SetToolTip(int id, const std::string& text) override { toolTips[id] = text; }
    // Indexing the map creates a missing entry, so a control never written reads as "" and is in
    // texts from then on. GetCheck does the same with false.
    std::string GetText(int id) override { return texts[id]; }
    void SetText(int id, const std::string& text) override { texts[id] = text; }
    bool GetCheck(int id) override { return checks[id]; }
    void SetCheck(int id, bool checked) override { checks[id] = checked; }
    void FocusText(int id) override { focused.push_back(id); }
    int SelectedTab() override { return tab; }
    int ListCount() override { return static_cast<int>(items.size()); }
    int ListSelection() override { return selection; }
    // The index is stored unchecked. Inserting, deleting and clearing rows do not move it, so it
    // changes only through this call or a test's assignment.
    void ListSelect(int index) override { selection = index; }
    // An index outside the list throws std::out_of_range. That includes -1, which the cast turns
    // into a huge number.
    std::string ListText(int index) override { return items.at(static_cast<std::size_t>(index)); }
    void ListInsert(int index, const std::string& text) override {
        // A negative index appends. With rows a and c, index 1 puts b between them and -1 puts it
        // after c; the index may be at most the row count.
        items.insert(index < 0 ? items.end() : items.begin() + index, text);
    }
    // Unlike in ListInsert, a negative index has no meaning here: the row must exist, since
    // erasing outside the vector is undefined.
    void ListDelete(int index) override { items.erase(items.begin() + index); }
    void ListClear() override { items.clear(); }
    // Every byte is 7 wide, so "abc" measures 21 and a test can work out the expected extent by
    // hand. A character of several UTF-8 bytes counts once for each byte.
    int TextWidth(const std::string& text) override { return static_cast<int>(text.size()) * 7; }
    void SetListHorizontalExtent(int pixels) override { extent = pixels; }
    void AddTab(const std::string& text) override { tabs.push_back(text); }
    void SetLinkUnderline(bool underline) override { linkUnderlined = underline; }
    void SetSpinRange(int id, int low, int high) override { spinRange[id] = {low, high}; }
    // The range has to be set first: an id without one has the range 0 to 0, and each position
    // becomes 0. With a range of 1 to 60, position 90 is kept as 60 and the buddy edit's text
    // becomes "60".
    void SetSpinPosition(int id, int position) override {
        // An up-down control keeps its position inside its range, and writes it into its buddy.
        spinPosition[id] = std::clamp(position, spinRange[id].first, spinRange[id].second);
        if (const DialogControl* spin = FindControl(ConfigDialogTemplate(), id))
            texts[spin->buddy] = std::to_string(spinPosition[id]);
    }
    void SetSliderRange(int low, int high) override { sliderRange = {low, high}; }
    // The slider keeps whatever it is given, even outside sliderRange; only the spin position is
    // clamped.
    void SetSliderPosition(int position) override { slider = position; }
    int MonitorCount() override { return monitors; }
    int ScreenWidth() override { return width; }
    int ScreenHeight() override { return height; }
    int SliderPosition() override { return slider; }
    void EndDialog(int result) override { log.push_back("EndDialog " + std::to_string(result)); }

    Log& log;
    std::set<int> shown;
    std::vector<int> showOrder;
    int tab = 0;
    std::vector<std::string> items;
    int selection = -1;
    int extent = 0;
    std::vector<std::string> tabs;
    bool linkUnderlined = true;
    std::map<int, std::pair<int, int>> spinRange;
    std::map<int, int> spinPosition;
    std::pair<int, int> sliderRange;
    int monitors = 1;
    int width = 1280;
    int height = 1024;
    int slider = 1000;
    std::map<int, std::string> texts;
    std::map<int, bool> checks;
    std::map<int, std::string> toolTips;
    std::vector<int> focused;
    bool valid = true;  // what a logged exchange answers (ConfigDlgTest's LoggedExchangeDlg)
};

struct ScriptedMessages : IMessageBox {
    explicit ScriptedMessages(Log& sink) : log(sink) {}
    int Show(const std::string& text, const std::string& caption, unsigned style) override {
        // Only caption and style reach the log, as in "Ask Title 4". The longer message text is
        // kept in texts, at the same place in the sequence of calls.
        log.push_back("Ask " + caption + " " + std::to_string(style));
        texts.push_back(text);
        // Once the scripted answers are used up, every further question is answered with No, so a
        // test only has to script the boxes it cares about.
        if (answers.empty())
            return kIdNo;
        int a = answers.front();
        answers.pop_front();
        return a;
    }
    Log& log;
    std::deque<int> answers;
    std::vector<std::string> texts;
};

struct ScriptedChooser : IFileChooser {
    std::optional<ChosenFiles> Choose(const std::string& initialFolder) override {
        // Both choosers add to this one list, so it gives their order of opening but not which of
        // the two it was.
        folders.push_back(initialFolder);
        // The answer is not used up and is given again at the next call. While unset it is an
        // empty optional, so no files are chosen.
        return answer;
    }
    std::optional<std::string> ChooseFolder(const std::string& initialFolder) override {
        folders.push_back(initialFolder);
        return folderAnswer;
    }
    char PathSeparator() override { return separator; }
    std::optional<ChosenFiles> answer;
    std::optional<std::string> folderAnswer;
    char separator = '/';
    std::vector<std::string> folders;  // where each chooser opened
};

struct RecordingShell : IShell {
    explicit RecordingShell(Log& sink) : log(sink) {}
    void Open(const std::string& target) override { log.push_back("Open " + target); }
    Log& log;
};

}  // namespace zelm::test
