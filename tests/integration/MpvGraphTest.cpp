// The media graph on real libmpv under Xvfb, with clips that ffmpeg makes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>

#include "Media.h"
#include "Screen.h"
#include "TestSupport.h"
#include "platform/mpv/MpvMedia.h"
#include "player/GraphInterfaces.h"

namespace zelm {
namespace {

using test::Rgb;
using test::WaitUntil;

// Owns every interface of one built graph and releases them in the engine's order.
struct BuiltGraph : GraphInterfaces {
    // The && chain stops at the first failure, so the interfaces are queried only once the file
    // has rendered. After false the tests leave the other pointers alone.
    bool Build(IMediaService& media, const std::string& path) {
        m_pGraphBuilder = media.CreateFilterGraph();
        return m_pGraphBuilder && m_pGraphBuilder->RenderFile(path) && QueryInterfaces();
    }
    // A comparison with >= also counts a graph whose position and stop time are both 0 as ended.
    bool Ended() {
        return m_pMediaPosition->get_CurrentPosition() >= m_pMediaPosition->get_StopTime();
    }
    // An ASSERT that fails returns from the test body, so the release sits in the destructor,
    // where it also runs on that path and after a failed Build.
    ~BuiltGraph() { ReleaseInterfaces(); }
};

// Members are destroyed in reverse order: the media service goes first and the X server last, so
// the service still has its display while it shuts down.
class MpvGraph : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
        setenv("DISPLAY", server.Display().c_str(), 1);
        setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
        // TestScreen is given no display name, so it is created only after DISPLAY points at the
        // server started here.
        screen = std::make_unique<test::TestScreen>();
        ASSERT_TRUE(screen->Ok());
    }
    test::XvfbServer server{{"-screen", "0", "640x480x24"}};
    test::TempDir runtime;
    std::unique_ptr<test::TestScreen> screen;
    // mpv's null audio output makes no sound but still keeps time, so playback runs at its normal
    // speed on a machine without a sound device.
    MpvMediaService media{MpvSettings{{{"ao", "null"}}, 10000}};
};

TEST_F(MpvGraph, FilesThatCannotPlayFailTheBuild) {
    test::TempDir dir;
    // These 4099 bytes have a video file's extension but no container header, so the name alone
    // must not be enough for a build to succeed.
    test::WriteFile(dir / "noise.mp4", std::string(4096, '\x5a') + "\x01\x02\x03");
    test::WriteFile(dir / "text.mkv", "this is not a video\n");
    for (const std::string& path :
         {dir / "missing.mp4", dir / "noise.mp4", dir / "text.mkv", std::string()}) {
        SCOPED_TRACE(path);
        // Each path gets a new graph from the same service, so a failed load must not turn a later
        // one into a success.
        BuiltGraph g;
        EXPECT_FALSE(g.Build(media, path));
    }
}

TEST_F(MpvGraph, ThePictureIsWhereAndAsLargeAsAsked) {
    const std::string red = test::ColourClip("red", 160, 120, 3);
    ASSERT_FALSE(red.empty());
    // The owner lies at the screen's origin, so positions inside it are also screen coordinates
    // for PixelAt.
    auto owner = screen->CreateWindow(0, 0, 640, 480);
    BuiltGraph g;
    ASSERT_TRUE(g.Build(media, red));
    long w = 0, h = 0;
    g.m_pBasicVideo->GetVideoSize(w, h);
    EXPECT_EQ(w, 160);
    EXPECT_EQ(h, 120);

    // The rectangle covers x 100 to 299 and y 50 to 149. Kept in its 4:3 shape, the picture would
    // be only about 133 wide at a height of 100, so red at x 102 and x 297 also shows that it is
    // stretched to fill.
    g.m_pVideoWindow->SetWindowPosition(100, 50, 200, 100);
    g.m_pVideoWindow->put_Owner(static_cast<WindowHandle>(owner));
    g.m_pBasicAudio->put_Volume(0);
    g.m_pVideoWindow->put_WindowStyle(kSaverVideoStyle);
    g.m_pVideoWindow->HideCursor(true);
    EXPECT_TRUE(screen->PixelAt(200, 100).IsBlack());  // nothing shows before Run
    g.m_pMediaControl->Run();
    ASSERT_TRUE(WaitUntil([&] { return screen->PixelAt(200, 100).IsRed(); }, 10000))
        << screen->PixelAt(200, 100).Text();
    // Inside each corner red; just outside black.
    for (auto [x, y] : {std::pair{102, 52}, {297, 52}, {102, 147}, {297, 147}}) {
        EXPECT_TRUE(screen->PixelAt(x, y).IsRed()) << x << "," << y;
    }
    for (auto [x, y] : {std::pair{97, 100}, {303, 100}, {200, 47}, {200, 153}}) {
        EXPECT_TRUE(screen->PixelAt(x, y).IsBlack()) << x << "," << y;
    }

    g.m_pVideoWindow->put_Visible(false);
    EXPECT_TRUE(WaitUntil([&] { return screen->PixelAt(200, 100).IsBlack(); }, 5000));
}

