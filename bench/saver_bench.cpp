// Prints what the full-screen saver costs beside plain mpv on the same clip and video output:
// the time from starting the program to the clip's first frame on screen, the CPU time and
// peak memory of 20 s of 1080p playback, and the CPU of the saver with nothing to play.
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "Media.h"

using namespace zelm::bench;
using zelm::test::BackgroundProcess;
using zelm::test::Output;

namespace {

constexpr int kFirstFramePairs = 7;
constexpr int kUsagePairs = 3;
constexpr auto kPlayback = std::chrono::seconds(20);
constexpr double kNoFrameMs = 20000;

// A solid red H.264 clip of the given size and length, made once by ffmpeg.
std::string RedH264(int width, int height, int seconds) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    return zelm::test::MediaClip(
        "red-" + size + "-" + std::to_string(seconds) + "s-x264.mp4",
        {"-f", "lavfi", "-i", "color=c=red:s=" + size + ":d=" + std::to_string(seconds) + ":r=25",
         "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-movflags",
         "+faststart"});
}

// Waits until the centre is red; the milliseconds since start, or -1 after kNoFrameMs.
double WaitForRed(BenchWorld& world, Clock::time_point start) {
    while (MsSince(start) < kNoFrameMs) {
        if (world.Centre() == Seen::Red)
            return MsSince(start);
        Pace();
    }
    return -1;
}

// From fork/exec of argv to the red clip at the screen centre, in ms; -1 when it never came.
double StartToFirstFrame(BenchWorld& world, const std::vector<std::string>& argv) {
    const auto start = Clock::now();
    BackgroundProcess program(argv, {}, Output::Discard);
    const double ms = WaitForRed(world, start);
    EndRun(world, program);
    return ms;
}

struct Usage {
    double cpuSeconds = -1;
    double wallSeconds = -1;
    double peakMiB = -1;
    std::string processes;  // the command names counted
};

// The CPU time and VmHWM of the process and of every process below it, summed, as /proc has
// them now; -1 for what could not be read.
Usage TreeUsage(int pid) {
    const auto tree = ProcessTree(pid);
    Usage usage;
    usage.cpuSeconds = TreeCpuSeconds(tree);
    usage.peakMiB = 0;
    for (const int each : tree) {
        const double peak = StatusMiB(each, "VmHWM");
        usage.peakMiB = peak < 0 || usage.peakMiB < 0 ? -1 : usage.peakMiB + peak;
        usage.processes += (usage.processes.empty() ? "" : " + ") + CommandName(each);
    }
    return usage;
}

// Plays until 20 s after the first frame, then reads the usage just before SIGTERM.
Usage PlayAndMeasure(BenchWorld& world, const std::vector<std::string>& argv) {
    const auto start = Clock::now();
    BackgroundProcess program(argv, {}, Output::Discard);
    Usage usage;
    if (WaitForRed(world, start) >= 0) {
        std::this_thread::sleep_for(kPlayback);  // the measuring window
        usage = TreeUsage(program.Pid());
        usage.wallSeconds = MsSince(start) / 1000;
    }
    EndRun(world, program);
    return usage;
}

// One clip's start to first frame, zelm /s and plain mpv with the same options, muted or not
// on both sides ("Mute" in zelm's settings; mpv muted as zelm's player is).
void FirstFrame(BenchWorld& world, const std::string& zelm, const std::string& clip,
                const char* what, bool muted) {
    world.WriteSettings({clip}, {{"VideoSize", 1}, {"Mute", muted ? 1 : 0}});
    const std::vector<std::string> saver = {zelm, "/s"};
    const auto mpv = MpvCommand({clip}, muted);
    const auto [zelmMs, mpvMs] = WarmThenInterleave(
        kFirstFramePairs, [&] { return StartToFirstFrame(world, saver); },
        [&] { return StartToFirstFrame(world, mpv); });
    std::printf(
        "\nStart to first frame (fork/exec to red at the screen centre), %s, %s; one untimed "
        "warm-up each, then %d pairs; mpv: %s <clip>\n",
        what, muted ? "muted (zelm: \"Mute\")" : "not muted", kFirstFramePairs,
        MpvCommandLine(muted).c_str());
    PrintSide("zelm /s", zelmMs, "ms");
    PrintSide("mpv --fs", mpvMs, "ms");
    PrintRatio("ratio of medians zelm/mpv", zelmMs, mpvMs);
}

// Every first-frame figure: a silent clip, and a clip with sound muted and not.
void FirstFrames(BenchWorld& world, const std::string& zelm, const std::string& silent,
                 const std::string& withSound) {
    FirstFrame(world, zelm, silent, "1280x720 H.264 20 s, no sound track", false);
    FirstFrame(world, zelm, withSound, "1280x720 H.264 with an AAC tone, 20 s", true);
    FirstFrame(world, zelm, withSound, "1280x720 H.264 with an AAC tone, 20 s", false);
}

