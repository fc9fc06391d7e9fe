// Prints what happens on screen between two files of a list, `zelm /s` beside `mpv --fs` given
// both files, with and without --prefetch-playlist=yes: how long after the first clip's last frame
// (green, after red) came on screen the second clip's first (blue) followed, and how much of that
// time the centre was black or something else. With --long, the memory and open files of zelm and
// zelm-player after 100 and 2000 file switches.
#include <algorithm>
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

constexpr int kPairs = 7;
constexpr double kRunTimeoutMs = 20000;

struct Sample {
    double ms;  // since the program was started
    Seen seen;
};

// Samples the screen centre as fast as Pace() lets, until the first blue after a green.
std::vector<Sample> SampleUntilBlueAfterGreen(BenchWorld& world, Clock::time_point start) {
    std::vector<Sample> samples;
    bool greenSeen = false;
    while (MsSince(start) < kRunTimeoutMs) {
        samples.push_back({MsSince(start), world.Centre()});
        if (samples.back().seen == Seen::Green)
            greenSeen = true;
        else if (greenSeen && samples.back().seen == Seen::Blue)
            break;
        Pace();
    }
    return samples;
}

// One run's figures in ms; all -1 when the run never went from green to blue.
struct Switch {
    double lastFrameToFirst = -1;  // the first green sample to the first blue one
    double lastGreenToFirstBlue = -1;
    double black = -1;  // samples between the last green and the first blue that were black,
                        // each until the next sample
    double other = -1;  // those that were neither black, green nor blue (the desktop, a blend)
    double largestStep = -1;  // the longest time between two samples in that stretch
};

Switch Analyse(const std::vector<Sample>& samples) {
    if (samples.empty() || samples.back().seen != Seen::Blue)
        return {};
    const std::size_t blue = samples.size() - 1;
    std::size_t green = blue;
    while (green > 0 && samples[green].seen != Seen::Green)
        --green;
    if (samples[green].seen != Seen::Green)
        return {};
    std::size_t firstGreen = green;
    while (firstGreen > 0 && samples[firstGreen - 1].seen == Seen::Green)
        --firstGreen;
    Switch result{samples[blue].ms - samples[firstGreen].ms, samples[blue].ms - samples[green].ms,
                  0, 0, 0};
    for (std::size_t i = green; i < blue; ++i) {
        const double step = samples[i + 1].ms - samples[i].ms;
        result.largestStep = std::max(result.largestStep, step);
        if (i == green)
            continue;
        (samples[i].seen == Seen::Black ? result.black : result.other) += step;
    }
    return result;
}

Switch RedToBlue(BenchWorld& world, const std::vector<std::string>& argv) {
    const auto start = Clock::now();
    BackgroundProcess program(argv, {}, Output::Discard);
    const Switch result = Analyse(SampleUntilBlueAfterGreen(world, start));
    EndRun(world, program);
    return result;
}

void BetweenTwoFiles(BenchWorld& world, const std::string& zelm) {
    // 50 frames at 25 per second: red, and the last one green, so that the moment the first
    // file's last frame comes on screen can be seen.
    const std::string red = zelm::test::MediaClip(
        "red-green-last-640x360-2s.mp4",
        {"-f", "lavfi", "-i", "color=c=red:s=640x360:d=2:r=25", "-vf",
         "drawbox=c=0x00ff00:t=fill:enable='gte(n,49)'", "-c:v", "mpeg4", "-q:v", "2"});
    const std::string blue = zelm::test::ColourClip("blue", 640, 360, 2);
    if (red.empty() || blue.empty())
        return;
    world.WriteSettings({red, blue}, {{"VideoSize", 1}});  // full screen
    const std::vector<std::string> saver = {zelm, "/s"};
    const auto mpv = MpvCommand({red, blue});
    auto prefetch = mpv;
    prefetch.insert(prefetch.end() - 2, "--prefetch-playlist=yes");
    // One untimed run of each side, then zelm, mpv and mpv with prefetch in turn.
    std::vector<Switch> zelmRuns, mpvRuns, prefetchRuns;
    for (int i = -1; i < kPairs; ++i) {
        const Switch z = RedToBlue(world, saver);
        const Switch m = RedToBlue(world, mpv);
        const Switch p = RedToBlue(world, prefetch);
        if (i < 0)
            continue;
        zelmRuns.push_back(z);
        mpvRuns.push_back(m);
        prefetchRuns.push_back(p);
    }
    auto column = [](const std::vector<Switch>& runs, double Switch::*figure) {
        std::vector<double> values;
        for (const auto& run : runs)
            values.push_back(run.*figure);
        return values;
    };
    std::printf(
        "\nBetween two files: list [red 2 s with a green last frame, blue 2 s], 640x360 mpeg4 "
        "scaled to full screen; zelm /s (VideoSize 1), mpv --fs red blue (one process) and the "
        "same with --prefetch-playlist=yes; "
        "centre pixel read with 0.2 ms pauses (the longest step between two samples is shown); "
        "one untimed warm-up each, then the three in turn. Zelm's saver window is black, so black "
        "is what "
        "shows where no picture is. A frame lasts 40 ms.\n");
    PrintSide("zelm: last frame of A -> first of B", column(zelmRuns, &Switch::lastFrameToFirst),
              "ms");
    PrintSide("mpv:  last frame of A -> first of B", column(mpvRuns, &Switch::lastFrameToFirst),
              "ms");
    PrintSide("mpv --prefetch-playlist=yes: A -> B",
              column(prefetchRuns, &Switch::lastFrameToFirst), "ms");
    PrintRatio("ratio of medians zelm/mpv", column(zelmRuns, &Switch::lastFrameToFirst),
               column(mpvRuns, &Switch::lastFrameToFirst));
    PrintRatio("ratio of medians zelm/mpv --prefetch-playlist=yes",
               column(zelmRuns, &Switch::lastFrameToFirst),
               column(prefetchRuns, &Switch::lastFrameToFirst));
    PrintSide("zelm: last green -> first blue", column(zelmRuns, &Switch::lastGreenToFirstBlue),
              "ms");
    PrintSide("mpv:  last green -> first blue", column(mpvRuns, &Switch::lastGreenToFirstBlue),
              "ms");
    PrintSide("zelm: black in between", column(zelmRuns, &Switch::black), "ms");
    PrintSide("mpv:  black in between", column(mpvRuns, &Switch::black), "ms");
    PrintSide("zelm: neither black, red nor blue", column(zelmRuns, &Switch::other), "ms");
    PrintSide("mpv:  neither black, red nor blue", column(mpvRuns, &Switch::other), "ms");
    PrintSide("zelm: longest step between samples", column(zelmRuns, &Switch::largestStep), "ms");
    PrintSide("mpv:  longest step between samples", column(mpvRuns, &Switch::largestStep), "ms");
}

