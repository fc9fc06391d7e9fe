/*
 * Checks how playlist entries that are folders turn into files to play. The first tests expand a
 * fake folder tree through CFolderPlay and match names against the media patterns. The fixture
 * then stores entries in a profile and asks ChooseFirstEntry, ChooseNextEntry and
 * ChoosePreviewEntry for files, in list order or with scripted random numbers. The place in the
 * list is the shared s_nListPosition and the place within a folder is kept by the CFolderPlay
 * object, so successive calls carry on from one another. The last test runs the saver and the
 * preview on such a list.
 */
#include <gtest/gtest.h>

#include <functional>

#include "FakeFolders.h"
#include "FakePlayback.h"
#include "FakeRegistryStore.h"
#include "base/MediaTypes.h"
#include "player/FolderMedia.h"
#include "player/Playlist.h"
#include "player/PreviewPlayback.h"
#include "player/SaverPlayback.h"
#include "settings/Settings.h"

namespace zelm {
namespace {

using Paths = std::vector<std::string>;

// The tree function fills the fake below /m, and expected is the full result in its order, so
// files that should stay out are checked as well.
struct ExpansionCase {
    const char* what;
    std::function<void(test::FakeFolders&)> tree;  // under the folder /m, which exists
    Paths expected;
};

TEST(FolderExpansion, WhatAFolderPlaysAndInWhichOrder) {
    const ExpansionCase cases[] = {
        {"name order, byte by byte, each sub-folder at its name's place",
         [](test::FakeFolders& f) {
             // Added out of order on purpose. Bytes decide: 'B' (0x42) comes before 'a' (0x61),
             // and "a-sub" before "a.mp4" because '-' (0x2D) is less than '.' (0x2E).
             f.AddFile("/m/b.mp4");
             f.AddFolder("/m/a-sub");
             f.AddFile("/m/a-sub/z.avi");
             f.AddFile("/m/a-sub/y.mkv");
             f.AddFile("/m/B.mp4");
             f.AddFile("/m/a.mp4");
         },
         {"/m/B.mp4", "/m/a-sub/y.mkv", "/m/a-sub/z.avi", "/m/a.mp4", "/m/b.mp4"}},
        {"extensions of the dialog's filter, without regard to case",
         [](test::FakeFolders& f) {
             // Only what follows the last dot counts, and it must match in full: "c.mp4.txt" is a
             // txt file, "f.mp44" is not mp4, and "d" and "e." have no extension to compare.
             for (const char* name : {"A.MP4", "b.Mkv", "c.mp4.txt", "d", "e.", "f.mp44", "g.webm"})
                 f.AddFile(std::string("/m/") + name);
         },
         {"/m/A.MP4", "/m/b.Mkv", "/m/g.webm"}},
        {"hidden files and folders are left out, by a leading dot or the platform's mark",
         [](test::FakeFolders& f) {
             f.AddFile("/m/.dot.mp4");
             f.AddFile("/m/marked.mp4", true);
             f.AddHiddenFolder("/m/secret");
             // Not hidden itself, but it lies in a hidden folder, which is not entered.
             f.AddFile("/m/secret/in.mp4");
             f.AddFolder("/m/.cache");
             f.AddFile("/m/.cache/in.mp4");
             f.AddFile("/m/seen.mp4");
         },
         {"/m/seen.mp4"}},
        {"links are followed, but not into a folder already on the way down",
         [](test::FakeFolders& f) {
             f.AddFile("/m/a.mp4");
             f.AddFolder("/m/sub");
             f.AddFile("/m/sub/b.mp4");
             // Leads back to /m, which is being expanded at that moment; following it would never
             // end. The next link does the same with its own folder.
             f.AddLink("/m/sub/up", "/m");
             f.AddLink("/m/sub/self", "/m/sub");
             f.AddFolder("/other");
             f.AddFile("/other/c.mp4");
             f.AddLink("/m/x-there", "/other");
             // Only the folders on the current way down block a link, not all folders seen before,
             // so /other is expanded twice and c.mp4 appears under both names.
             f.AddLink("/m/y-again", "/other");  // a second way in is no loop
         },
         {"/m/a.mp4", "/m/sub/b.mp4", "/m/x-there/c.mp4", "/m/y-again/c.mp4"}},
        {"a sub-folder that cannot be read adds nothing; the rest plays",
         [](test::FakeFolders& f) {
             f.AddFolder("/m/locked");
             // The file exists, so its absence from the result comes from the failed read and not
             // from an empty folder.
             f.AddFile("/m/locked/no.mp4");
             f.MakeUnreadable("/m/locked");
             f.AddFile("/m/yes.mp4");
         },
         {"/m/yes.mp4"}},
        {"sub-folders down to eight levels below the folder",
         [](test::FakeFolders& f) {
             std::string folder = "/m";
             // Ten nested folders with one file each; the files of levels 9 and 10 must not
             // appear, while those of level 8 must.
             for (int level = 1; level <= 10; ++level) {
                 folder += "/d";
                 f.AddFolder(folder);
                 f.AddFile(folder + "/" + std::to_string(level) + ".mp4");
             }
         },
         [] {
             Paths files;
             std::string folder = "/m";
             // Each level's file precedes the deeper ones because its name starts with a digit,
             // which sorts before the "d" of the sub-folder.
             for (int level = 1; level <= 8; ++level) {
                 folder += "/d";
                 files.push_back(folder + "/" + std::to_string(level) + ".mp4");
             }
             return files;
         }()},
        {"an empty folder plays nothing", [](test::FakeFolders&) {}, {}},
    };
    for (const ExpansionCase& c : cases) {
        test::FakeFolders folders;
        folders.AddFolder("/m");
        c.tree(folders);
        CFolderPlay play(folders);
        // The empty folder expects an empty list, which is not the same as the nullopt given for a
        // path that is no folder.
        EXPECT_EQ(play.Expand("/m"), c.expected) << c.what;
    }
}

TEST(FolderExpansion, OnlyFoldersExpand) {
    test::FakeFolders folders;
    folders.AddFolder("/m");
    folders.AddFile("/m/a.mp4");
    CFolderPlay play(folders);
    // A file, a path that does not exist and an empty path give nullopt, which tells callers to
    // treat the entry as something other than a folder.
    EXPECT_EQ(play.Expand("/m/a.mp4"), std::nullopt);
    EXPECT_EQ(play.Expand("/missing"), std::nullopt);
    EXPECT_EQ(play.Expand(""), std::nullopt);
    EXPECT_EQ(play.Expand("/m/"), Paths{"/m/a.mp4"});  // no doubled separator
    // Extensions come out in lower case and without "*.". The empty part, "junk" without "*." and
    // "*." with nothing after it are dropped, so five parts leave two.
    EXPECT_EQ(PatternExtensions("*.MPG;*.avi;;junk;*."), (Paths{"mpg", "avi"}));
}

// What each platform's folder scan plays: the files people keep (phone clips, camcorder and TV
// recordings, music), and not what merely lies beside them.
TEST(MediaTypes, EachPlatformPlaysTheFilesItsPlayerReads) {
    struct TypeCase {
        const char* name;
        bool onLinux;
        bool onWindows;
    };
    const TypeCase cases[] = {
        {"old.mpg", true, true},     {"old.avi", true, true},     {"vcd.dat", true, true},
        {"old.mpeg", true, true},    {"cam.mov", true, true},     {"song.mp3", true, true},
        {"clip.mp4", true, true},    {"clip.m4v", true, true},    {"phone.3gp", true, true},
        {"phone.3g2", true, true},   {"rip.mkv", true, true},     {"web.webm", true, true},
        {"clip.wmv", true, true},    {"song.m4a", true, true},    {"song.aac", true, true},
        {"song.wav", true, true},    {"song.flac", true, true},   {"clip.ogv", true, false},
        {"tv.ts", true, false},      {"cam.mts", true, false},    {"disc.m2ts", true, false},
        {"song.ogg", true, false},   {"song.oga", true, false},   {"song.opus", true, false},
        {"PHONE.3GP", true, true},   {"clip.asf", false, true},   {"song.wma", false, true},
        {"cover.jpg", false, false}, {"notes.txt", false, false}, {"clip.srt", false, false},
    };
    // Both patterns are available in any build, so one run checks the Linux and the Windows lists
    // together.
    const std::vector<std::string> linuxTypes = PatternExtensions(kMediaFilterPattern);
    const std::vector<std::string> windowsTypes = PatternExtensions(kWindowsMediaFilterPattern);
    for (const TypeCase& c : cases) {
        EXPECT_EQ(HasMediaExtension(c.name, linuxTypes), c.onLinux) << c.name << " on Linux";
        EXPECT_EQ(HasMediaExtension(c.name, windowsTypes), c.onWindows) << c.name << " on Windows";
    }
}

// Starts each test with three files in /m, added out of name order, and with the folder /empty.
// The profile holds no entries until a test calls SetEntries.
class FolderPlaylist : public ::testing::Test {
  protected:
    FolderPlaylist() {
        profile.SetRegistryKey(kRegistryCompany);
        // The list position outlives the fixture, so without this a test would start wherever the
        // one before it stopped.
        s_nListPosition = 0;
        folders.AddFolder("/m");
        for (const char* name : {"c.mp4", "a.mp4", "b.mp4"})
            folders.AddFile(std::string("/m/") + name);
        folders.AddFolder("/empty");
    }
    void SetEntries(const Paths& paths) {
        // Runs one past the last entry and writes an empty one there, so a shorter list does not
        // run on into the next entry of an older one. Entries still further on stay, beyond the
        // stored count.
        for (std::size_t i = 0; i <= paths.size(); ++i) {
            profile.WriteProfileString(kConfigSection, FileNameKey(static_cast<int>(i)),
                                       i < paths.size() ? paths[i] : "");
        }
        profile.WriteProfileInt(kConfigSection, NameOf(Setting::kNumFiles),
                                static_cast<int>(paths.size()));
    }
    // Each call moves the playlist on, so two calls with 3 and 6 give the same files as one with
    // 9, provided the folders stay as they are.
    Paths Next(int n, bool randomOrder, int count) {
        Paths out;
        for (int i = 0; i < count; ++i)
            out.push_back(ChooseNextEntry(profile, random, play, n, randomOrder));
        return out;
    }

