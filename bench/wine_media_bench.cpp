// Prints how long `Zelm.scr /s` takes under wine from its start to the first frame on screen,
// through each of its two engines, on the same MP4 (H.264 and AAC): DirectShow, which wine's
// GStreamer splitter lets read it (as a codec pack does on Windows), and Media Foundation, in
// the same prefix with that splitter taken off DirectShow's list (as on a stock Windows).
// Then, with MediaProbe (beside Zelm.scr) in the same two prefixes, the time from a graph's
// creation to its build through the saver's pair of engines, for the first file of a run (on
// the Media Foundation path: DirectShow's attempt, then Media Foundation) and for the later
// files of the same type (Media Foundation alone once the type is known to be its).
//   zelm_bench_wine_media <Zelm.scr>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "Media.h"
#include "Screen.h"
#include "WineWorld.h"

using namespace zelm::bench;
using zelm::test::BackgroundProcess;
using zelm::test::Output;
using zelm::test::World;

namespace {

constexpr int kPairs = 5;
constexpr double kNoFrameMs = 60000;
constexpr char kSplitter[] =
    "HKEY_CLASSES_ROOT\\CLSID\\{083863F1-70DE-11d0-BD40-00A0C911CE86}\\Instance\\"
    "{F9D8D64E-A144-47DC-8EE0-F53498372C29}";

bool Red(zelm::test::TestScreen& screen) {
    return screen.PixelAt(640, 512).IsRed();
}

// From fork/exec of `wine Zelm.scr /s` to red at the screen centre, in ms (-1: never came);
// then the saver is ended and the desktop is back.
double StartToFirstFrame(zelm::test::TestScreen& screen, const std::string& module,
                         bool mediaFoundation, const std::string& splitterExport) {
    auto& world = World();
    zelm::test::Environment env = world.env;
    if (mediaFoundation) {
        world.Wine({"reg", "delete", kSplitter, "/f"});
        env["WINE_D3D_CONFIG"] = "renderer=gl";  // Media Foundation's renderer needs GL
    } else {
        world.Wine({"regedit", "/S", zelm::test::WineWorld::WindowsPath(splitterExport)});
    }
    const auto start = Clock::now();
    BackgroundProcess saver({"wine", module, "/s"}, env, Output::Discard);
    double ms = -1;
    while (MsSince(start) < kNoFrameMs) {
        if (Red(screen)) {
            ms = MsSince(start);
            break;
        }
        Pace();
    }
    saver.Terminate();
    zelm::test::WaitUntil([&] { return screen.PixelAt(640, 512).r > 200 && !Red(screen); }, 15000);
    return ms;
}

constexpr int kBuildsARun = 8;
constexpr int kBuildRuns = 3;

// One MediaProbe run of kBuildsARun builds: the first build's ms, and the later ones'.
void BuildTimes(const std::string& probe, const std::string& clip, bool mediaFoundation,
                const std::string& splitterExport, std::vector<double>& first,
                std::vector<double>& later) {
    auto& world = World();
    zelm::test::Environment extra;
    if (mediaFoundation) {
        world.Wine({"reg", "delete", kSplitter, "/f"});
        extra["WINE_D3D_CONFIG"] = "renderer=gl";
    } else {
        world.Wine({"regedit", "/S", zelm::test::WineWorld::WindowsPath(splitterExport)});
    }
    const auto said = world.Wine(
        {probe, "--builds", zelm::test::WineWorld::WindowsPath(clip), std::to_string(kBuildsARun)},
        300, extra);
    std::istringstream lines(said.out);
    std::string word;
    int number = 0;
    double ms = 0;
    while (lines >> word >> number >> ms) {
        if (word == "build")
            (number == 1 ? first : later).push_back(ms);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <Zelm.scr>\n", argv[0]);
        return 2;
    }
    const std::string module = argv[1];
    auto& world = World();
    if (!world.ready) {
        std::fprintf(stderr, "no X server or wine prefix\n");
        return 1;
    }
    const std::string clip = zelm::test::H264Clip("red-sound-10s.mp4", {"red"}, 320, 240, 10);
    world.ImportReg(zelm::test::ConfigText({clip}, {{"NumFiles", 1}, {"VideoSize", 1}}));
    const std::string splitterExport = world.home / "splitter.reg";
    world.Wine(
        {"reg", "export", kSplitter, zelm::test::WineWorld::WindowsPath(splitterExport), "/y"});
    zelm::test::TestScreen screen(world.server.Display());
    screen.SetDesktopColour(0xffffff);

    const auto [directShow, mediaFoundation] = WarmThenInterleave(
        kPairs, [&] { return StartToFirstFrame(screen, module, false, splitterExport); },
        [&] { return StartToFirstFrame(screen, module, true, splitterExport); });
    std::printf(
        "Zelm.scr /s under wine, start to first frame (320x240 H.264 + AAC MP4, 1280x1024 "
        "screen), %d pairs:\n",
        kPairs);
    PrintSide("DirectShow", directShow, "ms");
    PrintSide("Media Foundation", mediaFoundation, "ms");
    PrintRatio("Media Foundation / DirectShow", mediaFoundation, directShow);

    const std::string probe = module.substr(0, module.find_last_of('/') + 1) + "MediaProbe.exe";
    std::vector<double> dsFirst, dsLater, mfFirst, mfLater;
    for (int run = 0; run < kBuildRuns; ++run) {
        BuildTimes(probe, clip, false, splitterExport, dsFirst, dsLater);
        BuildTimes(probe, clip, true, splitterExport, mfFirst, mfLater);
    }
    std::printf(
        "MediaProbe --builds, creation to built graph, the same MP4, %d runs of %d builds:\n",
        kBuildRuns, kBuildsARun);
    PrintSide("DirectShow, first of a run", dsFirst, "ms");
    PrintSide("DirectShow, later", dsLater, "ms");
    PrintSide("Media Foundation path, first (DirectShow tried)", mfFirst, "ms");
    PrintSide("Media Foundation path, later (type remembered)", mfLater, "ms");
    PrintRatio("Media Foundation path / DirectShow, first", mfFirst, dsFirst);
    PrintRatio("Media Foundation path / DirectShow, later", mfLater, dsLater);
    return 0;
}
