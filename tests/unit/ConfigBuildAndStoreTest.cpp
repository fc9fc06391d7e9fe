// The dialog as a distribution builds it (nothing leads to the maker's site) and the dialog
// when the settings store refuses a save (the user is told, and nothing typed is lost).
#include <gtest/gtest.h>

#include <algorithm>

#include "FakeConfigView.h"
#include "FakeRegistryStore.h"
#include "config/ConfigDlg.h"
#include "settings/Settings.h"

namespace zelm {
namespace {

using test::Log;

// A store whose batches can be refused as a whole, as the settings file's are: each write is
// taken into the batch, and none of them is kept when it ends. Its values are in a file.
struct RefusingStore : test::FakeRegistryStore {
    bool SetValue(const std::string& keyPath, const std::string& name,
                  const RegValue& value) override {
        if (!refuse)
            return FakeRegistryStore::SetValue(keyPath, name, value);
        writes.push_back(name);
        return true;
    }
    bool EndBatch() override { return !refuse && FakeRegistryStore::EndBatch(); }
    std::string Where(const std::string&) const override { return "/home/me/.config/RQZ/user.reg"; }
    bool refuse = false;
};

class ConfigBuild : public ::testing::Test {
  protected:
    ConfigBuild() {
        profile.SetRegistryKey(kRegistryCompany);
        view.texts = {{kCtlPasswordDelay, "10"}, {kCtlMouseSensitivity, "25"}};  // valid edits
    }
    CConfigDlg& Dialog(bool distributionBuild) {
        dialog.emplace(view, profile, messages, shell, chooser,
                       ConfigAddresses{"https://zelm.example/donate", "support@zelm.example",
                                       distributionBuild},
                       [this] { log.push_back("update check"); });
        return *dialog;
    }
    bool Logged(const std::string& entry) const {
        return std::find(log.begin(), log.end(), entry) != log.end();
    }
    const RegValue* Stored(const std::string& name) {
        return store.document.Find(test::kConfigPath, name);
    }