    test::FakeRegistryStore store;
    CProfile profile{store, kAppName};
    test::ScriptedRandom random;
    test::FakeFolders folders;
    CFolderPlay play{folders};
};

TEST_F(FolderPlaylist, ListOrderPlaysAFolderFileByFileAndReadsItAgainEachPass) {
    SetEntries({"/x.mp4", "/m", "/y.mp4"});
    EXPECT_EQ(ChooseFirstEntry(profile, random, play, 3, false), "/x.mp4");
    EXPECT_EQ(Next(3, false, 3), (Paths{"/m/a.mp4", "/m/b.mp4", "/m/c.mp4"}));
    // The position counts entries, not files: it stays at 1 while the three files of /m play.
    EXPECT_EQ(s_nListPosition, 1);
    const int readsInAPass = folders.reads;

    // Added while the folder plays: not in this pass, in the next one.
    folders.AddFile("/m/bb.mp4");
    folders.Remove("/m/a.mp4");
    // /m was listed when it was entered, and that listing is used up, so /y.mp4 comes next. The
    // list then wraps, and on reaching /m again the new listing lacks a.mp4 and has bb.mp4.
    EXPECT_EQ(Next(3, false, 6),
              (Paths{"/y.mp4", "/x.mp4", "/m/b.mp4", "/m/bb.mp4", "/m/c.mp4", "/y.mp4"}));
    // Two passes, twice the reads: the folder is read on entering it and not again for each file.
    EXPECT_EQ(folders.reads, 2 * readsInAPass);
    EXPECT_EQ(random.draws, 0);
}

TEST_F(FolderPlaylist, AFolderFirstAndAloneGoesOnThroughItsFiles) {
    SetEntries({"/m"});
    EXPECT_EQ(ChooseFirstEntry(profile, random, play, 1, false), "/m/a.mp4");
    EXPECT_TRUE(EntryIsFolder(profile, play, 0));
    folders.AddFile("/m/d.mp4");
    // b.mp4 and c.mp4 finish the old listing. The single entry then follows itself, /m is read
    // again, and a.mp4, b.mp4 and c.mp4 start a pass that now ends with d.mp4.
    EXPECT_EQ(Next(1, false, 5),
              (Paths{"/m/b.mp4", "/m/c.mp4", "/m/a.mp4", "/m/b.mp4", "/m/c.mp4"}));
    EXPECT_EQ(Next(1, false, 1), Paths{"/m/d.mp4"});

    // The preview in list order plays entry 0, here the folder's files in turn.
    EXPECT_EQ(ChoosePreviewEntry(profile, random, play, 1, false), "/m/a.mp4");
    // The second call moves on instead of giving a.mp4 again, so the place in the folder lasts
    // between preview calls too.
    EXPECT_EQ(ChoosePreviewEntry(profile, random, play, 1, false), "/m/b.mp4");

    SetEntries({"/x.mp4"});
    EXPECT_FALSE(EntryIsFolder(profile, play, 0));
}

TEST_F(FolderPlaylist, AnEmptyFolderCannotBeOpenedAndAMissingOneIsAMissingFile) {
    SetEntries({"/x.mp4", "/empty", "/gone"});
    // Starts after entry 0. An empty folder gives an empty path, which cannot be opened; /gone is
    // no folder, so it is handed on as a file name, and the list then wraps to /x.mp4.
    EXPECT_EQ(Next(3, false, 3), (Paths{"", "/gone", "/x.mp4"}));
    SetEntries({"/empty"});
    EXPECT_EQ(ChooseFirstEntry(profile, random, play, 1, false), "");
    // In random order an empty folder must end in an empty path as well, not in drawing again
    // without end.
    EXPECT_EQ(ChoosePreviewEntry(profile, random, play, 1, true), "");
}

TEST_F(FolderPlaylist, AListMayPlayWithAFileThatIsThereOrAFolderWithMedia) {
    // /x.mp4 counts as there in this fake without being added, so a file that should be absent has
    // to be marked.
    folders.MarkMissing("/gone.mp4");
    folders.AddFolder("/docs");
    folders.AddFile("/docs/notes.txt");
    folders.AddFolder("/deep");
    folders.AddFolder("/deep/er");
    folders.AddFile("/deep/er/z.mkv");
    struct Case {
        const char* what;
        Paths entries;
        // Passed to ListMayPlay separately from the entries, so the count can be smaller than the
        // list or negative. Entries at or past it are not looked at.
        int numFiles;
        bool mayPlay;
    };
    const Case cases[] = {
        {"no entries", {}, 0, false},
        {"only empty entries", {"", ""}, 2, false},
        {"a missing file, an empty folder, a folder without media",
         {"/gone.mp4", "/empty", "/docs"},
         3,
         false},
        {"a file that is there after those", {"/gone.mp4", "/empty", "/x.mp4"}, 3, true},
        {"a file inside a folder that is gone from it", {"/m/gone.mp4"}, 1, false},
        {"a folder with media only below", {"/empty", "/deep"}, 2, true},
        {"a folder with media", {"/m"}, 1, true},
        {"a playable entry past the count", {"/gone.mp4", "/x.mp4"}, 1, false},
        {"a negative count", {"/x.mp4"}, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetEntries(c.entries);
        EXPECT_EQ(ListMayPlay(profile, play, c.numFiles), c.mayPlay);
    }
}

TEST_F(FolderPlaylist, RandomOrderDrawsAmongAllFilesOfAllEntries) {
    // Numbers 0 to 5: /x.mp4, the folder's three files, the empty entry, the empty folder; 6 is
    // the list's end, and draws are taken mod 7.
    SetEntries({"/x.mp4", "/m", "", "/empty"});
    // Worked example: 10 mod 7 is 3, and with /x.mp4 at 0 the files of /m take 1 to 3, so 3 is
    // c.mp4. An empty folder keeps one number, 5, and gives an empty path.
    const struct {
        int number;
        std::string chosen;
        int entry;
    } draws[] = {{0, "/x.mp4", 0}, {1, "/m/a.mp4", 1}, {3, "/m/c.mp4", 1},
                 {5, "", 3},       {7, "/x.mp4", 0},   {10, "/m/c.mp4", 1}};
    for (const auto& d : draws) {
        // Set again before each call, since each of the three choosers makes a draw of its own.
        random.values = {d.number};
        EXPECT_EQ(Next(4, true, 1), Paths{d.chosen}) << d.number;
        // The position left behind is the entry's index, so any file of /m leaves 1.
        EXPECT_EQ(s_nListPosition, d.entry) << d.number;
        random.values = {d.number};
        EXPECT_EQ(ChooseFirstEntry(profile, random, play, 4, true), d.chosen) << d.number;
        random.values = {d.number};
        EXPECT_EQ(ChoosePreviewEntry(profile, random, play, 4, true), d.chosen) << d.number;
    }
    // The empty entry and the end are drawn again.
    random.draws = 0;
    // 4 is the empty entry and 6 the list's end, so both are thrown away; 2 is the second file of
    // /m. That makes three draws for one choice.
    random.values = {4, 6, 2};
    EXPECT_EQ(Next(4, true, 1), Paths{"/m/b.mp4"});
    EXPECT_EQ(random.draws, 3);

    // A single folder entry is drawn among too.
    SetEntries({"/m"});
    random.values = {1};
    EXPECT_EQ(ChooseFirstEntry(profile, random, play, 1, true), "/m/b.mp4");
}

TEST_F(FolderPlaylist, DrawsReachPastTheGeneratorsRange) {
    // These 30 files sort after a.mp4, b.mp4 and c.mp4, so 33 files take the numbers 0 to 32 and
    // 33 is the end. n10.mp4 has number 3 and n39.mp4 number 32.
    for (int i = 0; i < 30; ++i)
        folders.AddFile("/m/n" + std::to_string(10 + i) + ".mp4");
    SetEntries({"/m"});
    // Two draws combine as digits to base 10, randMax plus one. With a single draw, the files from
    // number 10 on could not be reached.
    random.randMax = 9;      // one draw reaches 0 to 9 only
    random.values = {3, 2};  // 3 * 10 + 2 = 32 of 0 to 33
    EXPECT_EQ(Next(1, true, 1), Paths{"/m/n39.mp4"});
    EXPECT_EQ(random.draws, 2);
}

// The saver and the preview move on through a folder where a single file rewinds.
TEST_F(FolderPlaylist, PlaybackMovesOnThroughAFolderOfOneEntry) {
    SetEntries({"/m"});
    test::CallLog log;
    test::FakeMedia media{log};
    test::FakeHost host{log};
    // Picks the opened paths from the call log; "RenderFile " is 11 characters long, so the rest
    // of the entry is the path.
    const auto opened = [&] {
        Paths files;
        for (const std::string& entry : log) {
            if (entry.rfind("RenderFile ", 0) == 0)
                files.push_back(entry.substr(11));
        }
        return files;
    };
    // The saver is given the folders and not the fixture's play object, so it starts with the
    // first file of /m.
    CSaverPlayback saver({media, profile, random, host, folders});
    saver.StartSaver();
    for (int i = 0; i < 3; ++i) {
        // Set anew before each tick: a timer tick at this position makes playback open the next
        // file.
        media.script.position = 10.0;
        saver.OnTimer(kPlaybackTimerId);
    }
    // StartSaver opens a.mp4, and the three ticks open b.mp4, c.mp4 and, after the wrap, a.mp4
    // again.
    EXPECT_EQ(opened(), (Paths{"/m/a.mp4", "/m/b.mp4", "/m/c.mp4", "/m/a.mp4"}));

    log.clear();
    CPreviewPlayback preview({media, profile, random, host, folders});
    // The preview has no start call here: its first tick opens the first file and the next one
    // moves on.
    preview.OnTimer(kPlaybackTimerId);
    media.script.position = 10.0;
    preview.OnTimer(kPlaybackTimerId);
    EXPECT_EQ(opened(), (Paths{"/m/a.mp4", "/m/b.mp4"}));
}

}  // namespace
}  // namespace zelm
