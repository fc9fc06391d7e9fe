// Play-list folders on POSIX: opendir and readdir, links followed with stat.
#pragma once

#include "player/FolderReader.h"

namespace zelm {

class PosixFolderReader : public IFolderReader {
  public:
    std::optional<FolderIdentity> FolderAt(const std::string& path) override;
    bool FileAt(const std::string& path) override;
    bool ReadFolder(const std::string& path, std::size_t limit,
                    std::vector<FolderEntry>& entries) override;
    char Separator() override { return '/'; }
    // The media types of the Qt open-file dialog, which libmpv plays.
    std::string_view MediaPattern() override;
};

}  // namespace zelm
