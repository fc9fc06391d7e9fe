/*
 * Checks which path the first, next and preview choosers return for a list stored in a fake
 * registry. Entries are written through the profile, the choosers read them back, and random mode
 * takes its indexes from scripted draws. Order mode steps through s_nListPosition, which the
 * choosers share, so the calls within a test depend on those before them. The draw count shows
 * when no random number was used.
 */
#include <gtest/gtest.h>

#include "FakeFolders.h"
#include "FakePlayback.h"
#include "FakeRegistryStore.h"
#include "player/Playlist.h"
#include "settings/Settings.h"

namespace zelm {
namespace {

class Playlist : public ::testing::Test {
  protected:
    Playlist() {
        profile.SetRegistryKey(kRegistryCompany);
        // The position outlives the fixture object, so without this reset a test would start where
        // an earlier one stopped.
        s_nListPosition = 0;
    }
    // Entries as given ("" stores an empty entry), then the list's empty terminator.
    void SetEntries(const std::vector<std::string>& paths) {
        // Only these entries and the terminator are written; later ones from an earlier, longer
        // list stay in the store.
        for (std::size_t i = 0; i < paths.size(); ++i) {
            profile.WriteProfileString(kConfigSection, FileNameKey(static_cast<int>(i)), paths[i]);
        }
        profile.WriteProfileString(kConfigSection, FileNameKey(static_cast<int>(paths.size())), "");
    }
    std::vector<std::string> NextSequence(int n, bool randomOrder, int count) {
        std::vector<std::string> out;
        // Each call moves on from the position the last one left, so the result shows successive
        // steps.
        for (int i = 0; i < count; ++i)
            out.push_back(ChooseNextEntry(profile, random, folderPlay, n, randomOrder));
        return out;
    }

    test::FakeRegistryStore store;
    CProfile profile{store, kAppName};
    test::ScriptedRandom random;
    test::FakeFolders folders;
    CFolderPlay folderPlay{folders};
};

TEST_F(Playlist, OrderModeCyclesAndSkipsEmptyEntries) {
    SetEntries({"a", "b", "c"});
    EXPECT_EQ(ChooseFirstEntry(profile, random, folderPlay, 3, false), "a");
    // The position advances before the entry is read: from 0 it goes to 1 (b), 2 (c), then wraps
    // to 0 (a).
    EXPECT_EQ(NextSequence(3, false, 5), (std::vector<std::string>{"b", "c", "a", "b", "c"}));

    SetEntries({"a", "", "c"});
    s_nListPosition = 0;
    // From 0 the step to entry 1 finds it empty and goes on to 2 (c); the next wraps to 0 (a).
    EXPECT_EQ(NextSequence(3, false, 4), (std::vector<std::string>{"c", "a", "c", "a"}));
    EXPECT_EQ(random.draws, 0);
}

TEST_F(Playlist, RandomModeDrawsOverNPlusOneAndDrawsAgainOnEmpty) {
    SetEntries({"a", "b"});
    random.values = {2, 1, 2, 2, 0};  // index 2 is the empty terminator
    EXPECT_EQ(ChooseFirstEntry(profile, random, folderPlay, 2, true), "b");
    EXPECT_EQ(NextSequence(2, true, 1), (std::vector<std::string>{"a"}));
    // The first choice used 2 and 1, the second 2, 2 and 0, which makes five draws. Random play
    // also leaves the order position alone.
    EXPECT_EQ(random.draws, 5);
    EXPECT_EQ(s_nListPosition, 0);

    // The modulus is N + 1: 7 % 3 lands on entry 1.
    random.values = {7};
    EXPECT_EQ(ChooseFirstEntry(profile, random, folderPlay, 2, true), "b");
}

TEST_F(Playlist, SmallListsTakeEntryZeroWithoutADraw) {
    SetEntries({"a"});
    EXPECT_EQ(ChooseFirstEntry(profile, random, folderPlay, 1, true), "a");
    EXPECT_EQ(ChoosePreviewEntry(profile, random, folderPlay, 1, true), "a");
    EXPECT_EQ(ChoosePreviewEntry(profile, random, folderPlay, 0, true), "a");
    EXPECT_EQ(random.draws, 0);

    // "NumFiles" 0 after saving an empty list: entry 0 is the empty terminator.
    SetEntries({});
    EXPECT_EQ(ChooseFirstEntry(profile, random, folderPlay, 0, false), "");
}

TEST_F(Playlist, PreviewInOrderAlwaysPlaysEntryZero) {
    SetEntries({"a", "b", "c", "d", "e"});
    // Repeating the call shows that an in-order preview does not advance through the list.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ChoosePreviewEntry(profile, random, folderPlay, 5, false), "a");
    random.values = {3};
    EXPECT_EQ(ChoosePreviewEntry(profile, random, folderPlay, 5, true), "d");
}

TEST_F(Playlist, AListWithNothingToPlayEndsInAnEmptyPath) {
    SetEntries({"", "", ""});
    // With every entry empty, both skipping and drawing again would go on forever unless the
    // choosers gave up at some point.
    EXPECT_EQ(ChooseFirstEntry(profile, random, folderPlay, 3, true), "");
    EXPECT_EQ(ChooseNextEntry(profile, random, folderPlay, 3, true), "");
    EXPECT_EQ(ChooseNextEntry(profile, random, folderPlay, 3, false), "");
    EXPECT_EQ(ChoosePreviewEntry(profile, random, folderPlay, 3, true), "");
    EXPECT_EQ(ChoosePreviewEntry(profile, random, folderPlay, 3, false), "");
}

TEST_F(Playlist, NegativeAndOversizedCounts) {
    // Entry b is there to show that it is not reached, and random mode must not draw either.
    SetEntries({"a", "b"});
    // Below 0 counts as an empty list; only entry 0 is ever looked at.
    EXPECT_EQ(ChooseFirstEntry(profile, random, folderPlay, -5, true), "a");
    EXPECT_EQ(ChoosePreviewEntry(profile, random, folderPlay, -1, true), "a");
    EXPECT_EQ(ChooseNextEntry(profile, random, folderPlay, -2, false), "a");
    EXPECT_EQ(random.draws, 0);

    // Past entry 999 no value name exists: order play wraps after entry 999.
    for (int i = 0; i < 1001; ++i) {
        profile.WriteProfileString(kConfigSection, FileNameKey(i), "f" + std::to_string(i));
    }
    s_nListPosition = 998;
    // Despite the count of 5000, the step from 998 gives entry 999 and the one after it wraps to
    // 0.
    EXPECT_EQ(NextSequence(5000, false, 2), (std::vector<std::string>{"f999", "f0"}));
    random.values = {1000, 5};  // index 1000 cannot be named: drawn again
    EXPECT_EQ(ChooseFirstEntry(profile, random, folderPlay, 5000, true), "f5");
}

}  // namespace
}  // namespace zelm
