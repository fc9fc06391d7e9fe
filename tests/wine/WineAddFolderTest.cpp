// "Add Folder..." of Zelm.scr's configuration dialog under wine: the shell's folder browser,
// found by its caption, and what a cancelled one leaves.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "Media.h"
#include "TestSupport.h"
#include "WineConfigFixture.h"
#include "WineWorld.h"

namespace zelm::test {
namespace {

TEST_F(WineConfig, AddFolderOpensTheFolderBrowserAndItsCancelAddsNothing) {
    const std::string a = World().home / "a.mp4";
    ASSERT_TRUE(World().ImportReg(ConfigText({a}, {{"NumFiles", 1}})));
    Open();
    ShowPage(2);             // "File List"
    Click(98, 226, 50, 14);  // "Add Folder..."
    std::string browser;
    ASSERT_TRUE(WaitUntil(
        [&] {
            const auto found = X({"search", "--onlyvisible", "--name", "^Add Folder$"});
            browser = found.out.substr(0, found.out.find('\n'));
            return found.exitCode == 0;
        },
        kEventTimeoutMs, 100))
        << WindowNames();
    Focus(browser);
    X({"key", "Escape"});
    ASSERT_TRUE(WaitUntil(
        [&] {
            return X({"search", "--name", "^Add Folder$"}).exitCode != 0;
        },
        kEventTimeoutMs));
    // Nothing changed: Accept asks no "Save Changes?" and the list stays as it was.
    Accept();
    EXPECT_EQ(dialog->Wait(60), 0);
    EXPECT_EQ(World().Query(kConfigKey, "NumFiles"), "0x1");
    EXPECT_EQ(World().Query(kConfigKey, "FileName0"), WineWorld::WindowsPath(a));
    EXPECT_EQ(World().Query(kConfigKey, "Last Directory"), std::nullopt);
}

// The browser opens on "Last Directory", a folder named in scripts the ANSI code page cannot
// hold; OK adds that folder as it is named. (Wine's browser opens on a folder two levels deep
// at most: the folder sits at the root of a drive of the test's own.)
TEST_F(WineConfig, AddFolderTakesAFolderNamedInAnyScript) {
    const TempDir drive;
    struct DriveLink {
        std::string path;
        ~DriveLink() { unlink(path.c_str()); }
    } link{World().home / "prefix/dosdevices/y:"};
    ASSERT_EQ(symlink(drive.Path().c_str(), link.path.c_str()), 0);
    std::filesystem::create_directory(drive / "Клипы_片段_📁");
    const std::string folder = "Y:\\Клипы_片段_📁";
    ASSERT_TRUE(World().ImportReg(ConfigText({}, {}, {{"Last Directory", folder}})));
    ASSERT_EQ(World().QueryText(kConfigKey, "Last Directory"), folder);
    Open();
    ShowPage(2);             // "File List"
    Click(98, 226, 50, 14);  // "Add Folder..."
    std::string browser;
    ASSERT_TRUE(WaitUntil(
        [&] {
            const auto found = X({"search", "--onlyvisible", "--name", "^Add Folder$"});
            browser = found.out.substr(0, found.out.find('\n'));
            return found.exitCode == 0;
        },
        kEventTimeoutMs, 100))
        << WindowNames();
    Focus(browser);
    // Away from the folder it opened on and back: OK takes the folder the tree last reported.
    X({"key", "Up", "Down", "Return"});
    ASSERT_TRUE(WaitUntil(
        [&] {
            return X({"search", "--name", "^Add Folder$"}).exitCode != 0;
        },
        kEventTimeoutMs));
    Accept();
    Answer("Save Changes\\?", "y");
    EXPECT_EQ(dialog->Wait(60), 0);
    EXPECT_EQ(World().QueryText(kConfigKey, "FileName0"), folder + "\\");
}

}  // namespace
}  // namespace zelm::test