// The size reported is the one the picture is seen at: libmpv gives the stored size, the pixel
// shape and the turn apart.
TEST_F(MpvGraph, TheSizeIsTheDisplayedOne) {
    const std::string plain = test::ColourClip("red", 640, 360, 3);
    // The stream is copied, so the stored picture stays 640 x 360 and only the rotate tag differs.
    // A size read from the stored picture alone would miss the turn.
    const auto turned = [&](int degrees) {
        return test::MediaClip(
            "red-640x360-" + std::to_string(degrees) + ".mp4",
            {"-i", plain, "-c", "copy", "-metadata:s:v:0", "rotate=" + std::to_string(degrees)});
    };
    // setsar changes only the recorded shape of a pixel; the stored picture stays 720 x 576.
    const auto pixels = [](int across, int down) {
        const std::string sar = std::to_string(across) + "/" + std::to_string(down);
        return test::MediaClip(
            "red-720x576-sar" + std::to_string(across) + "-" + std::to_string(down) + ".mp4",
            {"-f", "lavfi", "-i", "color=c=red:s=720x576:d=3:r=25", "-vf", "setsar=" + sar, "-c:v",
             "libx264", "-pix_fmt", "yuv420p"});
    };
    struct Case {
        std::string clip;
        long width, height;
    };
    // A quarter turn swaps the sides and a half turn keeps them. Wide pixels stretch the width:
    // 720 * 64 / 45 = 1024 and 720 * 16 / 15 = 768. Narrow pixels stretch the height and leave the
    // width alone: 576 * 9 / 8 = 648, not 640 x 576.
    const Case cases[] = {
        {plain, 640, 360},        {turned(90), 360, 640},      {turned(270), 360, 640},
        {turned(180), 640, 360},  {pixels(64, 45), 1024, 576}, {pixels(16, 15), 768, 576},
        {pixels(8, 9), 720, 648},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clip);
        ASSERT_FALSE(c.clip.empty());
        BuiltGraph g;
        ASSERT_TRUE(g.Build(media, c.clip));
        long w = 0, h = 0;
        // Run has not been called: the size must be known as soon as the file has rendered.
        g.m_pBasicVideo->GetVideoSize(w, h);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
    }
}

TEST_F(MpvGraph, PreviewStyleShowsAtOnceAndFillsItsRectangle) {
    const std::string blue = test::ColourClip("blue", 320, 240, 3);
    ASSERT_FALSE(blue.empty());
    auto owner = screen->CreateWindow(300, 200, 152, 112);
    BuiltGraph g;
    ASSERT_TRUE(g.Build(media, blue));
    g.m_pVideoWindow->put_Owner(static_cast<WindowHandle>(owner));
    // The position is relative to the owner, so the picture covers x 300 to 451 and y 200 to 311
    // on the screen. The probes below lie just inside two opposite corners and just outside the
    // last one.
    g.m_pVideoWindow->SetWindowPosition(0, 0, 152, 112);
    g.m_pVideoWindow->put_WindowStyle(kPreviewVideoStyle);
    g.m_pMediaControl->Run();
    ASSERT_TRUE(WaitUntil([&] { return screen->PixelAt(375, 255).IsBlue(); }, 10000))
        << screen->PixelAt(375, 255).Text();
    EXPECT_TRUE(screen->PixelAt(301, 201).IsBlue());
    EXPECT_TRUE(screen->PixelAt(450, 310).IsBlue());
    EXPECT_TRUE(screen->PixelAt(455, 315).IsBlack());
}

