// A file system of folders in memory for the play list: files, hidden entries, links to
// folders (which share the target's identity) and folders that cannot be read.
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/MediaTypes.h"
#include "player/FolderReader.h"

namespace zelm::test {

class FakeFolders : public IFolderReader {
  public:
    // Each Add names a path whose parent folder has been added (except a top folder).
    void AddFolder(const std::string& path) {
        auto folder = std::make_shared<Folder>();
        folder->identity = {1, ++m_lastIndex};
        m_folders[path] = folder;
        AddEntry(path, {NameOf(path), FolderEntryKind::kFolder, false, folder->identity});
    }
    void AddFile(const std::string& path, bool hidden = false) {
        AddEntry(path, {NameOf(path), FolderEntryKind::kFile, hidden, {}});
    }
    void AddHiddenFolder(const std::string& path) {
        AddFolder(path);
        Parent(path)->entries.back().hidden = true;
    }
    // A link at `path` to the folder `target`.
    void AddLink(const std::string& path, const std::string& target) {
        m_folders[path] = m_folders.at(target);
        AddEntry(path, {NameOf(path), FolderEntryKind::kFolder, false, m_folders[path]->identity});
    }
    void MakeUnreadable(const std::string& path) { m_folders.at(path)->unreadable = true; }
    // A path outside the added folders names a file that is there, unless it is marked missing.
    void MarkMissing(const std::string& path) { m_missing.push_back(path); }
    void Remove(const std::string& path) {
        auto& entries = Parent(path)->entries;
        std::erase_if(entries, [&](const FolderEntry& e) { return e.name == NameOf(path); });
    }

    std::optional<FolderIdentity> FolderAt(const std::string& path) override {
        const auto found = m_folders.find(Key(path));
        if (found == m_folders.end())
            return std::nullopt;
        return found->second->identity;
    }
    bool FileAt(const std::string& path) override {
        if (path.empty() || m_folders.count(Key(path)) ||
            std::find(m_missing.begin(), m_missing.end(), path) != m_missing.end())
            return false;
        const Folder* parent = Parent(path);
        if (!parent)
            return true;
        return std::any_of(parent->entries.begin(), parent->entries.end(), [&](const auto& e) {
            return e.name == NameOf(path) && e.kind == FolderEntryKind::kFile;
        });
    }
    bool ReadFolder(const std::string& path, std::size_t limit,
                    std::vector<FolderEntry>& entries) override {
        ++reads;
        const auto found = m_folders.find(Key(path));
        if (found == m_folders.end() || found->second->unreadable)
            return false;
        const auto& all = found->second->entries;
        // Backwards, so that nothing may count on the order a folder is read in.
        entries.assign(all.rbegin(), all.rend());
        if (entries.size() > limit)
            entries.resize(limit);
        return true;
    }
    char Separator() override { return '/'; }
    std::string_view MediaPattern() override { return kMediaFilterPattern; }

    int reads = 0;

  private:
    struct Folder {
        FolderIdentity identity;
        std::vector<FolderEntry> entries;
        bool unreadable = false;
    };
    static std::string Key(const std::string& path) {
        return path.size() > 1 && path.back() == '/' ? path.substr(0, path.size() - 1) : path;
    }
    static std::string NameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }
    Folder* Parent(const std::string& path) {
        const auto found = m_folders.find(path.substr(0, path.rfind('/')));
        return found == m_folders.end() ? nullptr : found->second.get();
    }
    void AddEntry(const std::string& path, FolderEntry entry) {
        if (Folder* parent = Parent(path))
            parent->entries.push_back(std::move(entry));
    }

    std::map<std::string, std::shared_ptr<Folder>> m_folders;
    std::vector<std::string> m_missing;
    std::uint64_t m_lastIndex = 0;
};

}  // namespace zelm::test
