// The real `zelm /s` and `zelm /p` under Xvfb: what is on screen, and what ends them.

#include <algorithm>

#include "SaverFixture.h"

namespace zelm {
namespace {

TEST_F(SaverE2E, FullScreenPictureAKeyEndsItAndThePointerGoesBack) {
    StartServer();
    Settings({test::ColourClip("red", 160, 120, 5)}, {{"PasswordDelay", 60}});
    Xdotool({"mousemove", "100", "120"});
    Start({"/s"});
    WaitForSaver(320, 240);
    for (auto [x, y] : {std::pair{2, 2}, {637, 2}, {2, 477}, {637, 477}}) {
        EXPECT_TRUE(Red(x, y)) << x << "," << y;
    }
    ASSERT_TRUE(EndsOn({"key", "a"}));
    EXPECT_EQ(zelm->Wait(60), 0);
    EXPECT_EQ(Pointer(), (std::pair{100, 120}));
    EXPECT_TRUE(
        WaitUntil([&] { return screen->PixelAt(320, 240).IsBlack(); }, test::kEventTimeoutMs));
}

TEST_F(SaverE2E, FixedSizeKeepsTheAspectAndIsCentred) {
    StartServer();
    // 320 x 240 box, a 16:9 video: 320 x 180 at 160, 150.
    Settings({test::ColourClip("red", 320, 180, 5)}, {{"VideoSize", 320}, {"MaintainAspect", 1}});
    Start({"/s"});
    WaitForSaver(320, 240);
    EXPECT_TRUE(Red(162, 152));
    EXPECT_TRUE(Red(477, 327));
    EXPECT_TRUE(screen->PixelAt(157, 240).IsBlack());
    EXPECT_TRUE(screen->PixelAt(320, 147).IsBlack());
    EXPECT_TRUE(screen->PixelAt(320, 333).IsBlack());
    EXPECT_TRUE(screen->PixelAt(483, 240).IsBlack());
}

// The red picture stands at left, top, width x height: red just inside each edge, black just
// outside it wherever that is on the screen; the first point that is not says where and what.
std::string MisplacedRedBox(test::TestScreen& screen, int left, int top, int width, int height,
                            int screenWidth, int screenHeight) {
    const int right = left + width - 1, bottom = top + height - 1;
    const int midX = left + width / 2, midY = top + height / 2;
    std::vector<std::pair<int, int>> red = {
        {left + 2, midY}, {right - 2, midY}, {midX, top + 2}, {midX, bottom - 2}};
    std::vector<std::pair<int, int>> black = {
        {left - 3, midY}, {right + 3, midY}, {midX, top - 3}, {midX, bottom + 3}};
    for (const auto& [x, y] : red) {
        if (!screen.PixelAt(x, y).IsRed())
            return std::to_string(x) + "," + std::to_string(y) + " " + screen.PixelAt(x, y).Text();
    }
    for (const auto& [x, y] : black) {
        const bool on = x >= 0 && y >= 0 && x < screenWidth && y < screenHeight;
        if (on && !screen.PixelAt(x, y).IsBlack())
            return std::to_string(x) + "," + std::to_string(y) + " " + screen.PixelAt(x, y).Text();
    }
    return "";
}

// Each picture size and the aspect work from the size a clip is meant to be seen at: turned a
// quarter, a phone's clip stands upright; wide pixels make a 720 x 576 clip 16:9.
TEST_F(SaverE2E, PicturesTakeTheirDisplayedShape) {
    StartServer({"-screen", "0", "1280x720x24"});
    const std::string turned =
        test::MediaClip("red-640x360-turned.mp4", {"-i", test::ColourClip("red", 640, 360, 10),
                                                   "-c", "copy", "-metadata:s:v:0", "rotate=90"});
    const std::string widePixels =
        test::MediaClip("red-720x576-sar64-45.mp4",
                        {"-f", "lavfi", "-i", "color=c=red:s=720x576:d=10:r=25", "-vf",
                         "setsar=64/45", "-c:v", "mpeg4", "-q:v", "2", "-pix_fmt", "yuv420p"});
    ASSERT_FALSE(turned.empty() || widePixels.empty());
    struct Case {
        const char* what;
        const std::string& clip;
        int videoSize;
        int left, top, width, height;
    };
    const Case cases[] = {
        // 360 x 640 fitted into 1280 x 720: 405 x 720, pillarboxed.
        {"turned, full screen", turned, 1, 438, 0, 405, 720},
        {"wide pixels, own size", widePixels, 0, 128, 72, 1024, 576},
        {"wide pixels, full screen", widePixels, 1, 0, 0, 1280, 720},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Settings({c.clip}, {{"VideoSize", c.videoSize}, {"MaintainAspect", 1}});
        Start({"/s"});
        ASSERT_TRUE(WaitUntil([&] { return Red(640, 360); }, test::kEventTimeoutMs))
            << screen->PixelAt(640, 360).Text();
        EXPECT_EQ(MisplacedRedBox(*screen, c.left, c.top, c.width, c.height, 1280, 720), "");
        zelm->Signal(SIGTERM);
        EXPECT_EQ(zelm->Wait(60), 0);
        ASSERT_TRUE(WaitUntil([&] { return !Red(640, 360); }, test::kEventTimeoutMs));
    }
}

TEST_F(SaverE2E, PingPongMoves) {
    StartServer();
    Settings({test::ColourClip("red", 64, 48, 10)}, {{"VideoSize", 2}});
    Start({"/s"});
    ASSERT_TRUE(WaitUntil([&] { return RedCorner(*screen).first >= 0; }, test::kEventTimeoutMs));
    const auto first = RedCorner(*screen);
    EXPECT_TRUE(WaitUntil([&] { return RedCorner(*screen) != first; }, test::kEventTimeoutMs));
    zelm->Signal(SIGTERM);
    EXPECT_EQ(zelm->Wait(60), 0);
}

TEST_F(SaverE2E, SensitivityWheelAndButtons) {
    StartServer();
    // A bouncing picture: once it has moved, the saver's ticks run and input counts.
    Settings({test::ColourClip("red", 64, 48, 10)},
             {{"MouseSensitivity", 25}, {"VideoSize", 2}, {"PasswordDelay", 60}});
    Start({"/s"});
    ASSERT_TRUE(WaitUntil([&] { return RedCorner(*screen).first >= 0; }, test::kEventTimeoutMs));
    const auto first = RedCorner(*screen);
    ASSERT_TRUE(WaitUntil([&] { return RedCorner(*screen) != first; }, test::kEventTimeoutMs));
    const long before = Ticks();
    Xdotool({"mousemove_relative", "--", "-25", "0"});
    Xdotool({"mousemove_relative", "--", "0", "-25"});
    Xdotool({"click", "4"});  // the wheel
    Xdotool({"click", "5"});
    Xdotool({"click", "8"});  // an extra button
    EXPECT_TRUE(GoesOn(before));
    Xdotool({"mousemove_relative", "--", "-26", "0"});
    EXPECT_EQ(zelm->Wait(60), 0);
}

TEST_F(SaverE2E, TheNextFileReplacesTheLastPictureWithoutBlackAndIsPlacedAtItsOwnSize) {
    StartServer();
    // At their original sizes, centred: the red picture covers the blue one's place.
    Settings({test::ColourClip("red", 320, 240, 2), test::ColourClip("blue", 160, 120, 10)},
             {{"VideoSize", 0}, {"PasswordDelay", 60}});
    Start({"/s"});
    WaitForSaver(320, 240);
    // The centre, sampled as fast as the server answers, from red to blue.
    int samples = 0;
    int black = 0;
    test::Rgb other{};
    bool otherSeen = false;
    ASSERT_TRUE(WaitUntil(
        [&] {
            const test::Rgb seen = screen->PixelAt(320, 240);
            ++samples;
            if (seen.IsBlack()) {
                ++black;
            } else if (!seen.IsRed() && !seen.IsBlue() && !otherSeen) {
                other = seen;
                otherSeen = true;
            }
            return seen.IsBlue();
        },
        test::kEventTimeoutMs));
    EXPECT_EQ(black, 0) << "black in " << black << " of " << samples << " samples";
    EXPECT_FALSE(otherSeen) << other.Text();
    // The blue picture has its own size: where only the red one reached is black now.
    EXPECT_TRUE(
        WaitUntil([&] { return screen->PixelAt(200, 240).IsBlack(); }, test::kEventTimeoutMs));
    EXPECT_TRUE(screen->PixelAt(243, 183).IsBlue());
    EXPECT_TRUE(screen->PixelAt(396, 296).IsBlue());
    EXPECT_TRUE(screen->PixelAt(236, 240).IsBlack());
}

TEST_F(SaverE2E, ANormalRunPrintsNothingAndAFileThatFailsIsSaidOnce) {
    StartServer();
    // Sound too: the media stack looks for sound servers and drivers and says so on its own.
    const std::string withSound = test::MediaClip(
        "red-with-sound-2s.mp4",
        {"-f", "lavfi", "-i", "color=c=red:s=160x120:d=2", "-f", "lavfi", "-i",
         "sine=frequency=440:duration=2", "-c:v", "mpeg4", "-c:a", "aac", "-shortest"});
    ASSERT_FALSE(withSound.empty());
    const std::string missing = home / "missing.mp4";
    const std::pair<std::vector<std::string>, std::string> runs[] = {
        {{withSound, test::ColourClip("blue", 160, 120, 10)}, ""},
        {{withSound, missing}, "zelm: cannot play " + missing + ": "},
    };
    for (const auto& [list, said] : runs) {
        SCOPED_TRACE(said);
        Settings(list, {{"PasswordDelay", 60}});
        StartKeepingErrors({"/s"});
        WaitForSaver(320, 240);
        if (said.empty()) {
            // Both files played: the blue one comes once the first has ended.
            ASSERT_TRUE(WaitUntil([&] { return screen->PixelAt(320, 240).IsBlue(); },
                                  test::kEventTimeoutMs));
            zelm->Signal(SIGTERM);
            EXPECT_EQ(zelm->Wait(60), 0);
        } else {
            EXPECT_EQ(zelm->Wait(20), 0);  // a later file that cannot be opened ends the saver
        }
        const std::string text = Errors();
        if (said.empty()) {
            EXPECT_EQ(text, "");
        } else {
            EXPECT_EQ(text.rfind(said, 0), 0u) << text;
            EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
        }
    }
}

TEST_F(SaverE2E, AButtonEndsIt) {
    StartServer();
    Settings({test::ColourClip("red", 160, 120, 10)}, {{"PasswordDelay", 60}});
    Start({"/s"});
    WaitForSaver(320, 240);
    ASSERT_TRUE(EndsOn({"click", "3"}));
    EXPECT_EQ(zelm->Wait(60), 0);
}

// Playing over all monitors or the primary only, the screen is locked: every monitor is covered,
// and the picture is centred on the area played on.
TEST_F(SaverE2E, MultiMonitorsOrNotEveryMonitorIsCovered) {
    twoMonitors = std::make_unique<test::TwoMonitorServer>();
    ASSERT_FALSE(twoMonitors->Display().empty()) << "Xorg with the dummy driver did not start";
    setenv("DISPLAY", twoMonitors->Display().c_str(), 1);
    screen = std::make_unique<test::TestScreen>();
    ASSERT_TRUE(screen->Ok());
    screen->SetDesktopColour(0xffffff);  // white behind the black saver
    ASSERT_TRUE(
        WaitUntil([&] { return screen->PixelAt(1000, 240).r > 200; }, test::kEventTimeoutMs))
        << screen->PixelAt(1000, 240).Text();
    struct Case {
        int spanning, aspect;
        int left, width;  // of the picture, always 480 high
    };
    const Case cases[] = {
        {1, 0, 0, 1280},   // stretched over both monitors
        {1, 1, 320, 640},  // 4:3 in the middle of both
        {0, 1, 0, 640},    // the primary only; the other monitor black
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.spanning) + " " + std::to_string(c.aspect));
        Settings({test::ColourClip("red", 160, 120, 10)},
                 {{"MMonitors", c.spanning}, {"MaintainAspect", c.aspect}});
        Start({"/s"});
        const int middle = c.left + c.width / 2;
        ASSERT_TRUE(WaitUntil([&] { return Red(middle, 240); }, test::kEventTimeoutMs))
            << screen->PixelAt(middle, 240).Text();
        EXPECT_EQ(MisplacedRedBox(*screen, c.left, 0, c.width, 480, 1280, 480), "");
        const test::Rgb right = screen->PixelAt(1000, 240);
        EXPECT_TRUE(right.IsBlack() || c.left + c.width > 1000) << right.Text();
        zelm->Signal(SIGTERM);
        EXPECT_EQ(zelm->Wait(60), 0);
        ASSERT_TRUE(WaitUntil([&] { return !Red(middle, 240); }, test::kEventTimeoutMs));
    }
}

