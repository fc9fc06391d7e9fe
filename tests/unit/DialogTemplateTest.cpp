// The dialog templates against the logic that drives them: the pages, the size buttons, the
// up-down buddies, and what the views and resource templates need of ids, places and texts.
#include "config/DialogTemplate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "config/ConfigDlg.h"

namespace zelm {
namespace {

// Rules common to both dialogs loop over this table, so a template added here falls under them
// too. Tests about pages, sizes or the tab pane take ConfigDialogTemplate() directly.
const DialogTemplate* const kTemplates[] = {&ConfigDialogTemplate(), &ProxyDialogTemplate()};

// Edges are inclusive, so a rectangle lies inside itself. With an outer width of 100, an inner x
// of 91 and width of 9 ends at 100 and passes, while x 92 ends at 101 and fails.
bool Inside(const DialogRect& inner, const DialogRect& outer) {
    return inner.x >= outer.x && inner.y >= outer.y &&
           inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

// The page tables and the template state the same facts twice, and this test compares them in both
// directions. The loop uses the page number as an index into ConfigPages(), so the page constants
// must stay consecutive and in the table's order.
TEST(DialogTemplate, PagesAgreeWithThePageTables) {
    const DialogTemplate& dialog = ConfigDialogTemplate();
    std::set<int> onPages;
    for (int page = kPageGeneral; page <= kPageVolume; ++page) {
        SCOPED_TRACE(ConfigPages()[static_cast<std::size_t>(page)].text);
        std::set<int> inTemplate;
        for (const DialogControl& control : dialog.controls) {
            if (control.page == page)
                inTemplate.insert(control.id);
        }
        const auto& shown = ConfigPages()[static_cast<std::size_t>(page)].controls;
        // The sets leave order aside and show an id missing on either side.
        EXPECT_EQ(std::set<int>(shown.begin(), shown.end()), inTemplate);
        // A set swallows duplicates, so the sizes are compared as well: a table of 5, 5, 6 equals
        // the set {5, 6} above but has size 3 against 2.
        EXPECT_EQ(shown.size(), inTemplate.size()) << "a control shown twice";
        onPages.insert(inTemplate.begin(), inTemplate.end());
    }
    // Every page control is hidden, once, and nothing else is.
    const auto& hidden = PageControlsHideOrder();
    // By now onPages is the union over the pages. An id missing from the hide order would leave
    // its control standing when the tab changes; an extra one would hide a control that belongs to
    // no page.
    EXPECT_EQ(std::set<int>(hidden.begin(), hidden.end()), onPages);
    EXPECT_EQ(onPages.size(), hidden.size());
    // A control with a page number outside the loop's range enters none of the sets above, and
    // only this check notices it.
    for (const DialogControl& control : dialog.controls) {
        EXPECT_TRUE(control.page == kEveryPage || onPages.count(control.id)) << control.id;
    }
}

TEST(DialogTemplate, IdsAreUniqueAndTheLogicsIdsExist) {
    for (const DialogTemplate* dialog : kTemplates) {
        SCOPED_TRACE(dialog->caption);
        std::set<int> ids;
        for (const DialogControl& control : dialog->controls) {
            // Controls that the logic never addresses share kNoControlId, so that id alone may
            // repeat.
            if (control.id != kNoControlId) {
                EXPECT_TRUE(ids.insert(control.id).second) << "id twice: " << control.id;
            }
        }
        // Enter and Escape end a dialog through these two ids.
        ASSERT_NE(FindControl(*dialog, kIdOk), nullptr);
        // ASSERT_NE leaves the test when the control is missing, so the pointer is not null here.
        EXPECT_EQ(FindControl(*dialog, kIdOk)->kind, ControlKind::kDefPushButton);
        ASSERT_NE(FindControl(*dialog, kIdCancel), nullptr);
        EXPECT_EQ(FindControl(*dialog, kIdCancel)->kind, ControlKind::kPushButton);
        // With OK already known to be a default button, a count of 1 means that no other control
        // is one.
        EXPECT_EQ(std::count_if(
                      dialog->controls.begin(), dialog->controls.end(),
                      [](const DialogControl& c) { return c.kind == ControlKind::kDefPushButton; }),
                  1);
    }
    // The ids the configuration logic shows, hides, enables and fills.
    const DialogTemplate& config = ConfigDialogTemplate();
    for (int id :
         {kCtlSave, kCtlSpanMonitors, kCtlMaintainAspect, kCtlTabs, kCtlFileList, kCtlVolume,
          kCtlLink, kCtlVersion, kCtlPasswordDelaySpin, kCtlMouseSensitivitySpin, kCtlAddFolder}) {
        EXPECT_NE(FindControl(config, id), nullptr) << id;
    }
    // An id that no control has must give null, or the checks above would prove nothing.
    EXPECT_EQ(FindControl(config, 4711), nullptr);
}

TEST(DialogTemplate, SizeButtonsFormOneRadioGroupInTheOrderOfTheSizeTable) {
    const DialogTemplate& dialog = ConfigDialogTemplate();
    const auto& options = SizeOptions();
    for (std::size_t i = 0; i < options.size(); ++i) {
        SCOPED_TRACE(options[i].id);
        const DialogControl* radio = FindControl(dialog, options[i].id);
        ASSERT_NE(radio, nullptr);
        EXPECT_EQ(radio->kind, ControlKind::kRadioButton);
        // The row number in SizeOptions() has to equal the button's place in its radio group.
        // Moving a row without moving its button, or the other way round, fails here.
        EXPECT_EQ(RadioIndex(dialog, options[i].id), static_cast<int>(i));
        // A fixed size's button names its picture box.
        if (options[i].width != 0) {
            // The match is exact, spaces included: a row of width 640 and height 480 needs the
            // text "640 x 480". Rows with width 0 have no such text and are passed over.
            EXPECT_EQ(radio->text,
                      std::to_string(options[i].width) + " x " + std::to_string(options[i].height));
        }
    }
    // These two index constants are written apart from the table, so a row inserted before either
    // of them has to move the constant too.
    EXPECT_EQ(options[kOriginalSizeIndex].id, kCtlOriginalSize);
    EXPECT_EQ(options[kPingPongIndex].id, kCtlPingPong);
    // Exactly these buttons are radio buttons; anything else has no radio index.
    int radios = 0;
    for (const DialogControl& control : dialog.controls) {
        // The comparison adds 1 or 0. Every row was found above as a radio button with its own
        // index, so an equal count leaves no radio button outside the table.
        radios += control.kind == ControlKind::kRadioButton;
    }
    EXPECT_EQ(radios, static_cast<int>(options.size()));
    EXPECT_EQ(RadioIndex(dialog, kCtlMouseSensitivity), -1);
    EXPECT_EQ(RadioIndex(dialog, kCtlVolumeLabel), -1);
}

TEST(DialogTemplate, RadioIndexRestartsAtEachGroup) {
    // Control 10 starts a group and has index 0. The edit 11 gets -1 and does not advance the
    // count, so 12 has index 1. The group style on 13 starts again at 0, and 14 follows with 1. No
    // control has id 9, which gives -1 as well.
    const DialogControl controls[] = {
        {10, ControlKind::kRadioButton, "a", {0, 0, 9, 9}, kEveryPage, kStyleGroup, 0},
        {11, ControlKind::kEdit, "", {0, 0, 9, 9}, kEveryPage, 0, 0},
        {12, ControlKind::kRadioButton, "b", {0, 0, 9, 9}, kEveryPage, 0, 0},
        {13, ControlKind::kRadioButton, "c", {0, 0, 9, 9}, kEveryPage, kStyleGroup, 0},
        {14, ControlKind::kRadioButton, "d", {0, 0, 9, 9}, kEveryPage, 0, 0},
    };
    const DialogTemplate dialog{1, "", "", 8, 100, 100, controls};
    const std::pair<int, int> expected[] = {{10, 0}, {11, -1}, {12, 1}, {13, 0}, {14, 1}, {9, -1}};
    for (const auto& [id, index] : expected)
        EXPECT_EQ(RadioIndex(dialog, id), index) << id;
}

TEST(DialogTemplate, ARadioGroupRunsToTheNextGroupStartAndSkipsOtherControls) {
    const DialogControl controls[] = {
        {10, ControlKind::kRadioButton, "a", {0, 0, 9, 9}, kEveryPage, kStyleGroup, 0},
        {11, ControlKind::kEdit, "", {0, 0, 9, 9}, kEveryPage, 0, 0},
        {12, ControlKind::kRadioButton, "b", {0, 0, 9, 9}, kEveryPage, 0, 0},
        {13, ControlKind::kRadioButton, "c", {0, 0, 9, 9}, kEveryPage, kStyleGroup, 0},
        {14, ControlKind::kRadioButton, "d", {0, 0, 9, 9}, kEveryPage, 0, 0},
    };
    const DialogTemplate dialog{1, "", "", 8, 100, 100, controls};
    // The group passes over the edit 11 to reach 12 and stops before 13, where the next group
    // style stands.
    EXPECT_EQ(RadioGroup(dialog, 10), (std::vector<int>{10, 12}));
    // The last group has no following start and runs to the end of the template.
    EXPECT_EQ(RadioGroup(dialog, 13), (std::vector<int>{13, 14}));
    EXPECT_TRUE(RadioGroup(dialog, 12).empty());  // not a group's start
    // The size buttons, in the size table's order.
    std::vector<int> sizes;
    for (const SizeOption& option : SizeOptions())
        sizes.push_back(option.id);
    // Vectors compare element by element, so kCtlSize320 must be both the start of the group and
    // the table's first row, with the others following in the same order.
    EXPECT_EQ(RadioGroup(ConfigDialogTemplate(), kCtlSize320), sizes);
}

TEST(DialogTemplate, UpDownsDriveTheEditJustBeforeThem) {
    // The logic pairs each up-down with its edit; the views find the buddy already made.
    const std::pair<int, int> pairs[] = {{kCtlPasswordDelaySpin, kCtlPasswordDelay},
                                         {kCtlMouseSensitivitySpin, kCtlMouseSensitivity}};
    for (const DialogTemplate* dialog : kTemplates) {
        // Template order matters here: previous is the entry directly before the current one,
        // whatever its kind. A label placed between an edit and its up-down would break the pair.
        const DialogControl* previous = nullptr;
        for (const DialogControl& control : dialog->controls) {
            if (control.kind == ControlKind::kUpDown) {
                SCOPED_TRACE(control.id);
                // An up-down as the first entry of a template would have no control to drive.
                ASSERT_NE(previous, nullptr);
                EXPECT_EQ(control.buddy, previous->id);
                EXPECT_EQ(previous->kind, ControlKind::kEdit);
                // On different pages, the arrows and their edit would not be shown and hidden
                // together.
                EXPECT_EQ(previous->page, control.page);
                // A new up-down has to be entered in pairs as well, or it fails here even with a
                // correct buddy.
                EXPECT_NE(std::find(std::begin(pairs), std::end(pairs),
                                    std::make_pair(control.id, control.buddy)),
                          std::end(pairs));
            } else {
                EXPECT_EQ(control.buddy, 0) << control.id;
            }
            // The loop variable is a reference, so this address is that of the template's own
            // entry and stays valid in the next round.
            previous = &control;
        }
    }
    // The buddies are made wide enough for the largest number their arrows reach.
    for (const int largest : {kPasswordDelayMax, kMouseSensitivityMax})
        EXPECT_LE(std::to_string(largest).size(), static_cast<std::size_t>(kBuddyDigits));
}

TEST(DialogTemplate, ControlsLieInTheDialogAndPageControlsOnTheTabPane) {
    for (const DialogTemplate* dialog : kTemplates) {
        SCOPED_TRACE(dialog->caption);
        // Control rectangles are measured from the dialog's upper left corner, hence the origin of
        // 0, 0.
        const DialogRect frame{0, 0, dialog->width, dialog->height};
        for (const DialogControl& control : dialog->controls) {
            EXPECT_TRUE(Inside(control.rect, frame)) << control.id;
            EXPECT_GT(control.rect.width, 0) << control.id;
            EXPECT_GT(control.rect.height, 0) << control.id;
        }
    }
    const DialogTemplate& config = ConfigDialogTemplate();
    // The pointer is used unchecked; that kCtlTabs exists is tested with the other ids the logic
    // needs.
    const DialogRect pane = FindControl(config, kCtlTabs)->rect;
    for (const DialogControl& control : config.controls) {
        if (control.id == kCtlTabs)
            continue;
        // A page control outside the pane would stay in view over the other pages' places; a
        // control of every page over the pane would stand in the pages' way.
        const bool onPane = Inside(control.rect, pane);
        // Clear means wholly above the pane. With the pane at y 40, a control at y 10 may be 30
        // high but not 31, and one placed below or beside the pane fails too.
        const bool clear = control.rect.y + control.rect.height <= pane.y;
        EXPECT_TRUE(control.page == kEveryPage ? clear : onPane) << control.id;
    }
}

// The comparisons are strict, so rectangles that only touch do not overlap: x 0 with width 10 and
// x 10 are neighbours.
bool Overlap(const DialogRect& a, const DialogRect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

TEST(DialogTemplate, NoControlThatTakesClicksCoversAnotherOfItsPage) {
    // Labels, group boxes and the tab control are left out, since other controls may stand within
    // their rectangles.
    const auto takesClicks = [](const DialogControl& c) {
        return c.kind != ControlKind::kStatic && c.kind != ControlKind::kGroupBox &&
               c.kind != ControlKind::kTabControl;
    };
    for (const DialogTemplate* dialog : kTemplates) {
        SCOPED_TRACE(dialog->caption);
        for (const DialogControl& a : dialog->controls) {
            // Both loops walk the same array, so comparing addresses takes each pair once and
            // never a control with itself. Pages must be equal, which means that controls of every
            // page are compared only with one another; the pane test keeps them apart from page
            // controls.
            for (const DialogControl& b : dialog->controls) {
                // An up-down stands on its buddy's right edge by design.
                if (&a >= &b || a.page != b.page || !takesClicks(a) || !takesClicks(b) ||
                    a.buddy == b.id || b.buddy == a.id) {
                    continue;
                }
                EXPECT_FALSE(Overlap(a.rect, b.rect)) << a.id << " and " << b.id;
            }
        }
    }
}

TEST(DialogTemplate, TextsAsTheViewsShowThem) {
    for (const DialogTemplate* dialog : kTemplates) {
        SCOPED_TRACE(dialog->caption);
        EXPECT_NE(std::string(dialog->caption), "");
        for (const DialogControl& control : dialog->controls) {
            SCOPED_TRACE(control.id);
            // Building a std::string from a null pointer is undefined, so this has to end the test
            // first. A control without a label carries "" instead.
            ASSERT_NE(control.text, nullptr);
            const std::string text = control.text;
            switch (control.kind) {
                case ControlKind::kPushButton:
                case ControlKind::kDefPushButton:
                case ControlKind::kCheckBox:
                case ControlKind::kRadioButton:
                    // Labelled, with at most one mnemonic.
                    EXPECT_FALSE(text.empty());
                    // Every ampersand counts, so a button's label cannot hold a doubled one
                    // either.
                    EXPECT_LE(std::count(text.begin(), text.end(), '&'), 1);
                    break;
                case ControlKind::kStatic:
                    // A static's ampersands come in pairs: a lone one would be a mnemonic on
                    // one platform and shown as it is on another.
                    EXPECT_FALSE(text.empty());
                    // The search goes on behind each pair. In "A && B" it finds position 2,
                    // matches, and resumes at 4. In "A & B" the two characters are "& " and fail,
                    // and a single ampersand at the very end fails because compare() has only one
                    // character left.
                    for (std::size_t at = text.find('&'); at != std::string::npos;
                         at = text.find('&', at + 2)) {
                        EXPECT_EQ(text.compare(at, 2, "&&"), 0) << text;
                    }
                    break;
                // A kind added to ControlKind lands here and must have an empty text until it gets
                // a case of its own.
                default:
                    // The rest show what the program puts there.
                    EXPECT_EQ(text, "");
                    break;
            }
        }
    }
}

}  // namespace
}  // namespace zelm
