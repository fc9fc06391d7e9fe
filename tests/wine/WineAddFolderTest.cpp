// "Add Folder..." of Zelm.scr's configuration dialog under wine: the shell's folder browser,
// found by its caption, and what a cancelled one leaves.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace zelm::test