TEST_F(SaverE2E, PasswordThroughPam) {
    StartServer();
    ConfigurePam("sesame");
    Settings({test::ColourClip("red", 160, 120, 10)}, {{"PasswordDelay", 0}});
    Start({"/s"}, WithPam());
    WaitForSaver(320, 240);
    TypePassword("wrong");
    ASSERT_TRUE(WaitUntil([&] { return !PromptShown(); }, test::kEventTimeoutMs));  // refused
    EXPECT_TRUE(GoesOn(Ticks()));
    EXPECT_TRUE(Red(320, 240));  // the saver goes on
    TypePassword("sesame");
    EXPECT_EQ(zelm->Wait(60), 0);
}

TEST_F(SaverE2E, PreviewFillsItsParentAndEndsWithIt) {
    StartServer();
    Settings({test::ColourClip("red", 160, 120, 10)}, {});
    const auto parent = screen->CreateWindow(100, 100, 152, 112);
    Start({"/p", std::to_string(parent)});
    ASSERT_TRUE(WaitUntil([&] { return Red(176, 156); }, test::kEventTimeoutMs));
    EXPECT_TRUE(Red(101, 101));
    EXPECT_TRUE(Red(250, 210));
    EXPECT_FALSE(Red(254, 214));
    const long before = Ticks();
    Xdotool({"mousemove", "150", "150", "click", "1"});  // input does nothing
    EXPECT_TRUE(GoesOn(before, 5));
    screen->DestroyWindow(parent);
    EXPECT_EQ(zelm->Wait(60), 0);

    const auto second = screen->CreateWindow(100, 100, 152, 112);
    Start({"/p", std::to_string(second)});
    ASSERT_TRUE(WaitUntil([&] { return Red(176, 156); }, test::kEventTimeoutMs));
    zelm->Signal(SIGTERM);
    EXPECT_EQ(zelm->Wait(60), 0);
}

