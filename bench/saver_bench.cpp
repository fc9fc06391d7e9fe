// Prints what the full-screen saver costs: time from `zelm /s` to its first frame beside
// `mpv --fs` on the same clip and video output, and the CPU of the saver's tick when there is
// nothing to play.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Media.h"
#include "Screen.h"
#include "TestSupport.h"

using Clock = std::chrono::steady_clock;
using zelm::test::BackgroundProcess;
using zelm::test::Output;
using zelm::test::TestScreen;

namespace {

bool CentreIsRed(TestScreen& screen) {
    return screen.PixelAt(640, 360).IsRed();
}

// Milliseconds from starting argv until the red clip is on screen; -1 when it never came.
double TimeToFirstFrame(TestScreen& screen, const std::vector<std::string>& argv) {
    const auto start = Clock::now();
    BackgroundProcess program(argv, {}, Output::Discard);
    double ms = -1;
    while (Clock::now() - start < std::chrono::seconds(15)) {
        if (CentreIsRed(screen)) {
            ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    program.Terminate();
    // Let the screen go back to black before the next run.
    while (CentreIsRed(screen))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return ms;
}

void PrintFigures(const char* label, std::vector<double> runs) {
    std::sort(runs.begin(), runs.end());
    std::printf("%-34s median %7.1f ms   min %7.1f   max %7.1f   (%zu runs)\n", label,
                runs[runs.size() / 2], runs.front(), runs.back(), runs.size());
}

}  // namespace

int main(int argc, char** argv) {
    const std::string zelm = argc > 1 ? argv[1] : "build/zelm";
    const std::string dir = std::filesystem::temp_directory_path() / "zelm-saver-bench";
    std::filesystem::create_directories(dir + "/config/RQZ");
    std::filesystem::create_directories(dir + "/run");
    chmod((dir + "/run").c_str(), 0700);
    const std::string clip = zelm::test::MediaClip(
        "red-1280x720-20s-q3.mp4",
        {"-f", "lavfi", "-i", "color=c=red:s=1280x720:d=20:r=25", "-c:v", "mpeg4", "-q:v", "3"});
    if (clip.empty()) {
        std::fprintf(stderr, "ffmpeg could not make the clip\n");
        return 1;
    }
    const zelm::test::XvfbServer server({"-screen", "0", "1280x720x24"});
    if (server.Display().size() < 2)
        return 1;
    setenv("DISPLAY", server.Display().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (dir + "/run").c_str(), 1);
    TestScreen screen;
    if (!screen.Ok())
        return 1;

    auto settings = [&](const std::string& list) {
        std::ofstream(dir + "/config/RQZ/user.reg")
            << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\RQZ\\Zelm\\Config]\n"
            << list;
    };
    settings("\"FileName0\"=\"" + clip + "\"\n\"FileName1\"=\"\"\n\"NumFiles\"=dword:00000001\n");

    constexpr int kRuns = 7;
    std::vector<double> saver, mpv;
    for (int i = 0; i < kRuns; ++i) {
        saver.push_back(TimeToFirstFrame(screen, {zelm, "/s"}));
        mpv.push_back(
            TimeToFirstFrame(screen, {"mpv", "--no-config", "--fs", "--vo=gpu", "--gpu-sw=yes",
                                      "--ao=null", "--osc=no", "--really-quiet", clip}));
    }
    std::printf("Xvfb 1280x720, 1280x720 mpeg4 clip, vo=gpu with a software renderer\n");
    PrintFigures("zelm /s: start to first frame", saver);
    PrintFigures("mpv --fs: start to first frame", mpv);

    // Nothing to play: the saver stays black and only its 50 ms tick runs.
    settings("\"FileName0\"=\"\"\n\"NumFiles\"=dword:00000000\n");
    const auto start = Clock::now();
    BackgroundProcess idle({zelm, "/s"}, {}, Output::Discard);
    std::this_thread::sleep_for(std::chrono::seconds(10));
    idle.Terminate();
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = idle.Usage().cpuSeconds;
    std::printf(
        "zelm /s with an empty list, %.1f s: CPU %.3f s (%.2f %% of one core), peak RSS "
        "%.1f MiB\n",
        wall, cpu, 100.0 * cpu / wall, idle.Usage().peakRssMiB);

    std::filesystem::remove_all(dir);
    return 0;
}
