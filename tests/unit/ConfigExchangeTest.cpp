// The configuration dialog's data exchange: its table against the template, what a push shows
// and a pull reads, where a pull stops, and the command dispatch, through a fake view.
#include "config/ConfigExchange.h"

#include <gtest/gtest.h>

#include <tuple>

#include "FakeConfigView.h"
#include "FakeRegistryStore.h"
#include "config/ConfigDlg.h"
#include "settings/Settings.h"

namespace zelm {
namespace {

using test::FakeView;
using test::Log;

// Listed in index order: the position here equals m_nVideoSizeNum, so kCtlFullScreen at position 7
// is what a pull reports as 7.
const int kSizeIds[] = {kCtlSize320,  kCtlSize640,      kCtlSize800,    kCtlSize1024, kCtlSize1152,
                        kCtlSize1280, kCtlOriginalSize, kCtlFullScreen, kCtlPingPong};

// Returns each checked button instead of the first one, so a push that leaves two radio buttons on
// shows up as two ids.
std::vector<int> CheckedSizes(FakeView& view) {
    std::vector<int> checked;
    for (int id : kSizeIds) {
        // operator[] adds a false entry for an id that was not set yet, which is why view is not
        // const.
        if (view.checks[id])
            checked.push_back(id);
    }
    return checked;
}

TEST(ConfigExchange, EachItemNamesAControlOfItsKind) {
    const DialogTemplate& dialog = ConfigDialogTemplate();
    for (const ExchangeItem& item : ConfigExchange()) {
        SCOPED_TRACE(item.id);
        const DialogControl* control = FindControl(dialog, item.id);
        // An assertion rather than an expectation, because the control is dereferenced below.
        ASSERT_NE(control, nullptr);
        switch (item.kind) {
            case ExchangeKind::kCheck:
                EXPECT_EQ(control->kind, ControlKind::kCheckBox);
                break;
            case ExchangeKind::kInteger:
                EXPECT_EQ(control->kind, ControlKind::kEdit);
                EXPECT_LT(item.low, item.high);
                break;
            case ExchangeKind::kRadioGroup:
                // A group is named by one id in the table; the template supplies its buttons, and
                // an empty group would leave the index nothing to refer to.
                EXPECT_FALSE(RadioGroup(dialog, item.id).empty());
                break;
            case ExchangeKind::kLabel:
                EXPECT_EQ(control->kind, ControlKind::kStatic);
                break;
        }
        // Together with the next check, this gives each item exactly one target: a label has a
        // text and no number, the other kinds have a number and no text.
        EXPECT_EQ(item.kind == ExchangeKind::kLabel, item.number == nullptr);
        EXPECT_EQ(item.kind == ExchangeKind::kLabel, item.text != nullptr);
    }
}

TEST(ConfigValidation, IntegerFields) {
    // No error text means the field is valid. Both limits are allowed, and blanks around the
    // number are ignored. "99999999999" does not fit a 32-bit int but is still a number, so it
    // gets the range message; a lone "+", an empty field or trailing letters get the message for
    // text that is no integer.
    const std::tuple<const char*, int, int, std::optional<std::string>> cases[] = {
        {"10", 0, 60, std::nullopt},
        {" 60 ", 0, 60, std::nullopt},
        {"0", 0, 60, std::nullopt},
        {"61", 0, 60, "Enter an integer between 0 and 60."},
        {"-1", 0, 60, "Enter an integer between 0 and 60."},
        {"0", 1, 100, "Enter an integer between 1 and 100."},
        {"99999999999", 1, 100, "Enter an integer between 1 and 100."},
        {"", 0, 60, "Enter an integer."},
        {"1x", 0, 60, "Enter an integer."},
        {"+", 0, 60, "Enter an integer."},
    };
    for (const auto& [text, low, high, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(IntegerFieldError(text, low, high), expected);
    }
}

class ConfigExchangeView : public ::testing::Test {
  protected:
    // Runs the real table against the real template, so the order of the items is tested along
    // with the exchange itself. True reads the view into fields, false shows fields in the view;
    // the result is false when a pull stops at a bad edit.
    bool Run(bool pull) {
        return ExchangeData(ConfigDialogTemplate(), ConfigExchange(), view, messages, fields, pull);
    }
    Log log;
    FakeView view{log};
    test::ScriptedMessages messages{log};
    ConfigFields fields;
};

TEST_F(ConfigExchangeView, PushShowsEveryField) {
    struct Case {
        int flag;  // every check box's field
        int sizeIndex;
        std::vector<int> checkedSizes;
    };
    // Only the value 1 checks a box. The size indexes run from 0 to 8, so -1 and 9 lie just
    // outside and leave the whole group clear.
    const Case cases[] = {
        {1, 0, {kCtlSize320}},
        {0, 6, {kCtlOriginalSize}},
        {1, 7, {kCtlFullScreen}},
        {2, 8, {kCtlPingPong}},  // a stored 2 shows as clear
        {1, -1, {}},
        {0, 9, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sizeIndex);
        for (int id : kSizeIds)
            view.checks[id] = true;  // whatever was checked before is cleared
        fields.m_bSpanMonitors = fields.m_bRandom = fields.m_bMute = fields.m_bMaintainAspect =
            c.flag;
        fields.m_nPasswordDelayText = 15;
        // Outside the 1 to 100 that a pull accepts: a push shows the number as it is and does not
        // validate.
        fields.m_nMouseSensitivityText = -3;
        fields.m_nVideoSizeNum = c.sizeIndex;
        fields.m_strVersion = "2103";
        EXPECT_TRUE(Run(false));
        for (int id : {kCtlSpanMonitors, kCtlRandom, kCtlMute, kCtlMaintainAspect})
            EXPECT_EQ(view.checks[id], c.flag == 1) << id;
        EXPECT_EQ(CheckedSizes(view), c.checkedSizes);
        EXPECT_EQ(view.texts[kCtlPasswordDelay], "15");
        EXPECT_EQ(view.texts[kCtlMouseSensitivity], "-3");
        EXPECT_EQ(view.texts[kCtlVersion], "2103");
    }
    EXPECT_TRUE(log.empty());  // no prompt, nothing enabled
}

TEST_F(ConfigExchangeView, PullReadsEveryControlButTheLabel) {
    // The random and aspect boxes are absent here and so count as clear.
    view.checks = {{kCtlSpanMonitors, true}, {kCtlMute, true}, {kCtlFullScreen, true}};
    view.texts = {{kCtlPasswordDelay, " 60 "}, {kCtlMouseSensitivity, "1"}, {kCtlVersion, "x"}};
    // Set to 1 beforehand, so the zeros expected below prove that a pull writes clear boxes too.
    // The version differs from the label's "x" for the same reason: it must survive.
    fields.m_bRandom = fields.m_bMaintainAspect = 1;
    fields.m_strVersion = "2100";
    EXPECT_TRUE(Run(true));
    EXPECT_EQ(fields.m_bSpanMonitors, 1);
    EXPECT_EQ(fields.m_bRandom, 0);
    EXPECT_EQ(fields.m_bMute, 1);
    EXPECT_EQ(fields.m_bMaintainAspect, 0);
    EXPECT_EQ(fields.m_nPasswordDelayText, 60);
    EXPECT_EQ(fields.m_nMouseSensitivityText, 1);
    EXPECT_EQ(fields.m_nVideoSizeNum, 7);
    EXPECT_EQ(fields.m_strVersion, "2100");
    EXPECT_TRUE(log.empty() && view.focused.empty());

    view.checks[kCtlFullScreen] = false;  // no size checked
    EXPECT_TRUE(Run(true));
    // With no button checked the index becomes -1; the 7 from the pull before is not kept.
    EXPECT_EQ(fields.m_nVideoSizeNum, -1);
}

TEST_F(ConfigExchangeView, PullStopsAtTheFirstEditThatFails) {
    struct Case {
        const char* delay;
        const char* sensitivity;
        const char* prompt;  // nullptr: none
        int focused;         // 0: none
        int delayAfter, sensitivityAfter;
        bool restPulled;  // the check box and the size group after the edits
    };
    // The delay is pulled before the sensitivity. In the second case both are wrong, but only the
    // delay is reported. With "15" and "0" the delay is already stored as 15 when the sensitivity
    // fails and keeps its 50. The last case passes both edits at a limit and goes on to the rest.
    const Case cases[] = {
        {"abc", "30", "Enter an integer.", kCtlPasswordDelay, 5, 50, false},
        {"61", "abc", "Enter an integer between 0 and 60.", kCtlPasswordDelay, 5, 50, false},
        {"-1", "30", "Enter an integer between 0 and 60.", kCtlPasswordDelay, 5, 50, false},
        {"15", "0", "Enter an integer between 1 and 100.", kCtlMouseSensitivity, 15, 50, false},
        {"15", "", "Enter an integer.", kCtlMouseSensitivity, 15, 50, false},
        {"0", "100", nullptr, 0, 0, 100, true},
    };
    const std::string style = std::to_string(kMbOk | kMbIconExclamation);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.delay) + " / " + c.sensitivity);
        log.clear();
        // Prompts and focused ids pile up across cases, so they are emptied to let the checks
        // below compare complete lists.
        messages.texts.clear();
        view.focused.clear();
        view.checks = {{kCtlMute, true}, {kCtlMaintainAspect, true}, {kCtlSize640, true}};
        view.texts = {{kCtlPasswordDelay, c.delay}, {kCtlMouseSensitivity, c.sensitivity}};
        // Fresh fields hold 0 for the check boxes and -1 for the size index. The 5 and 50 set next
        // match no number a case pulls, so an edit's field that was left alone can be told from
        // one that was written.
        fields = ConfigFields();
        fields.m_nPasswordDelayText = 5;
        fields.m_nMouseSensitivityText = 50;
        EXPECT_EQ(Run(true), c.prompt == nullptr);
        EXPECT_EQ(fields.m_bMute, 1);  // before the edits: always pulled
        EXPECT_EQ(fields.m_nPasswordDelayText, c.delayAfter);
        EXPECT_EQ(fields.m_nMouseSensitivityText, c.sensitivityAfter);
        EXPECT_EQ(fields.m_bMaintainAspect, c.restPulled ? 1 : 0);
        // kCtlSize640 is at index 1; -1 is the fresh value, meaning the pull stopped before it
        // reached the size group.
        EXPECT_EQ(fields.m_nVideoSizeNum, c.restPulled ? 1 : -1);
        if (c.prompt) {
            EXPECT_EQ(log, Log{std::string("Ask ") + kAppName + " " + style});
            EXPECT_EQ(messages.texts, std::vector<std::string>{c.prompt});
            EXPECT_EQ(view.focused, std::vector<int>{c.focused});
        } else {
            EXPECT_TRUE(log.empty() && view.focused.empty());
        }
    }
}