    Log log;
    RefusingStore store;
    CProfile profile{store, kAppName};
    test::FakeView view{log};
    test::ScriptedMessages messages{log};
    test::RecordingShell shell{log};
    test::ScriptedChooser chooser;
    std::optional<CConfigDlg> dialog;
};

TEST_F(ConfigBuild, ADistributionsBuildGreysWhatLeadsToTheMakersSiteAndSaysWhy) {
    for (bool distribution : {false, true}) {
        SCOPED_TRACE(distribution);
        log.clear();
        view.toolTips.clear();
        CConfigDlg& dlg = Dialog(distribution);
        dlg.OnInitDialog("2100");
        for (int id : {kCtlCheckUpdate, kCtlDonate, kCtlDonationInvite, kCtlLink, kCtlThanks}) {
            EXPECT_EQ(Logged("Enable " + std::to_string(id) + " 0"), distribution) << id;
            const auto tip = view.toolTips.find(id);
            EXPECT_EQ(tip != view.toolTips.end() && tip->second == kDistributionToolTip,
                      distribution)
                << id;
        }
        // Everything else keeps its state: the settings are the same in both builds.
        EXPECT_EQ(view.toolTips.size(), distribution ? 5u : 0u);
        EXPECT_FALSE(Logged("Enable 1046 0"));  // the support mail stays

        log.clear();
        EXPECT_TRUE(dlg.OnCommand(kCtlCheckUpdate));
        EXPECT_TRUE(dlg.OnCommand(kCtlDonate));
        EXPECT_EQ(log,
                  distribution ? Log{} : (Log{"update check", "Open https://zelm.example/donate"}));
    }
}

TEST_F(ConfigBuild, ADistributionsBuildAsksForNoDonationOnAcceptOrCancel) {
    const std::string q = std::to_string(kMbYesNo | kMbIconQuestion);
    struct Case {
        bool distribution;
        int command;
        Log expected;
    };
    const Case cases[] = {
        {false, kCtlAccept, {"Ask Make a donation " + q, "Enable 1003 0", "EndDialog 1"}},
        {true, kCtlAccept, {"Enable 1003 0", "EndDialog 1"}},
        {false, kCtlCancel, {"Ask Make a donation " + q, "EndDialog 2"}},
        {true, kCtlCancel, {"EndDialog 2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.distribution) + " " + std::to_string(c.command));
        CConfigDlg& dlg = Dialog(c.distribution);
        dlg.m_bOptionsChanged = true;
        log.clear();
        // A Yes would keep the dialog open: a distribution's build must not ask at all.
        messages.answers = {c.distribution ? kIdYes : kIdNo};
        dlg.OnCommand(c.command);
        EXPECT_EQ(log, c.expected);
    }
}

TEST_F(ConfigBuild, ARefusedSaveSaysWhereAndKeepsTheDialogAndItsChanges) {
    const std::string warn = std::to_string(kMbOk | kMbIconExclamation);
    struct Case {
        const char* name;
        bool refuseBatch;  // else each write fails, as a registry key that cannot be written
        bool listChanged;
        std::deque<int> answers;
    };
    const Case cases[] = {
        {"options, the batch refused", true, false, {kIdNo}},
        {"options, each write refused", false, false, {kIdNo}},
        {"list saved on Yes, refused", true, true, {kIdNo, kIdYes}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store = RefusingStore();
        store.refuse = c.refuseBatch;
        store.failWrites = !c.refuseBatch;
        CConfigDlg& dlg = Dialog(false);
        view.items = {"/v/a.mp4"};
        dlg.m_bListChanged = c.listChanged;
        dlg.m_bOptionsChanged = true;
        view.slider = 2500;
        log.clear();
        messages.answers = c.answers;
        dlg.OnOK();
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back(), "Ask Settings not saved " + warn);
        const std::string where = "/home/me/.config/RQZ/user.reg";
        EXPECT_EQ(messages.texts.back(), SaveFailedText(where));
        EXPECT_NE(messages.texts.back().find(where), std::string::npos);
        // Open, Save's state untouched, the changes still marked and in their controls.
        EXPECT_FALSE(Logged("EndDialog 1"));
        EXPECT_FALSE(Logged("Enable 1003 0"));
        EXPECT_TRUE(dlg.m_bOptionsChanged);
        EXPECT_EQ(dlg.m_bListChanged, c.listChanged);
        EXPECT_EQ(view.slider, 2500);

        // The store takes writes again: the same Accept saves everything and closes.
        store.refuse = store.failWrites = false;
        log.clear();
        messages.answers = c.answers;
        dlg.OnOK();
        EXPECT_EQ(log.back(), "EndDialog 1");
        ASSERT_NE(Stored("Volume"), nullptr);
        EXPECT_EQ(*Stored("Volume"), RegValue::Dword(2500));
        EXPECT_EQ(Stored("NumFiles") != nullptr, c.listChanged);
    }
}

TEST_F(ConfigBuild, ARefusedSaveButtonOrClearAllKeepsTheListToSaveAgain) {
    store.refuse = true;
    CConfigDlg& dlg = Dialog(false);
    view.items = {"/v/a.mp4"};
    dlg.m_bListChanged = true;
    dlg.OnCommand(kCtlSave);
    EXPECT_EQ(messages.texts.back(), SaveFailedText("/home/me/.config/RQZ/user.reg"));
    EXPECT_TRUE(dlg.m_bListChanged);
    EXPECT_FALSE(Logged("Enable 1003 0"));

    messages.answers = {kIdYes};
    dlg.OnCommand(kCtlClearAll);
    EXPECT_TRUE(view.items.empty());
    EXPECT_EQ(std::count(messages.texts.begin(), messages.texts.end(),
                         SaveFailedText("/home/me/.config/RQZ/user.reg")),
              2);
    EXPECT_EQ(Stored("NumFiles"), nullptr);

    store.refuse = false;
    dlg.OnCommand(kCtlSave);
    EXPECT_EQ(*Stored("NumFiles"), RegValue::Dword(0));
    EXPECT_FALSE(dlg.m_bListChanged);
    EXPECT_EQ(log.back(), "Enable 1003 0");
}

}  // namespace
}  // namespace zelm
