// Prints what a long run of file changes costs `Zelm.scr /s` under wine, through each engine: a
// list of two 0.2 s MP4s (H.264 and AAC), red and blue, played in turn; a change is counted
// each time the screen centre turns from one colour to the other. At 0, 50, 100, 150 and 200
// changes it prints the saver process's VmRSS and Threads (/proc/<pid>/status), its open
// descriptors (/proc/<pid>/fd: wine keeps a Unix descriptor in the client for each file,
// mapping, socket and pipe it holds; events, threads and windows are wineserver's objects and
// hold none there) and wineserver's descriptors (each object with a Unix side, of every process
// of the prefix). DirectShow reads the MP4s through wine's GStreamer splitter; Media Foundation
// in the same prefix with that splitter taken off DirectShow's list.
//   zelm_bench_wine_switch <Zelm.scr> [changes]
#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "BenchSupport.h"
#include "Media.h"
#include "Screen.h"
#include "WineWorld.h"

using namespace zelm::bench;
using zelm::test::BackgroundProcess;
using zelm::test::Output;
using zelm::test::World;

namespace {

constexpr char kSplitter[] =
    "HKEY_CLASSES_ROOT\\CLSID\\{083863F1-70DE-11d0-BD40-00A0C911CE86}\\Instance\\"
    "{F9D8D64E-A144-47DC-8EE0-F53498372C29}";
constexpr int kNoChangeMs = 60000;

long StatusNumber(int pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field + ":", 0) == 0)
            return std::atol(line.c_str() + field.size() + 1);
    }
    return -1;
}

// The process whose command line holds word and whose memory is the largest: the saver's own,
// whatever wine's loader exec'd itself into; wineserver.
int FindProcess(const std::string& word) {
    DIR* proc = opendir("/proc");
    int found = -1;
    double largest = -2;
    while (const dirent* entry = proc ? readdir(proc) : nullptr) {
        const int pid = std::atoi(entry->d_name);
        if (pid <= 0)
            continue;
        std::string line = zelm::test::ReadFile("/proc/" + std::to_string(pid) + "/cmdline");
        for (char& c : line)
            c = c == '\0' ? ' ' : c;
        if (line.find(word) == std::string::npos || line.find("zelm_bench") != std::string::npos)
            continue;
        const double rss = StatusMiB(pid, "VmRSS");
        if (rss > largest) {
            largest = rss;
            found = pid;
        }
    }
    if (proc)
        closedir(proc);
    return found;
}

void PrintFigures(int changes, int saver) {
    const int server = FindProcess("wineserver");
    std::printf("  %3d changes: VmRSS %6.1f MiB, %3ld threads, %4d fds; wineserver %4d fds\n",
                changes, StatusMiB(saver, "VmRSS"), StatusNumber(saver, "Threads"),
                OpenFileCount(saver), OpenFileCount(server));
    std::fflush(stdout);
}

enum class Colour { None, Red, Blue };

void Run(zelm::test::TestScreen& screen, const std::string& module, bool mediaFoundation,
         const std::string& splitterExport, int wanted) {
    auto& world = World();
    zelm::test::Environment env = world.env;
    if (mediaFoundation) {
        world.Wine({"reg", "delete", kSplitter, "/f"});
        env["WINE_D3D_CONFIG"] = "renderer=gl";
    } else {
        world.Wine({"regedit", "/S", zelm::test::WineWorld::WindowsPath(splitterExport)});
    }
    std::printf("%s:\n", mediaFoundation ? "Media Foundation" : "DirectShow");
    BackgroundProcess saver({"wine", module, "/s"}, env, Output::Discard);
    Colour last = Colour::None;
    int changes = -1;  // the first colour is the start, not a change
    int pid = -1;
    auto lastChange = Clock::now();
    while (changes < wanted && MsSince(lastChange) < kNoChangeMs && saver.Alive(0)) {
        const auto c = screen.PixelAt(640, 512);
        const Colour now = c.IsRed() ? Colour::Red : c.IsBlue() ? Colour::Blue : Colour::None;
        if (now != Colour::None && now != last) {
            last = now;
            lastChange = Clock::now();
            ++changes;
            if (changes == 0)
                pid = FindProcess(std::filesystem::path(module).filename().string());
            if (changes % 50 == 0)
                PrintFigures(changes, pid);
        }
        Pace();
    }
    if (changes < wanted) {
        std::printf("  stopped at %d changes (%s)\n", changes < 0 ? 0 : changes,
                    saver.Alive(0) ? "no change for 60 s" : "the saver ended");
        if (saver.Alive(0))
            PrintFigures(changes, pid);
    }
    saver.Terminate();
    zelm::test::WaitUntil(
        [&] { return screen.PixelAt(640, 512).r > 200 && screen.PixelAt(640, 512).g > 200; },
        15000);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s <Zelm.scr> [changes]\n", argv[0]);
        return 2;
    }
    const std::string module = argv[1];
    const int wanted = argc == 3 ? std::atoi(argv[2]) : 200;
    auto& world = World();
    if (!world.ready) {
        std::fprintf(stderr, "no X server or wine prefix\n");
        return 1;
    }
    const std::string red = zelm::test::H264Clip("red-sound-0.2s.mp4", {"red"}, 320, 240, 0.2);
    const std::string blue = zelm::test::H264Clip("blue-sound-0.2s.mp4", {"blue"}, 320, 240, 0.2);
    world.ImportReg(zelm::test::ConfigText({red, blue}, {{"NumFiles", 2}, {"VideoSize", 1}}));
    const std::string splitterExport = world.home / "splitter.reg";
    world.Wine(
        {"reg", "export", kSplitter, zelm::test::WineWorld::WindowsPath(splitterExport), "/y"});
    zelm::test::TestScreen screen(world.server.Display());
    screen.SetDesktopColour(0xffffff);
    std::printf(
        "Zelm.scr /s under wine, a list of a red and a blue 0.2 s MP4 (H.264 + AAC), "
        "1280x1024 screen, the saver's process and wineserver:\n");
    Run(screen, module, false, splitterExport, wanted);
    Run(screen, module, true, splitterExport, wanted);
    return 0;
}
