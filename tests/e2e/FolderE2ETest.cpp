// `zelm /s` with a folder in its play list: the folder's clips in name order, a clip added while
// it runs on the folder's next pass, each type of file people keep, and an empty folder as a
// file that cannot be opened.
#include <filesystem>

#include "SaverFixture.h"

namespace zelm {
namespace {

void CopyClip(const std::string& clip, const std::string& to) {
    ASSERT_FALSE(clip.empty());
    std::filesystem::copy_file(clip, to, std::filesystem::copy_options::overwrite_existing);
}

TEST_F(SaverE2E, AFolderPlaysInNameOrderAndAClipAddedWhileItRunsOnTheNextPass) {
    StartServer();
    test::TempDir clips;
    // Made out of name order; with a file that is not media and a hidden clip.
    CopyClip(test::ColourClip("blue", 160, 120, 1), clips / "c.mp4");
    CopyClip(test::ColourClip("red", 160, 120, 1), clips / "A.MP4");
    CopyClip(test::ColourClip("lime", 160, 120, 1), clips / "b.mkv");
    CopyClip(test::ColourClip("yellow", 160, 120, 1), clips / ".hidden.mp4");
    test::WriteFile(clips / "notes.txt", "not a clip");
    Settings({clips.Path()}, {{"PasswordDelay", 60}});
    Start({"/s"});
    const std::vector<std::string> seen = test::WatchColours(
        *screen, 320, 240, "yellow", test::kEventTimeoutMs,
        [&](const std::vector<std::string>& so) {
            if (so.size() == 1)  // the folder has been read for this pass
                CopyClip(test::ColourClip("yellow", 160, 120, 1), clips / "d.mp4");
        });
    EXPECT_EQ(seen,
              (std::vector<std::string>{"red", "lime", "blue", "red", "lime", "blue", "yellow"}));
    zelm->Signal(SIGTERM);
    EXPECT_EQ(zelm->Wait(60), 0);
}

// The types people's files come in beyond the first list: a TV recording, music with its cover
// inside and beside it, a phone clip. Each plays in turn; the cover found beside the music
// is its picture, not an entry.
TEST_F(SaverE2E, AFolderPlaysTheTypesPeopleKeep) {
    StartServer();
    test::TempDir clips;
    CopyClip(test::H264Clip("red.ts", {"red"}, 160, 120, 1), clips / "a.ts");
    CopyClip(test::MediaClip("lime-cover.m4a", {"-f",
                                                "lavfi",
                                                "-i",
                                                "sine=frequency=440:duration=1",
                                                "-f",
                                                "lavfi",
                                                "-i",
                                                "color=c=lime:s=160x120:d=1",
                                                "-frames:v",
                                                "1",
                                                "-map",
                                                "0",
                                                "-map",
                                                "1",
                                                "-c:a",
                                                "aac",
                                                "-c:v",
                                                "png",
                                                "-disposition:v",
                                                "attached_pic"}),
             clips / "b.m4a");
    CopyClip(test::MediaClip("tone.wav", {"-f", "lavfi", "-i", "sine=frequency=440:duration=1"}),
             clips / "c.wav");
    CopyClip(test::MediaClip("blue.png",
                             {"-f", "lavfi", "-i", "color=c=blue:s=160x120:d=1", "-frames:v", "1"}),
             clips / "c.png");
    CopyClip(test::H264Clip("yellow.3gp", {"yellow"}, 160, 120, 1), clips / "d.3gp");
    Settings({clips.Path()}, {{"PasswordDelay", 60}, {"Mute", 1}});
    Start({"/s"});
    const std::vector<std::string> seen =
        test::WatchColours(*screen, 320, 240, "yellow", test::kEventTimeoutMs, {});
    EXPECT_EQ(seen, (std::vector<std::string>{"red", "lime", "blue", "yellow"}));
    zelm->Signal(SIGTERM);
    EXPECT_EQ(zelm->Wait(60), 0);
}

TEST_F(SaverE2E, AnEmptyFolderEndsTheSaverAsAFileThatCannotBeOpened) {
    StartServer();
    test::TempDir empty;
    Settings({test::ColourClip("red", 160, 120, 2), empty.Path()}, {{"PasswordDelay", 60}});
    Start({"/s"});
    WaitForSaver(320, 240);
    EXPECT_EQ(zelm->Wait(20), 0);  // without input: the next entry cannot be opened
}

}  // namespace
}  // namespace zelm