void CpuAndMemory(BenchWorld& world, const std::string& zelm, const std::string& clip) {
    world.WriteSettings({clip}, {{"VideoSize", 1}});
    std::vector<double> zelmCpu, mpvCpu, zelmPeak, mpvPeak, zelmWall, mpvWall;
    std::string zelmProcesses, mpvProcesses;
    for (int i = 0; i < kUsagePairs; ++i) {
        const Usage saver = PlayAndMeasure(world, {zelm, "/s"});
        const Usage mpv = PlayAndMeasure(world, MpvCommand({clip}));
        zelmProcesses = saver.processes;
        mpvProcesses = mpv.processes;
        zelmCpu.push_back(saver.cpuSeconds);
        zelmPeak.push_back(saver.peakMiB);
        zelmWall.push_back(saver.wallSeconds);
        mpvCpu.push_back(mpv.cpuSeconds);
        mpvPeak.push_back(mpv.peakMiB);
        mpvWall.push_back(mpv.wallSeconds);
    }
    std::printf(
        "\nCPU and memory, 1920x1080 H.264 (libx264 veryfast) 25 s clip, from start until 20 s "
        "after the first frame. Read from /proc/<pid>/stat and /proc/<pid>/status of the program "
        "and each process below it just before SIGTERM: CPU = utime + stime (+ cutime + cstime, "
        "children they had already reaped), start-up counted, tear-down not; peak RSS = VmHWM "
        "summed. Counted: zelm side %s; mpv side %s.\n",
        zelmProcesses.c_str(), mpvProcesses.c_str());
    PrintSide("zelm /s wall time", zelmWall, "s");
    PrintSide("mpv --fs wall time", mpvWall, "s");
    PrintSide("zelm /s CPU", zelmCpu, "s");
    PrintSide("mpv --fs CPU", mpvCpu, "s");
    PrintRatio("ratio of CPU medians zelm/mpv", zelmCpu, mpvCpu);
    PrintSide("zelm /s peak RSS", zelmPeak, "MiB");
    PrintSide("mpv --fs peak RSS", mpvPeak, "MiB");
    const double zelmMedian = Median(zelmPeak), mpvMedian = Median(mpvPeak);
    if (zelmMedian >= 0 && mpvMedian >= 0)
        std::printf("  %-44s %+.1f MiB\n", "peak RSS medians zelm - mpv", zelmMedian - mpvMedian);
}

void Idle(BenchWorld& world, const std::string& zelm) {
    world.WriteSettings({});
    const auto start = Clock::now();
    BackgroundProcess program({zelm, "/s"}, {}, Output::Discard);
    if (!zelm::test::WaitUntil([&] { return world.Centre() == Seen::Black; }, 20000, 1)) {
        std::printf("\nIdle: the saver's black window never showed\n");
        EndRun(world, program);
        return;
    }
    const double shownMs = MsSince(start);
    std::this_thread::sleep_for(std::chrono::seconds(2));  // past the start-up
    const auto tree = ProcessTree(program.Pid());
    const double cpuBefore = TreeCpuSeconds(tree);
    const auto measureStart = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(10));  // the measuring window
    const double cpu = TreeCpuSeconds(tree) - cpuBefore;
    const double seconds = MsSince(measureStart) / 1000;
    std::string names;
    for (const int pid : tree)
        names += (names.empty() ? "" : " + ") + CommandName(pid);
    EndRun(world, program);
    std::printf(
        "\nIdle: zelm /s with an empty list, window on screen after %.0f ms; measured from 2 s "
        "after that for %.1f s (/proc/<pid>/stat, 10 ms ticks):\n",
        shownMs, seconds);
    std::printf("  %-44s %.3f s = %.2f %% of one core\n", ("CPU of " + names).c_str(), cpu,
                100 * cpu / seconds);
}

}  // namespace

int main(int argc, char** argv) {
    const bool firstFrameOnly = argc == 3 && std::string(argv[2]) == "--first-frame";
    if (argc < 2 || (argc == 3 && !firstFrameOnly) || argc > 3) {
        std::fprintf(stderr, "usage: %s <path of zelm> [--first-frame]\n", argv[0]);
        return 2;
    }
    const std::string zelm = argv[1];
    const std::string clip720 = RedH264(1280, 720, 20);
    const std::string clip1080 = RedH264(1920, 1080, 25);
    const std::string withSound =
        zelm::test::H264Clip("red-1280x720-20s-tone.mp4", {"red"}, 1280, 720, 20);
    if (clip720.empty() || clip1080.empty() || withSound.empty())
        return 1;
    BenchWorld world;
    if (!world.Ok()) {
        std::fprintf(stderr, "the private Xvfb did not start\n");
        return 1;
    }
    std::printf(
        "Xvfb %s 1920x1080x24; red solid-colour clips; plain mpv gets zelm's player's own "
        "options (vo=gpu gpu-sw=yes and the rest), so both sides do the same work\n",
        world.Display().c_str());
    FirstFrames(world, zelm, clip720, withSound);
    if (firstFrameOnly)
        return 0;
    CpuAndMemory(world, zelm, clip1080);
    Idle(world, zelm);
    return 0;
}
