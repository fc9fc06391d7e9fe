#include "player/Playlist.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <optional>
#include <vector>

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

// What the entry chosen in list order plays: a file entry itself, a folder its first file, with
// a pass through the folder's files started.
std::string InOrder(CFolderPlay& folders, int entry, std::string path) {
    std::optional<std::vector<std::string>> files = folders.Expand(path);
    if (!files)
        return path;
    folders.StartPass(entry, std::move(path), std::move(*files));
    return folders.FirstOfPass();
}

// One slot per entry, a folder's slot as wide as its files (an empty folder one wide); the
// slot after the last is the list's end and, like an empty entry, is drawn again.
struct Slot {
    int entry;
    std::string path;
    std::optional<std::vector<std::string>> files;
    std::uint64_t first;  // the slot's first number
};

struct Slots {
    std::vector<Slot> slots;
    std::uint64_t total = 0;
    bool anyFolder = false;
};

Slots ReadSlots(const CProfile& profile, CFolderPlay& folders, int count) {
    Slots all;
    for (int i = 0; i < count; ++i) {
        std::string path = ReadEntry(profile, i);
        std::optional<std::vector<std::string>> files = folders.Expand(path);
        const std::uint64_t width = files ? std::max<std::size_t>(files->size(), 1) : 1;
        all.anyFolder = all.anyFolder || files.has_value();
        all.slots.push_back({i, std::move(path), std::move(files), all.total});
        all.total += width;
    }
    return all;
}

// A number from 0 to bound - 1, as the C library's rand() mod bound; two draws together when
// the bound is past what one draw reaches.
std::uint64_t Draw(IRandom& random, std::uint64_t bound) {
    const auto range = static_cast<std::uint64_t>(random.RandMax()) + 1;
    std::uint64_t number = static_cast<std::uint64_t>(random.Rand());
    if (bound > range)
        number = number * range + static_cast<std::uint64_t>(random.Rand());
    return number % bound;
}

// Draws among all files of all entries until a number lands on something to play.
std::string DrawAmongFiles(IRandom& random, const Slots& all, int* position) {
    for (;;) {
        const std::uint64_t number = Draw(random, all.total + 1);
        if (number == all.total)
            continue;
        const auto slot =
            std::prev(std::upper_bound(all.slots.begin(), all.slots.end(), number,
                                       [](std::uint64_t n, const Slot& s) { return n < s.first; }));
        if (slot->path.empty())
            continue;
        if (position)
            *position = slot->entry;
        if (!slot->files)
            return slot->path;
        // Below the slot's width, so within the files (an empty folder's one number is none).
        const std::uint64_t offset = number - slot->first;
        if (offset >= slot->files->size())
            return std::string();
        return (*slot->files)[static_cast<std::size_t>(offset)];
    }
}

}  // namespace

bool ListMayPlay(const CProfile& profile, CFolderPlay& folders, int numFiles) {
    const int count = UsableCount(numFiles);
    for (int i = 0; i < count; ++i) {
        const std::string path = ReadEntry(profile, i);
        if (path.empty())
            continue;
        if (const std::optional<std::vector<std::string>> files = folders.Expand(path)) {
            if (!files->empty())
                return true;
        } else if (folders.IsFile(path)) {
            return true;
        }
    }
    return false;
}

std::string ChooseFirstEntry(const CProfile& profile, IRandom& random, CFolderPlay& folders,
                             int numFiles, bool randomOrder) {
    const int count = UsableCount(numFiles);
    if (randomOrder && count > 0) {
        const Slots all = ReadSlots(profile, folders, count);
        if (all.anyFolder)
            return DrawAmongFiles(random, all, nullptr);
    }
    if (randomOrder && count > 1) {
        return FirstSetEntry(profile, count, [&] { return random.Rand() % (count + 1); });
    }
    return InOrder(folders, 0, ReadEntry(profile, 0));
}

std::string ChooseNextEntry(const CProfile& profile, IRandom& random, CFolderPlay& folders,
                            int numFiles, bool randomOrder) {
    const int count = UsableCount(numFiles);
    if (randomOrder) {
        const Slots all = ReadSlots(profile, folders, count);
        if (all.anyFolder)
            return DrawAmongFiles(random, all, &s_nListPosition);
    } else if (std::optional<std::string> next =
                   folders.ContinuePass(s_nListPosition, ReadEntry(profile, s_nListPosition))) {
        return *next;
    }
    std::string path = FirstSetEntry(profile, count, [&] {
        if (randomOrder) {
            s_nListPosition = random.Rand() % (count + 1);
        } else if (++s_nListPosition >= count) {
            s_nListPosition = 0;
        }
        return s_nListPosition;
    });
    return randomOrder ? path : InOrder(folders, s_nListPosition, std::move(path));
}

std::string ChoosePreviewEntry(const CProfile& profile, IRandom& random, CFolderPlay& folders,
                               int numFiles, bool randomOrder) {
    const int count = UsableCount(numFiles);
    if (randomOrder && count > 0) {
        const Slots all = ReadSlots(profile, folders, count);
        if (all.anyFolder)
            return DrawAmongFiles(random, all, nullptr);
    }
    // In list order the preview always plays entry 0; reading it again could never change it.
    // A folder there plays on through its files.
    if (count > 1 && randomOrder) {
        return FirstSetEntry(profile, count, [&] { return random.Rand() % (count + 1); });
    }
    std::string path = ReadEntry(profile, 0);
    if (std::optional<std::string> next = folders.ContinuePass(0, path))
        return *next;
    return InOrder(folders, 0, std::move(path));
}

bool EntryIsFolder(const CProfile& profile, CFolderPlay& folders, int index) {
    return folders.IsFolder(ReadEntry(profile, index));
}

}  // namespace zelm