// The dialog's logic with the real exchange.
class ConfigExchangeDlg : public ::testing::Test {
  protected:
    ConfigExchangeDlg() { profile.SetRegistryKey(kRegistryCompany); }
    const RegValue* Stored(const std::string& name) {
        return store.document.Find(test::kConfigPath, name);
    }
    Log log;
    test::FakeRegistryStore store;
    CProfile profile{store, kAppName};
    FakeView view{log};
    test::ScriptedMessages messages{log};
    test::RecordingShell shell{log};
    test::ScriptedChooser chooser;
    // Counts calls of the callback passed to dialog below. The update command leaves no log entry,
    // so this is how a test sees it.
    int updateChecks = 0;
    CConfigDlg dialog{view,
                      profile,
                      messages,
                      shell,
                      chooser,
                      {"https://zelm.example/donate", "support@zelm.example"},
                      [this] { ++updateChecks; }};
};

TEST_F(ConfigExchangeDlg, OpeningShowsTheStoredValues) {
    // Two of the values are odd on purpose: a delay of 100 is above the limit of 60, and 3 for
    // "Random" is neither 0 nor 1.
    for (const auto& [name, value] :
         std::vector<std::pair<const char*, int>>{{"PasswordDelay", 100},
                                                  {"MouseSensitivity", 7},
                                                  {"Mute", 1},
                                                  {"Random", 3},
                                                  {"VideoSize", 1024},
                                                  {"VideoSizeNum", 3},
                                                  {"MaintainAspect", 0}}) {
        profile.WriteProfileInt(kConfigSection, name, value);
    }
    dialog.OnInitDialog("2103");
    EXPECT_EQ(view.texts[kCtlPasswordDelay], "60");  // the up-down keeps to its range
    EXPECT_EQ(dialog.m_nPasswordDelay, 100);
    EXPECT_EQ(view.texts[kCtlMouseSensitivity], "7");
    EXPECT_TRUE(view.checks[kCtlMute]);
    // The stored 3 shows as clear, since only 1 checks a box.
    EXPECT_FALSE(view.checks[kCtlRandom]);
    EXPECT_FALSE(view.checks[kCtlMaintainAspect]);
    // Index 3 is kept because a width of 1024 fits the fake view's default screen.
    EXPECT_EQ(CheckedSizes(view), std::vector<int>{kCtlSize1024});
    EXPECT_EQ(view.texts[kCtlVersion], "2103");
    // Opening only pushes, so even the delay out of range raises no prompt.
    EXPECT_TRUE(messages.texts.empty());
}

