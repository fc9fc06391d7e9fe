#include "player/Playlist.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <functional>

#include "settings/Settings.h"

namespace zelm {

int s_nListPosition = 0;

void CLibraryRandom::SeedWithTime() {
    std::srand(static_cast<unsigned>(std::time(nullptr)));
}

int CLibraryRandom::Rand() {
    return std::rand();
}

namespace {

std::string ReadEntry(const CProfile& profile, int index) {
    if (index < 0 || index >= kMaxListEntries)
        return {};
    return ReadListEntry(profile, index, Reader::kPlayer);
}

int UsableCount(int numFiles) {
    return std::clamp(numFiles, 0, kMaxListEntries);
}

bool AllEntriesEmpty(const CProfile& profile, int count) {
    for (int i = 0; i < count; ++i) {
        if (!ReadEntry(profile, i).empty())
            return false;
    }
    return true;
}

// Reads the entries that nextIndex names until one is set. Each full round of misses checks
// the whole list once, so that a list with nothing to play ends in an empty path instead of
// an endless loop.
std::string FirstSetEntry(const CProfile& profile, int count,
                          const std::function<int()>& nextIndex) {
    for (long misses = 1;; ++misses) {
        std::string path = ReadEntry(profile, nextIndex());
        if (!path.empty())
            return path;
        if (misses % (count + 1) == 0 && AllEntriesEmpty(profile, count))
            return {};
    }
}

}  // namespace

std::string ChooseFirstEntry(const CProfile& profile, IRandom& random, int numFiles,
                             bool randomOrder) {
    const int count = UsableCount(numFiles);
    if (randomOrder && count > 1) {
        return FirstSetEntry(profile, count, [&] { return random.Rand() % (count + 1); });
    }
    return ReadEntry(profile, 0);
}

std::string ChooseNextEntry(const CProfile& profile, IRandom& random, int numFiles,
                            bool randomOrder) {
    const int count = UsableCount(numFiles);
    return FirstSetEntry(profile, count, [&] {
        if (randomOrder) {
            s_nListPosition = random.Rand() % (count + 1);
        } else if (++s_nListPosition >= count) {
            s_nListPosition = 0;
        }
        return s_nListPosition;
    });
}

std::string ChoosePreviewEntry(const CProfile& profile, IRandom& random, int numFiles,
                               bool randomOrder) {
    const int count = UsableCount(numFiles);
    // In list order the preview always plays entry 0; reading it again could never change it.
    if (count > 1 && randomOrder) {
        return FirstSetEntry(profile, count, [&] { return random.Rand() % (count + 1); });
    }
    return ReadEntry(profile, 0);
}

}  // namespace zelm
