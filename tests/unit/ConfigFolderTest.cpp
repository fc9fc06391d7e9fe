// "Add Folder..." on the File List page: the folder's row, where the chooser opens, what is
// remembered and what a save stores.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeConfigView.h"
#include "FakeRegistryStore.h"
#include "config/ConfigDlg.h"
#include "settings/Settings.h"

namespace zelm {
namespace {

using Rows = std::vector<std::string>;

TEST(FolderListEntry, EndsInExactlyOneSeparator) {
    const struct {
        const char* folder;
        char separator;
        const char* row;
    } cases[] = {
        {"/home/ann/clips", '/', "/home/ann/clips/"},
        {"/", '/', "/"},  // a root folder ends in one already
        {"D:\\Videos", '\\', "D:\\Videos\\"},
        {"D:\\", '\\', "D:\\"},
        {"D:\\Videos/x", '\\', "D:\\Videos/x\\"},  // only the platform's separator counts
    };
    for (const auto& c : cases)
        EXPECT_EQ(FolderListEntry(c.folder, c.separator), c.row) << c.folder;
}

class AddFolder : public ::testing::Test {
  protected:
    AddFolder() { profile.SetRegistryKey(kRegistryCompany); }
    const RegValue* Stored(const std::string& name) {
        return store.document.Find(test::kConfigPath, name);
    }

    test::Log log;
    test::FakeRegistryStore store;
    CProfile profile{store, kAppName};
    test::FakeView view{log};
    test::ScriptedMessages messages{log};
    test::RecordingShell shell{log};
    test::ScriptedChooser chooser;
    CConfigDlg dialog{view, profile, messages, shell, chooser, {"https://zelm.example/d", "s@x"}};
};

TEST_F(AddFolder, CancelAddsNothingAndRemembersNothing) {
    view.items = {"/v/a.mp4"};
    EXPECT_TRUE(dialog.OnCommand(kCtlAddFolder));
    EXPECT_EQ(chooser.folders, Rows{"\\"});  // where Add starts without a folder yet
    EXPECT_EQ(view.items, Rows{"/v/a.mp4"});
    EXPECT_EQ(Stored("Last Directory"), nullptr);
    EXPECT_FALSE(dialog.m_bListChanged);
    EXPECT_TRUE(log.empty());  // Save stays disabled
}

TEST_F(AddFolder, AppendsTheFolderWithASeparatorAndRemembersIt) {
    profile.WriteProfileString(kConfigSection, "Last Directory", "/v");
    view.items = {"/v/a.mp4"};
    chooser.folderAnswer = "/v/clips";
    dialog.OnCommand(kCtlAddFolder);
    EXPECT_EQ(chooser.folders, Rows{"/v"});
    EXPECT_EQ(view.items, (Rows{"/v/a.mp4", "/v/clips/"}));
    EXPECT_EQ(view.extent, 9 * 7);  // the scroll range follows the rows, as after Add
    EXPECT_TRUE(dialog.m_bListChanged);
    EXPECT_EQ(log.back(), "Enable 1003 1");
    EXPECT_EQ(*Stored("Last Directory"), RegValue::String("/v/clips"));

    // Both choosers open in the folder just added; one listed already is added again.
    dialog.OnCommand(kCtlAdd);
    dialog.OnCommand(kCtlAddFolder);
    EXPECT_EQ(chooser.folders, (Rows{"/v", "/v/clips", "/v/clips"}));
    EXPECT_EQ(view.items, (Rows{"/v/a.mp4", "/v/clips/", "/v/clips/"}));

    // The row is what the settings keep.
    dialog.OnCommand(kCtlSave);
    EXPECT_EQ(*Stored("FileName1"), RegValue::String("/v/clips/"));
    EXPECT_EQ(*Stored("FileName2"), RegValue::String("/v/clips/"));
    EXPECT_EQ(*Stored("NumFiles"), RegValue::Dword(3));
}

TEST_F(AddFolder, TheRowTakesThePlatformsSeparator) {
    chooser.separator = '\\';
    for (const char* folder : {"D:\\Videos", "D:\\"}) {
        chooser.folderAnswer = folder;
        dialog.OnCommand(kCtlAddFolder);
    }
    EXPECT_EQ(view.items, (Rows{"D:\\Videos\\", "D:\\"}));
    EXPECT_EQ(*Stored("Last Directory"), RegValue::String("D:\\"));
}

}  // namespace
}  // namespace zelm