TEST_F(MpvGraph, AKeptPictureStaysUntilTheNextFileShowsOrFails) {
    const std::string red = test::ColourClip("red", 160, 120, 3);
    const std::string blue = test::ColourClip("blue", 320, 240, 3);
    ASSERT_FALSE(red.empty() || blue.empty());
    const auto owner = static_cast<WindowHandle>(screen->CreateWindow(0, 0, 640, 480));
    auto play = [&](BuiltGraph& g) {
        g.m_pVideoWindow->put_Owner(owner);
        g.m_pVideoWindow->SetWindowPosition(0, 0, 640, 480);
        g.m_pMediaControl->Run();
    };
    // The end of a graph as playback ends it when it moves to the next file.
    auto end = [&](BuiltGraph& g) {
        // This must come before put_Visible(false), which otherwise turns the area black, as the
        // position test above shows.
        media.KeepPictureForNextFile();
        g.m_pVideoWindow->put_Visible(false);
        g.m_pMediaControl->Stop();
        g.m_pVideoWindow->put_Owner(0);
    };
    {
        // The inner scope releases this graph before the next is built, so the red picture has to
        // outlive the graph that drew it.
        BuiltGraph a;
        ASSERT_TRUE(a.Build(media, red));
        play(a);
        ASSERT_TRUE(WaitUntil([&] { return screen->PixelAt(320, 240).IsRed(); }, 10000));
        end(a);
    }
    {
        BuiltGraph b;
        ASSERT_TRUE(b.Build(media, blue));
        // Through the next file's load: the red picture, or already the blue file's first.
        EXPECT_FALSE(screen->PixelAt(320, 240).IsBlack());
        long w = 0, h = 0;
        b.m_pBasicVideo->GetVideoSize(w, h);  // its own size, not the previous file's
        EXPECT_EQ(w, 320);
        EXPECT_EQ(h, 240);
        play(b);
        ASSERT_TRUE(WaitUntil([&] { return screen->PixelAt(320, 240).IsBlue(); }, 10000));
        end(b);
    }
    // The second graph is released too, so the picture now stays with no graph left at all.
    EXPECT_TRUE(screen->PixelAt(320, 240).IsBlue());

    // This graph is still alive at the check for black, so it is the failed build that drops the
    // kept picture, not the graph's release.
    BuiltGraph failing;
    EXPECT_FALSE(failing.Build(media, "/nonexistent/file.mp4"));
    EXPECT_TRUE(WaitUntil([&] { return screen->PixelAt(320, 240).IsBlack(); }, 5000));
    EXPECT_EQ(media.PlayersCreated(), 1);  // one player for every file
}

TEST_F(MpvGraph, TheEndIsReportedAndARewindPlaysOn) {
    const std::string clip = test::ColourClip("green", 64, 48, 1);
    ASSERT_FALSE(clip.empty());
    auto owner = screen->CreateWindow(0, 0, 64, 48);
    BuiltGraph g;
    ASSERT_TRUE(g.Build(media, clip));
    EXPECT_NEAR(g.m_pMediaPosition->get_StopTime(), 1.0, 0.1);
    g.m_pVideoWindow->put_Owner(static_cast<WindowHandle>(owner));
    g.m_pMediaControl->Run();
    // This holds only while less than the clip's one second has played, so it directly follows
    // Run.
    EXPECT_FALSE(g.Ended());
    ASSERT_TRUE(WaitUntil([&] { return g.Ended(); }, 10000));
    EXPECT_TRUE(g.Ended());  // the end stays the end (keep-open)

    // No second Run follows: setting the position alone must make a file that has reached its end
    // play again.
    g.m_pMediaPosition->put_CurrentPosition(0.0);
    ASSERT_TRUE(WaitUntil([&] { return !g.Ended(); }, 5000));
    EXPECT_LT(g.m_pMediaPosition->get_CurrentPosition(), 0.9);
    EXPECT_TRUE(WaitUntil([&] { return g.Ended(); }, 10000));  // and plays to the end again
}

