// Zelm.scr under wine with a folder in its play list: the folder's clips in name order, a clip
// added while it runs on the folder's next pass, and an empty folder as a file that cannot be
// opened.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "Media.h"
#include "Screen.h"
#include "TestSupport.h"
#include "WineWorld.h"

namespace zelm::test {
namespace {

class WineFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(World().ready) << "no X server or wine prefix";
        screen = std::make_unique<TestScreen>(World().server.Display());
        ASSERT_TRUE(screen->Ok());
    }
    std::unique_ptr<BackgroundProcess> StartSaver() {
        return std::make_unique<BackgroundProcess>(
            std::vector<std::string>{"wine", ZELM_WINDOWS_MODULE, "/s"}, World().env,
            Output::Discard);
    }
    static void CopyClip(const std::string& clip, const std::string& to) {
        ASSERT_FALSE(clip.empty());
        std::filesystem::copy_file(clip, to, std::filesystem::copy_options::overwrite_existing);
    }

    std::unique_ptr<TestScreen> screen;
    TempDir clips;
};

TEST_F(WineFolder, PlaysInNameOrderAndAClipAddedWhileItRunsOnTheNextPass) {
    CopyClip(ColourClip("blue", 320, 240, 1), clips / "c.mp4");
    CopyClip(ColourClip("red", 320, 240, 1), clips / "A.MP4");
    CopyClip(ColourClip("lime", 320, 240, 1), clips / "b.mp4");
    CopyClip(ColourClip("yellow", 320, 240, 1), clips / ".hidden.mp4");
    ASSERT_TRUE(World().ImportReg(
        ConfigText({clips.Path()}, {{"NumFiles", 1}, {"VideoSize", 1280}, {"Random", 0}})));
    auto saver = StartSaver();
    const std::vector<std::string> seen = WatchColours(
        *screen, 640, 512, "yellow", kEventTimeoutMs, [&](const std::vector<std::string>& so) {
            if (so.size() == 1)  // the folder has been read for this pass
                CopyClip(ColourClip("yellow", 320, 240, 1), clips / "d.mp4");
        });
    EXPECT_EQ(seen,
              (std::vector<std::string>{"red", "lime", "blue", "red", "lime", "blue", "yellow"}));
    Xdotool({"key", "space"}, World().env);
    EXPECT_EQ(saver->Wait(60), 0);
}

// Names in scripts the ANSI code page cannot hold, in a folder of such a name, and the types
// people's files come in beside the original ones.
TEST_F(WineFolder, PlaysClipsNamedInAnyScriptAndTodaysTypes) {
    const std::string folder = clips / "Клипы_片段_📁";
    std::filesystem::create_directory(folder);
    CopyClip(ColourClip("red", 320, 240, 1), folder + "/a_Видео_视频_🎬.mp4");
    CopyClip(MediaClip("lime.webm", {"-f", "lavfi", "-i", "color=c=lime:s=320x240:d=1", "-c:v",
                                     "libvpx", "-b:v", "200k"}),
             folder + "/b_映画.webm");
    CopyClip(MediaClip("blue.3g2", {"-f", "lavfi", "-i", "color=c=blue:s=320x240:d=1", "-c:v",
                                    "mpeg4", "-f", "3g2"}),
             folder + "/c_🎞.3g2");
    ASSERT_TRUE(World().ImportReg(
        ConfigText({folder}, {{"NumFiles", 1}, {"VideoSize", 1280}, {"Random", 0}})));
    auto saver = StartSaver();
    EXPECT_EQ(WatchColours(*screen, 640, 512, "blue", kEventTimeoutMs),
              (std::vector<std::string>{"red", "lime", "blue"}));
    Xdotool({"key", "space"}, World().env);
    EXPECT_EQ(saver->Wait(60), 0);
}

TEST_F(WineFolder, AnEmptyFolderEndsTheSaverAsAFileThatCannotBeOpened) {
    ASSERT_TRUE(
        World().ImportReg(ConfigText({ColourClip("red", 320, 240, 2), clips.Path()},
                                     {{"NumFiles", 2}, {"VideoSize", 1280}, {"Random", 0}})));
    auto saver = StartSaver();
    EXPECT_TRUE(WaitUntil([&] { return screen->PixelAt(640, 512).IsRed(); }, kEventTimeoutMs));
    EXPECT_EQ(saver->Wait(60), 0);  // without input: the next entry cannot be opened
}

}  // namespace
}  // namespace zelm::test
