// A play-list folder's media files: which names count, how deep a walk goes, and in which order
// the files come.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "player/FolderReader.h"

namespace zelm {

// Bounds of one walk through a folder: sub-folders down to this many levels below it, at most
// this many files and this many entries read in all (what lies beyond is left out).
inline constexpr int kMaxFolderDepth = 8;
inline constexpr std::size_t kMaxFolderFiles = 100000;
inline constexpr std::size_t kMaxFolderEntriesRead = 200000;

// The extensions of an open-file pattern ("*.mpg;*.avi"), lower case, without the dot.
std::vector<std::string> PatternExtensions(std::string_view pattern);
// Whether the name ends in one of the extensions, compared without regard to ASCII case.
bool HasMediaExtension(std::string_view name, const std::vector<std::string>& extensions);

// Reads folders for the play list and keeps the list-order pass through the folder that is
// playing.
class CFolderPlay {
  public:
    explicit CFolderPlay(IFolderReader& reader);

    // The media files of the folder the path names, or nothing when it names no folder. Hidden
    // files and folders are left out; links are followed, but a folder already on the way down
    // (the same identity) is not entered again; a sub-folder that cannot be read adds nothing.
    // Files come in name order: byte order of the names, folder by folder, each sub-folder's
    // files at the place of its name.
    std::optional<std::vector<std::string>> Expand(const std::string& path);
    bool IsFolder(const std::string& path) {
        return !path.empty() && m_reader.FolderAt(path).has_value();
    }
    bool IsFile(const std::string& path) { return m_reader.FileAt(path); }

    // In list order a folder's files play one per turn. The pass belongs to one entry: its
    // index and the path it held when the folder was read.
    void StartPass(int entry, std::string folder, std::vector<std::string> files);
    // The pass's next file when it is still on that entry and has files left; nothing otherwise.
    std::optional<std::string> ContinuePass(int entry, const std::string& folder);
    // The first file of a pass just started; "" for an empty folder, which cannot be opened.
    std::string FirstOfPass();

  private:
    void Walk(const std::string& folder, int depth, std::vector<FolderIdentity>& above,
              std::vector<std::string>& files, std::size_t& entriesLeft);

    IFolderReader& m_reader;
    std::vector<std::string> m_extensions;
    int m_passEntry = -1;
    std::string m_passFolder;
    std::vector<std::string> m_passFiles;
    std::size_t m_passNext = 0;
};

}  // namespace zelm
