// The real dialog as a distribution builds it, where the first Add opens, and a save that
// the settings folder refuses.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <tuple>

#include "ConfigFixture.h"
#include "LocalServer.h"
#include "TestSupport.h"
#include "config/ConfigDlg.h"

namespace zelm {
namespace {

TEST_F(ConfigE2E, ADistributionsBuildGreysTheUpdateCheckAndTheLinksAndReachesNoServer) {
    mkdir((home / "site").c_str(), 0755);
    test::LocalServer site(home / "site", 0, "");
    PublishUpdate(home, site.Host());
    Open(ZELM_DISTRIBUTION_GUI);
    // The support mail's button is drawn in black; the update check, the donation button and
    // the link beside the invitation are grey, nowhere black.
    ASSERT_TRUE(WaitUntil([&] { return Darkest(10, 27, 105, 13) < 100; }, test::kEventTimeoutMs));
    for (const auto& [x, y, w, h] : {std::tuple{126, 27, 105, 13}, std::tuple{10, 13, 105, 13},
                                     std::tuple{18, 62, 137, 10}, std::tuple{18, 45, 262, 17}}) {
        EXPECT_GT(Darkest(x, y, w, h), 200) << x << "," << y;
    }
    // Resting on the update check shows why: a tooltip, a window of the program's own, as
    // wide as its text.
    auto programsWindows = [&] {
        return Xdotool({"search", "--onlyvisible", "--classname", "^zelm$"}).out;
    };
    const std::string before = programsWindows();
    Xdotool({"mousemove", std::to_string(originX + 178 * baseX / 4),
             std::to_string(originY + 33 * baseY / 8), "mousemove_relative", "1", "1"});
    std::string tip;
    ASSERT_TRUE(WaitUntil(
        [&] {
            const std::string now = programsWindows();
            for (std::size_t at = 0; at < now.size(); at = now.find('\n', at) + 1) {
                const std::string id = now.substr(at, now.find('\n', at) - at);
                if (!id.empty() && before.find(id) == std::string::npos)
                    tip = id;
                if (now.find('\n', at) == std::string::npos)
                    break;
            }
            return !tip.empty();
        },
        test::kEventTimeoutMs));
    const auto geometry = Xdotool({"getwindowgeometry", "--shell", tip}).out;
    int width = 0;
    ASSERT_EQ(std::sscanf(geometry.c_str() + geometry.find("WIDTH="), "WIDTH=%d", &width), 1);
    EXPECT_GE(width,
              QFontMetrics(QApplication::font()).horizontalAdvance(kDistributionToolTip) * 3 / 4);
    Click(126, 27, 105, 13);  // nothing happens
    // Accept asks for no donation: the dialog ends at once.
    Click(244, 7, 47, 14);
    EXPECT_EQ(zelm->Wait(60), 0);
    EXPECT_EQ(site.Requests(), "");
}

TEST_F(ConfigE2E, TheFirstAddOpensInTheVideosFolder) {
    test::WriteFile(home / "config/user-dirs.dirs",
                    "# the user's folders\nXDG_VIDEOS_DIR=\"$HOME/Filme\"\n");
    mkdir((home / "Filme").c_str(), 0700);
    test::WriteFile(home / "Filme/clip.mpg", "x");
    Open();
    Click(4 + 2 * 40, 75, 40, 12);  // "File List"
    Chooser chooser;
    ASSERT_NO_FATAL_FAILURE(OpenChooser(chooser));  // its first row: the one file there
    ASSERT_NO_FATAL_FAILURE(TakeChosen());
    Accept();
    Answer("Save Changes?", "alt+y");
    EXPECT_EQ(zelm->Wait(60), 0);
    const RegDocument saved = Settings();
    ASSERT_NE(saved.Find(kKey, "FileName0"), nullptr);
    EXPECT_EQ(*saved.Find(kKey, "FileName0"), RegValue::String(home / "Filme/clip.mpg"));
    EXPECT_EQ(*saved.Find(kKey, "Last Directory"), RegValue::String(home / "Filme"));
}

TEST_F(ConfigE2E, ASaveTheSettingsFolderRefusesIsToldAndCanBeMadeAgain) {
    // The settings folder is a file: nothing can be made in it, not even by root, whom a
    // read-only folder would not stop.
    test::WriteFile(home / "config/RQZ", "");
    Open();
    Click(4, 75, 30, 12);     // "General"
    Click(103, 124, 81, 10);  // "Play in Random Order"
    Accept();
    ASSERT_NO_FATAL_FAILURE(Answer("Settings not saved", "Return"));
    // The dialog is still there, with the change: once the folder can be written, the same
    // Accept saves it and closes.
    ASSERT_EQ(unlink((home / "config/RQZ").c_str()), 0);
    ASSERT_EQ(mkdir((home / "config/RQZ").c_str(), 0700), 0);
    Accept();
    EXPECT_EQ(zelm->Wait(60), 0);
    const RegDocument saved = Settings();
    ASSERT_NE(saved.Find(kKey, "Random"), nullptr);
    EXPECT_EQ(*saved.Find(kKey, "Random"), RegValue::Dword(1));
}

}  // namespace
}  // namespace zelm