TEST_F(MpvGraph, ATruncatedFileNeverStallsPlayback) {
    const std::string whole = test::ColourClip("yellow", 320, 240, 6);
    ASSERT_FALSE(whole.empty());
    test::TempDir dir;
    const std::string bytes = test::ReadFile(whole);
    // Whether half an MP4 opens depends on where its index lies, so the test accepts a refused
    // build as well as a load.
    test::WriteFile(dir / "cut.mp4", bytes.substr(0, bytes.size() / 2));
    BuiltGraph g;
    if (!g.Build(media, dir / "cut.mp4"))
        return;  // refused at the build: fine too
    // The whole clip lasts 6 seconds, so the 15 second bound leaves room to play it through. A
    // position that freezes short of the stop time fails the test.
    g.m_pMediaControl->Run();
    // It loaded: its end must come, at the latest when the data runs out.
    EXPECT_TRUE(WaitUntil([&] { return g.Ended(); }, 15000))
        << g.m_pMediaPosition->get_CurrentPosition() << " of "
        << g.m_pMediaPosition->get_StopTime();
}

// RMS of the 32-bit float samples of a WAV file, skipping the first and last quarter.
double WavRms(const std::string& path) {
    const std::string data = test::ReadFile(path);
    std::size_t pos = data.find("data");
    if (pos == std::string::npos || data.size() < pos + 8)
        return -1;
    // The 8 bytes skipped are the chunk's name and its size field. The size is not read; the
    // samples are taken to run to the end of the file.
    const std::size_t start = pos + 8;
    const std::size_t samples = (data.size() - start) / 4;
    // The result -1 cannot pass for a level: it fails the checks for full and muted sound, and its
    // logarithm is not a number, which fails the decibel check.
    if (samples < 100)
        return -1;
    double sum = 0;
    std::size_t count = 0;
    for (std::size_t i = samples / 4; i < samples * 3 / 4; ++i) {
        float s;
        // The samples may start at any byte offset, so they are copied out rather than read
        // through a float pointer.
        std::memcpy(&s, data.data() + start + 4 * i, 4);
        sum += static_cast<double>(s) * s;
        ++count;
    }
    return std::sqrt(sum / static_cast<double>(count));
}

TEST(MpvSound, AttenuationIsExactInDecibels) {
    test::XvfbServer server;
    ASSERT_FALSE(server.Display().empty());
    setenv("DISPLAY", server.Display().c_str(), 1);
    const std::string tone = test::MediaClip("tone-1k.mp3", {"-f", "lavfi", "-i",
                                                             "sine=frequency=1000:duration=1.5:"
                                                             "sample_rate=48000",
                                                             "-c:a", "libmp3lame", "-b:a", "192k"});
    ASSERT_FALSE(tone.empty());
    test::TempDir dir;
    // The attenuation is in hundredths of a decibel, so 2000 means 20 dB. Each level gets a
    // service and an output file of its own, because the file name is one of the service's
    // settings.
    auto levelAt = [&](long attenuation) {
        const std::string out = dir / ("out" + std::to_string(attenuation) + ".wav");
        MpvMediaService media(
            {{{"ao", "pcm"}, {"ao-pcm-file", out}, {"audio-format", "float"}, {"vo", "null"}},
             10000});
        {
            BuiltGraph g;
            // The lambda returns a value, and gtest's ASSERT macros work only in functions
            // returning void, hence EXPECT.
            EXPECT_TRUE(g.Build(media, tone));
            g.m_pBasicAudio->put_Volume(-attenuation);
            g.m_pMediaControl->Run();
            EXPECT_TRUE(WaitUntil([&] { return g.Ended(); }, 15000));
        }  // released: the file is complete
        return WavRms(out);
    };
    const double full = levelAt(0);
    const double minus20 = levelAt(2000);
    const double muted = levelAt(10000);
    ASSERT_GT(full, 0.05);  // the tone is there at full level
    // A drop of 20 dB is a tenth of the amplitude: 20 * log10(0.1) = -20.
    EXPECT_NEAR(20 * std::log10(minus20 / full), -20.0, 0.05);
    // The lowest volume must be true silence: a plain 100 dB drop would leave a hundred-thousandth
    // of the amplitude, which is not 0.
    EXPECT_EQ(muted, 0.0);
}

}  // namespace
}  // namespace zelm
