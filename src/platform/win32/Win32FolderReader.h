// Play-list folders on Windows: FindFirstFileW and FindNextFileW, the hidden attribute, and a
// folder's volume serial and file index for its identity.
#pragma once

#include "player/FolderReader.h"

namespace zelm {

class Win32FolderReader : public IFolderReader {
  public:
    std::optional<FolderIdentity> FolderAt(const std::string& path) override;
    bool FileAt(const std::string& path) override;
    bool ReadFolder(const std::string& path, std::size_t limit,
                    std::vector<FolderEntry>& entries) override;
    char Separator() override { return '\\'; }
    // The media types of the Windows open-file dialog, which DirectShow or Media Foundation play.
    std::string_view MediaPattern() override;
};

}  // namespace zelm
