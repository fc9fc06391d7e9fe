// Prints what the settings file costs: one read, one write, and a 1000-entry play-list save,
// as one batch and, for comparison, as 1000 separate saves; then the parse of hand-made files
// far larger than any the program writes (many keys, 64 MB), which must stay linear.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/posix/RegFileStore.h"
#include "settings/Profile.h"
#include "settings/RegText.h"
#include "settings/Settings.h"

using namespace zelm;
using Clock = std::chrono::steady_clock;

namespace {

double MicrosSince(Clock::time_point start) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

void SaveList(CProfile& profile, int entries, bool batch) {
    if (batch)
        profile.Store().BeginBatch();
    for (int i = 0; i < entries; ++i) {
        profile.WriteProfileString(
            kConfigSection, FileNameKey(i),
            "/home/someone/Videos/holiday/clip number " + std::to_string(i) + ".mp4");
    }
    profile.WriteProfileInt(kConfigSection, NameOf(Setting::kNumFiles), entries);
    if (batch)
        profile.Store().EndBatch();
}

// A settings file of about the given size, with one value in each of its many keys.
std::string ManyKeys(std::size_t bytes) {
    std::string text = "REGEDIT4\n";
    for (long i = 0; text.size() < bytes; ++i) {
        text += "\n[HKEY_CURRENT_USER\\Software\\Hand\\Key" + std::to_string(i) +
                "]\n\"Value\"=\"some text of a line\"\n";
    }
    return text;
}

void PrintParse(const char* label, const std::string& text) {
    const auto start = Clock::now();
    const auto parsed = RegDocument::Parse(text);
    std::printf("parse %-24s %6.1f MB, %7zu keys: %10.1f ms\n", label,
                static_cast<double>(text.size()) / 1e6, parsed.document.Keys().size(),
                MicrosSince(start) / 1000);
}

}  // namespace

int main() {
    char pattern[] = "/tmp/zelm-bench-XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    const std::string path = std::string(pattern) + "/RQZ/user.reg";

    RegFileStore store(path);
    CProfile profile(store, kAppName);
    profile.SetRegistryKey(kRegistryCompany);
    SaveList(profile, 1000, true);  // a realistic file: a long list and the options
    struct stat st {};
    stat(path.c_str(), &st);

    constexpr int kReads = 20000;
    auto start = Clock::now();
    long sink = 0;
    for (int i = 0; i < kReads; ++i)
        sink += ReadConfigInt(profile, {Setting::kVolume, Reader::kPlayer});
    const double warmRead = MicrosSince(start) / kReads;

    constexpr int kColdReads = 200;
    start = Clock::now();
    for (int i = 0; i < kColdReads; ++i) {
        RegFileStore fresh(path);  // a new process's first read parses the whole file
        CProfile p(fresh, kAppName);
        p.SetRegistryKey(kRegistryCompany);
        sink += ReadConfigInt(p, {Setting::kVolume, Reader::kPlayer});
    }
    const double coldRead = MicrosSince(start) / kColdReads;

    constexpr int kWrites = 200;
    start = Clock::now();
    for (int i = 0; i < kWrites; ++i)
        profile.WriteProfileInt(kConfigSection, NameOf(Setting::kVolume), i);
    const double write = MicrosSince(start) / kWrites;

    start = Clock::now();
    SaveList(profile, 1000, true);
    const double batchSave = MicrosSince(start);

    start = Clock::now();
    SaveList(profile, 1000, false);
    const double separateSaves = MicrosSince(start);

    std::printf("settings file: %lld bytes with a 1000-entry list\n",
                static_cast<long long>(st.st_size));
    std::printf("read, file unchanged since the last read:  %10.2f us\n", warmRead);
    std::printf("read, first in a process (parses the file): %10.2f us\n", coldRead);
    std::printf("one value written (locked, synced, renamed): %9.2f us\n", write);
    std::printf("1000-entry list save, one batch:            %10.2f ms\n", batchSave / 1000);
    std::printf("1000-entry list save, 1001 separate saves:  %10.2f ms\n", separateSaves / 1000);
    PrintParse("20 000 keys", ManyKeys(900000));
    PrintParse("a 64 MB file", ManyKeys(64u << 20));
    std::filesystem::remove_all(pattern);
    return sink == -1 ? 1 : 0;
}