// What the manual page's EXIT STATUS promises, each failure with one line that says why.
TEST_F(SaverE2E, ModesThatCannotRunEndWithTheManualPagesStatusAndOneLine) {
    StartServer();
    Settings({test::ColourClip("red", 160, 120, 10)}, {});
    const struct {
        std::vector<std::string> args;
        bool display;
        int status;
        const char* said;
    } cases[] = {
        {{"/s"}, false, 2, "no X display"},
        {{"/p", "notanumber"}, true, 2, "not a window id: notanumber"},
        {{"/p", "12abc"}, true, 2, "not a window id: 12abc"},
        {{"/p"}, true, 2, "not a window id"},
        {{"/l", "12345"}, true, 1, "there is no window 12345"},
        {{"/p", "12345"}, false, 2, "no X display"},
    };
    for (const auto& c : cases) {
        auto env = Env();
        if (!c.display)
            env["DISPLAY"] = "";
        const std::string what =
            (c.display ? "" : "DISPLAY= ") + c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "");
        SCOPED_TRACE(what);
        const test::ProcessResult run = test::RunProcess(WithZelm(c.args), env);
        EXPECT_EQ(run.exitCode, c.status);
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
}

TEST_F(SaverE2E, PreviewShowsItsParentUntilTheFirstFrame) {
    StartServer();
    Settings({test::ColourClip("red", 160, 120, 10)}, {});
    const auto parent = screen->CreateWindow(100, 100, 152, 112, 0x0000ff);
    Start({"/p", std::to_string(parent)});
    // Until the picture comes, the preview shows the parent's blue (or the player's black
    // window once playback starts), never a colour of its own.
    int looks = 0;
    std::string wrong;
    ASSERT_TRUE(WaitUntil(
        [&] {
            const test::Rgb seen = screen->PixelAt(176, 156);
            if (seen.IsRed())
                return true;
            if (!seen.IsBlue() && !seen.IsBlack())
                wrong = seen.Text();
            ++looks;
            return false;
        },
        test::kEventTimeoutMs, 5));
    EXPECT_GT(looks, 0);
    EXPECT_EQ(wrong, "");
    zelm->Signal(SIGTERM);
    EXPECT_EQ(zelm->Wait(60), 0);
}

}  // namespace
}  // namespace zelm
