// Prints what choosing the next file costs when the play list names a folder of 10,000 media
// files (empty files, as the choice never opens them): the choice that reads the folder again
// at the start of its pass in list order, a choice within the pass, and a random choice, which
// reads every folder of the list each time. The settings file and the folder are real ones.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/posix/FolderReader.h"
#include "platform/posix/RegFileStore.h"
#include "player/Playlist.h"
#include "settings/Settings.h"

using namespace zelm;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kFiles = 10000;
constexpr int kRuns = 30;

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Min, median and max of the runs' times.
template <typename Choose>
void Print(const char* label, Choose choose) {
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        const auto start = Clock::now();
        const std::string path = choose();
        times.push_back(MsSince(start));
        if (path.empty())
            std::printf("%s: nothing chosen\n", label);
    }
    std::sort(times.begin(), times.end());
    std::printf("%-44s min %7.2f  median %7.2f  max %7.2f ms\n", label, times.front(),
                times[times.size() / 2], times.back());
}

}  // namespace

int main() {
    test::TempDir dir;
    const std::string folder = dir / "clips";
    std::filesystem::create_directory(folder);
    const char* extensions[] = {".mp4", ".MKV", ".webm", ".avi"};
    for (int i = 0; i < kFiles; ++i) {
        std::ofstream(folder + "/clip " + std::to_string(i) + extensions[i % 4]);
    }
    std::ofstream(folder + "/notes.txt");

    RegFileStore store(dir / "user.reg");
    CProfile profile(store, kAppName);
    profile.SetRegistryKey(kRegistryCompany);
    const std::vector<std::string> list = {dir / "before.mp4", folder, dir / "after.mp4"};
    for (int i = 0; i <= static_cast<int>(list.size()); ++i) {
        profile.WriteProfileString(kConfigSection, FileNameKey(i),
                                   i < static_cast<int>(list.size()) ? list[i] : "");
    }
    const int n = static_cast<int>(list.size());

    PosixFolderReader reader;
    CFolderPlay folders(reader);
    CLibraryRandom random;
    random.SeedWithTime();
    std::printf("a list of 3 entries, one a folder of %d media files (and a text file)\n", kFiles);
    Print("list order, the folder read at its pass' start", [&] {
        s_nListPosition = 0;  // the next choice is the folder's first file
        return ChooseNextEntry(profile, random, folders, n, false);
    });
    Print("list order, the next file within the pass",
          [&] { return ChooseNextEntry(profile, random, folders, n, false); });
    Print("random order, among all files of all entries",
          [&] { return ChooseNextEntry(profile, random, folders, n, true); });
    return 0;
}
