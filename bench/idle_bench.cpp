// Prints how often the screen lock wakes up while it has nothing to do: `zelm /s` with an empty
// list and with a list of a missing file and an empty folder, beside `zelm /s` playing a clip
// and beside xsecurelock's blank saver and XScreenSaver's blanking where they are installed.
// Wake-ups are the context switches (voluntary and not) of every thread of the program and of
// every process below it, from /proc/<pid>/task/<tid>/status, over a window of 10 s that starts
// 2 s after the screen went black (or red).
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "Media.h"

using namespace zelm::bench;
using zelm::test::BackgroundProcess;
using zelm::test::Output;

namespace {

constexpr auto kSettle = std::chrono::seconds(2);
constexpr auto kWindow = std::chrono::seconds(10);
constexpr int kRuns = 3;

std::vector<std::string> Tasks(int pid) {
    std::vector<std::string> tasks;
    const std::string folder = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return tasks;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] != '.')
            tasks.push_back(folder + "/" + entry->d_name);
    }
    closedir(dir);
    return tasks;
}

// A "name:  value" line of a status file, or -1.
long StatusField(const std::string& status, const std::string& name) {
    std::istringstream lines(status);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(name + ":", 0) == 0)
            return std::stol(line.substr(name.size() + 1));
    }
    return -1;
}

struct Sample {
    long switches = 0;  // of every thread of every process of the tree
    long own = 0;       // of the program's own process (the lock, without its player)
    int threads = 0;
    double rssMiB = 0;
    std::string names;
};

Sample Take(const std::vector<int>& tree) {
    Sample sample;
    for (const int pid : tree) {
        for (const std::string& task : Tasks(pid)) {
            const std::string status = zelm::test::ReadFile(task + "/status");
            const long voluntary = StatusField(status, "voluntary_ctxt_switches");
            const long involuntary = StatusField(status, "nonvoluntary_ctxt_switches");
            if (voluntary >= 0 && involuntary >= 0) {
                sample.switches += voluntary + involuntary;
                sample.own += pid == tree.front() ? voluntary + involuntary : 0;
                ++sample.threads;
            }
        }
        const double rss = StatusMiB(pid, "VmRSS");
        sample.rssMiB += rss > 0 ? rss : 0;
        sample.names += (sample.names.empty() ? "" : " + ") + CommandName(pid);
    }
    return sample;
}

struct Figures {
    std::vector<double> perSecond;
    std::vector<double> ownPerSecond;
    std::string names;
    int threads = 0;
    double rssMiB = 0;
};

// Starts argv, waits for the centre to show `seen`, lets it settle and counts the wake-ups of
// its process tree over the window. `then` runs once the program is up (a command that asks
// it to blank the screen).
void Measure(BenchWorld& world, const std::vector<std::string>& argv,
             const zelm::test::Environment& env, Seen seen, Figures& figures,
             const std::vector<std::string>& then = {}) {
    BackgroundProcess program(argv, env, Output::Discard);
    if (!then.empty()) {
        zelm::test::WaitUntil(
            [&] { return zelm::test::RunQuietly(then, env) == 0 || !program.Alive(0); }, 20000,
            200);
    }
    if (!zelm::test::WaitUntil([&] { return world.Centre() == seen; }, 20000, 1)) {
        std::fprintf(stderr, "%s: the screen never showed what it waits for\n", argv[0].c_str());
        figures.perSecond.push_back(-1);
        figures.ownPerSecond.push_back(-1);
        EndRun(world, program);
        return;
    }
    std::this_thread::sleep_for(kSettle);  // past the start-up
    const auto tree = ProcessTree(program.Pid());
    const Sample before = Take(tree);
    const auto start = Clock::now();
    std::this_thread::sleep_for(kWindow);
    const Sample after = Take(tree);
    const double seconds = MsSince(start) / 1000;
    figures.perSecond.push_back(static_cast<double>(after.switches - before.switches) / seconds);
    figures.ownPerSecond.push_back(static_cast<double>(after.own - before.own) / seconds);
    figures.names = after.names;
    figures.threads = after.threads;
    figures.rssMiB = after.rssMiB;
    EndRun(world, program);
}

void Print(const std::string& label, const Figures& figures) {
    PrintSide(label, figures.perSecond, "/s");
    PrintSide("  of which the program's own process", figures.ownPerSecond, "/s");
    std::printf("  %-44s %s: %d threads, %.1f MiB RSS\n", "", figures.names.c_str(),
                figures.threads, figures.rssMiB);
}

bool Installed(const std::string& program) {
    return access(program.c_str(), X_OK) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <path of zelm>\n", argv[0]);
        return 2;
    }
    const std::string zelm = argv[1];
    const std::string clip = zelm::test::ColourClip("red", 320, 240, 30);
    BenchWorld world;
    if (!world.Ok() || clip.empty()) {
        std::fprintf(stderr, "the private Xvfb or the clip did not come\n");
        return 1;
    }
    zelm::test::TempDir home;
    const std::string emptyFolder = home / "no-videos";
    mkdir(emptyFolder.c_str(), 0700);
    std::printf(
        "Xvfb %s 1920x1080x24; wake-ups a second = context switches (voluntary + not) of every "
        "thread of the program and every process below it, over %lld s from %lld s after the "
        "screen showed black (red for the playing saver); %d runs each, interleaved\n",
        world.Display().c_str(), static_cast<long long>(kWindow.count()),
        static_cast<long long>(kSettle.count()), kRuns);

    Figures empty, missing, playing, xsecurelock, xscreensaver;
    const bool haveXsecurelock = Installed("/usr/bin/xsecurelock");
    const bool haveXscreensaver =
        Installed("/usr/bin/xscreensaver") && Installed("/usr/bin/xscreensaver-command");
    const zelm::test::Environment plain = {};
    // XScreenSaver in blank mode, with a home of its own for its settings.
    zelm::test::WriteFile(home / ".xscreensaver", "mode: blank\nlock: False\nsplash: False\n");
    const zelm::test::Environment saverHome = {{"HOME", home.Path()}};
    for (int run = 0; run < kRuns; ++run) {
        world.WriteSettings({});
        Measure(world, {zelm, "/s"}, plain, Seen::Black, empty);
        world.WriteSettings({home / "gone.mp4", emptyFolder});
        Measure(world, {zelm, "/s"}, plain, Seen::Black, missing);
        world.WriteSettings({clip}, {{"VideoSize", 1}});
        Measure(world, {zelm, "/s"}, plain, Seen::Red, playing);
        if (haveXsecurelock) {
            Measure(world, {"/usr/bin/xsecurelock"},
                    {{"XSECURELOCK_SAVER", "/usr/libexec/xsecurelock/saver_blank"}}, Seen::Black,
                    xsecurelock);
        }
        if (haveXscreensaver) {
            Measure(world, {"/usr/bin/xscreensaver", "--no-splash"}, saverHome, Seen::Black,
                    xscreensaver, {"/usr/bin/xscreensaver-command", "-activate"});
        }
    }
    std::printf("\nWake-ups a second (min / median / max):\n");
    Print("zelm /s, empty list", empty);
    Print("zelm /s, a missing file and an empty folder", missing);
    Print("zelm /s, playing a 320x240 clip", playing);
    if (haveXsecurelock)
        Print("xsecurelock, saver_blank", xsecurelock);
    if (haveXscreensaver)
        Print("xscreensaver, blank mode, -activate", xscreensaver);
    return 0;
}
