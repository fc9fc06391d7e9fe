// Prints what the full-screen saver costs: time from `zelm /s` to its first frame beside
// `mpv --fs` on the same clip and video output, and the CPU of the saver's tick when there is
// nothing to play.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

using Clock = std::chrono::steady_clock;
using zelm::bench::Run;
using zelm::bench::Spawn;
using zelm::bench::StartXvfb;

namespace {

bool CentreIsRed(Display* display) {
    XImage* image =
        XGetImage(display, DefaultRootWindow(display), 640, 360, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return false;
    unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return ((pixel >> 16) & 0xff) > 180 && ((pixel >> 8) & 0xff) < 70 && (pixel & 0xff) < 70;
}

// Milliseconds from starting argv until the red clip is on screen; -1 when it never came.
double TimeToFirstFrame(Display* display, const std::vector<std::string>& argv) {
    const auto start = Clock::now();
    pid_t pid = Spawn(argv);
    double ms = -1;
    while (Clock::now() - start < std::chrono::seconds(15)) {
        if (CentreIsRed(display)) {
            ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    // Let the screen go back to black before the next run.
    while (CentreIsRed(display))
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
    const std::string clip = dir + "/red.mp4";
    if (!Run({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
              "color=c=red:s=1280x720:d=20:r=25", "-c:v", "mpeg4", "-q:v", "3", clip})) {
        std::fprintf(stderr, "ffmpeg could not make the clip\n");
        return 1;
    }
    pid_t xvfb = 0;
    std::string name = StartXvfb("1280x720x24", xvfb);
    if (name.size() < 2)
        return 1;
    setenv("DISPLAY", name.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (dir + "/run").c_str(), 1);
    Display* display = XOpenDisplay(nullptr);
    if (!display)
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
        saver.push_back(TimeToFirstFrame(display, {zelm, "/s"}));
        mpv.push_back(
            TimeToFirstFrame(display, {"mpv", "--no-config", "--fs", "--vo=gpu", "--gpu-sw=yes",
                                       "--ao=null", "--osc=no", "--really-quiet", clip}));
    }
    std::printf("Xvfb 1280x720, 1280x720 mpeg4 clip, vo=gpu with a software renderer\n");
    PrintFigures("zelm /s: start to first frame", saver);
    PrintFigures("mpv --fs: start to first frame", mpv);

    // Nothing to play: the saver stays black and only its 50 ms tick runs.
    settings("\"FileName0\"=\"\"\n\"NumFiles\"=dword:00000000\n");
    const auto start = Clock::now();
    pid_t idle = Spawn({zelm, "/s"});
    std::this_thread::sleep_for(std::chrono::seconds(10));
    kill(idle, SIGTERM);
    int status = 0;
    rusage usage{};
    wait4(idle, &status, 0, &usage);
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    std::printf(
        "zelm /s with an empty list, %.1f s: CPU %.3f s (%.2f %% of one core), peak RSS "
        "%.1f MiB\n",
        wall, cpu, 100.0 * cpu / wall, static_cast<double>(usage.ru_maxrss) / 1024.0);

    XCloseDisplay(display);
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);
    std::filesystem::remove_all(dir);
    return 0;
}
