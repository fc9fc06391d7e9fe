// What play-list folders need of the file system: whether a path names a folder, and a folder's
// entries. Names and paths are the program's own text, as the play list stores them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelm {

// What tells one folder from another wherever it is reached from: device and inode on POSIX,
// volume serial and file index on Windows. Walks use it to leave out a folder they are already in.
struct FolderIdentity {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    bool operator==(const FolderIdentity&) const = default;
};

enum class FolderEntryKind { kFile, kFolder, kOther };

struct FolderEntry {
    std::string name;  // without the folder's path
    FolderEntryKind kind = FolderEntryKind::kOther;
    bool hidden = false;      // the platform's own mark of a hidden file or folder
    FolderIdentity identity;  // kept for folders only
};

class IFolderReader {
  public:
    virtual ~IFolderReader() = default;
    // The folder's identity when the path names a folder, links followed; nothing for a file,
    // a missing path or an empty one.
    virtual std::optional<FolderIdentity> FolderAt(const std::string& path) = 0;
    // Whether the path names a file that is there, links followed: false for a folder, a missing
    // path or an empty one.
    virtual bool FileAt(const std::string& path) = 0;
    // Replaces `entries` with at most `limit` entries of the folder, in no particular order,
    // without "." and "..", links followed for kind and identity (a broken link is kOther).
    // False when the folder cannot be read.
    virtual bool ReadFolder(const std::string& path, std::size_t limit,
                            std::vector<FolderEntry>& entries) = 0;
    // What joins a folder's path and an entry's name.
    virtual char Separator() = 0;
    // The media types a folder plays: the platform's open-file dialog pattern (base/MediaTypes.h).
    virtual std::string_view MediaPattern() = 0;
};

}  // namespace zelm