TEST_F(ConfigExchangeDlg, AcceptWithABadNumberPromptsFocusesItAndStaysOpen) {
    dialog.OnInitDialog("2100");
    // One above the limit, put straight into the edit as if typed.
    view.texts[kCtlMouseSensitivity] = "101";
    messages.answers = {kIdNo};  // no donation
    // True says that the command was handled, not that the dialog closed.
    EXPECT_TRUE(dialog.OnCommand(kCtlAccept));
    // The donation question comes before validation. There is no save question in between, because
    // the list has not changed.
    EXPECT_EQ(messages.texts,
              (std::vector<std::string>{kDonationQuestion, "Enter an integer between 1 and 100."}));
    EXPECT_EQ(view.focused, std::vector<int>{kCtlMouseSensitivity});
    EXPECT_EQ(std::count(log.begin(), log.end(), "EndDialog 1"), 0);

    // 100 is the highest value allowed, and correcting the edit is enough for the next accept to
    // close the dialog.
    view.texts[kCtlMouseSensitivity] = "100";
    messages.answers = {kIdNo};
    dialog.OnCommand(kCtlAccept);
    EXPECT_EQ(log.back(), "EndDialog 1");
}

TEST_F(ConfigExchangeDlg, AClickedCheckBoxIsPulledAndSaved) {
    dialog.OnInitDialog("2100");
    view.checks[kCtlMute] = true;
    // Changing the fake's box moves nothing by itself; it is this command that pulls the box into
    // m_bMute and marks the options changed.
    EXPECT_TRUE(dialog.OnCommand(kCtlMute));
    EXPECT_EQ(dialog.m_bMute, 1);
    EXPECT_TRUE(dialog.m_bOptionsChanged);
    dialog.OnCommand(kCtlSave);
    EXPECT_EQ(*Stored("Mute"), RegValue::Dword(1));
}

