#include "platform/posix/FolderReader.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "base/MediaTypes.h"

namespace zelm {

namespace {

FolderIdentity IdentityOf(const struct stat& st) {
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

FolderEntryKind KindOf(mode_t mode) {
    if (S_ISDIR(mode))
        return FolderEntryKind::kFolder;
    return S_ISREG(mode) ? FolderEntryKind::kFile : FolderEntryKind::kOther;
}

}  // namespace

std::optional<FolderIdentity> PosixFolderReader::FolderAt(const std::string& path) {
    struct stat st {};
    if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::nullopt;
    return IdentityOf(st);
}

bool PosixFolderReader::FileAt(const std::string& path) {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool PosixFolderReader::ReadFolder(const std::string& path, std::size_t limit,
                                   std::vector<FolderEntry>& entries) {
    entries.clear();
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return false;
    }
    while (entries.size() < limit) {
        const dirent* item = readdir(dir);
        if (!item)
            break;
        const char* name = item->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        FolderEntry entry{name, FolderEntryKind::kOther, name[0] == '.', {}};
        // A plain file needs no stat; links, folders (for their identity) and file systems
        // that leave the type out do.
        if (item->d_type == DT_REG) {
            entry.kind = FolderEntryKind::kFile;
        } else if (!entry.hidden) {
            struct stat st {};
            if (fstatat(fd, name, &st, 0) == 0) {
                entry.kind = KindOf(st.st_mode);
                entry.identity = IdentityOf(st);
            }
        }
        entries.push_back(std::move(entry));
    }
    closedir(dir);
    return true;
}

std::string_view PosixFolderReader::MediaPattern() {
    return kMediaFilterPattern;
}

}  // namespace zelm