void PrintProcesses(int switches, double seconds, int pid) {
    std::printf("  after %4d switches (%6.0f s):", switches, seconds);
    for (const int each : ProcessTree(pid)) {
        std::printf("  %s [%d] VmRSS %.1f MiB, %d fds;", CommandName(each).c_str(), each,
                    StatusMiB(each, "VmRSS"), OpenFileCount(each));
    }
    std::printf("\n");
    std::fflush(stdout);
}

bool IsClip(Seen seen) {
    return seen == Seen::Red || seen == Seen::Blue;
}

// Counts switches between the two clip colours at the screen centre, one sample at a time. A
// colour that comes back without the other in between is either an old picture shown again for
// a moment (shorter than kFlashMs) or the same clip again: a file whose picture was never
// sampled, or not played.
class SwitchCounter {
  public:
    static constexpr double kFlashMs = 150;  // half a clip

    // Takes one sample taken at ms; true when it completed a switch.
    bool Add(Seen seen, double ms) {
        if (m_onClip && seen != m_shown && m_cameBack)
            ++(ms - m_stretchStart < kFlashMs ? m_flashes : m_repeats);
        if (!IsClip(seen)) {
            m_onClip = false;
            return false;
        }
        if (m_onClip && seen == m_shown)
            return false;  // the same stretch of colour goes on
        const bool switched = IsClip(m_shown) && seen != m_shown;
        m_cameBack = seen == m_shown;
        m_switches += switched;
        m_shown = seen;
        m_onClip = true;
        m_stretchStart = ms;
        return switched;
    }
    int Switches() const { return m_switches; }
    int Flashes() const { return m_flashes; }
    int Repeats() const { return m_repeats; }

  private:
    Seen m_shown = Seen::Other;  // the clip colour seen last
    bool m_onClip = false;       // the last sample showed it
    bool m_cameBack = false;     // its stretch followed one of the same colour
    double m_stretchStart = 0;
    int m_switches = 0, m_flashes = 0, m_repeats = 0;
};

// zelm /s on two tiny alternating clips, until 2000 switches or none for 30 s.
void LongRun(BenchWorld& world, const std::string& zelm) {
    const std::string red = zelm::test::ColourClip("red", 160, 90, 0.3);
    const std::string blue = zelm::test::ColourClip("blue", 160, 90, 0.3);
    if (red.empty() || blue.empty())
        return;
    world.WriteSettings({red, blue}, {{"VideoSize", 1}});
    std::printf(
        "\nLong run: zelm /s on [red 0.3 s, blue 0.3 s] 160x90 mpeg4, full screen; a switch is "
        "the centre pixel going from one clip's colour to the other's, sampled every ~1 ms\n");
    const auto start = Clock::now();
    BackgroundProcess program({zelm, "/s"}, {}, Output::Discard);
    SwitchCounter counter;
    auto lastSwitch = Clock::now();
    while (counter.Switches() < 2000 && MsSince(lastSwitch) < 30000) {
        if (counter.Add(world.Centre(), MsSince(start))) {
            lastSwitch = Clock::now();
            if (counter.Switches() == 100 || counter.Switches() == 2000)
                PrintProcesses(counter.Switches(), MsSince(start) / 1000, program.Pid());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (counter.Switches() < 2000)
        std::printf("  stopped: no switch for 30 s after %d switches\n", counter.Switches());
    std::printf(
        "  a colour came back without the other in between: %d times for less than %.0f ms (an "
        "old picture again), %d times for longer (the same clip again: a switch not seen)\n",
        counter.Flashes(), SwitchCounter::kFlashMs, counter.Repeats());
    EndRun(world, program);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <path of zelm> [--long]\n", argv[0]);
        return 2;
    }
    const std::string zelm = argv[1];
    const bool longRun = argc > 2 && std::string(argv[2]) == "--long";
    BenchWorld world;
    if (!world.Ok()) {
        std::fprintf(stderr, "the private Xvfb did not start\n");
        return 1;
    }
    std::printf(
        "Xvfb %s 1920x1080x24; solid-colour clips without sound; mpv with zelm's player's own "
        "options: %s <clips>\n",
        world.Display().c_str(), MpvCommandLine().c_str());
    BetweenTwoFiles(world, zelm);
    if (longRun)
        LongRun(world, zelm);
    return 0;
}