TEST_F(ConfigExchangeDlg, CommandsByControl) {
    dialog.OnInitDialog("2100");
    struct Case {
        int id;
        std::deque<int> answers;
        const char* lastLog;  // nullptr: nothing logged
    };
    // The cases share one dialog, and the fake view goes on working after "EndDialog 2", so those
    // after Cancel still run. The two size buttons stand in this order because the checks after
    // the loop expect 640 as the last choice. The donate button opens its page without a question,
    // so it needs no answer.
    const Case cases[] = {
        {kCtlDonate, {}, "Open https://zelm.example/donate"},
        {kCtlSupportMail, {kIdOk}, "Open mailto:support@zelm.example?subject=ZELM Response"},
        {kCtlCancel, {kIdNo}, "EndDialog 2"},
        {kCtlPingPong, {}, "Enable 1033 0"},
        {kCtlSize640, {}, "Enable 1033 1"},
        {kCtlMoveUp, {}, nullptr},  // nothing selected
        {kCtlCheckUpdate, {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        log.clear();
        messages.answers = c.answers;
        EXPECT_TRUE(dialog.OnCommand(c.id));
        if (c.lastLog) {
            ASSERT_FALSE(log.empty());
            EXPECT_EQ(log.back(), c.lastLog);
        } else {
            EXPECT_TRUE(log.empty());
        }
    }
    EXPECT_EQ(dialog.m_nVideoSizeNum, 1);  // the last size clicked
    EXPECT_EQ(dialog.m_nVideoSize, 640);
    // Exactly one call, from kCtlCheckUpdate; the other commands must leave the callback alone.
    EXPECT_EQ(updateChecks, 1);
    // Controls without a command: nothing happens.
    log.clear();
    for (int id :
         std::vector<int>{kCtlLink, kCtlFileList, kCtlVersion, kCtlPasswordDelay, kCtlTabs, 0}) {
        // False tells the caller that the id has no command here; 0, which names none of the
        // controls, is treated the same way.
        EXPECT_FALSE(dialog.OnCommand(id)) << id;
    }
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(updateChecks, 1);
}

}  // namespace
}  // namespace zelm
