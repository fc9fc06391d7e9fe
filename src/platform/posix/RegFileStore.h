// The settings file: the registry-export text kept at one path, shared by every process of the
// user. Saves are atomic (a temporary file renamed over the old one), writers take turns under
// an flock and re-read the file before applying their changes, and readers re-read whenever
// the file was replaced, so a value written by one process is what the next read elsewhere sees.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

#include <string>
#include <vector>

#include "settings/RegText.h"
#include "settings/RegistryStore.h"

namespace zelm {

class RegFileStore : public IRegistryStore {
  public:
    explicit RegFileStore(std::string filePath);

    std::optional<RegValue> GetValue(const std::string& keyPath, const std::string& name) override;
    bool SetValue(const std::string& keyPath, const std::string& name,
                  const RegValue& value) override;
    void BeginBatch() override { ++m_batchDepth; }
    bool EndBatch() override;
    std::string Where(const std::string&) const override { return m_path; }

    const std::string& Path() const { return m_path; }

    // The largest file read: a play list of 1000 entries at the longest path Linux allows
    // (4096 bytes, each byte escaped, about 8 MiB), twice over. Anything larger is no settings
    // file of ours, and reading it would only fill the memory.
    static constexpr std::size_t kMaxFileBytes = 16u << 20;

  private:
    struct FileIdentity {
        dev_t dev = 0;
        ino_t ino = 0;
        off_t size = -1;
        long long mtimeNs = -1;
        bool operator==(const FileIdentity&) const = default;
    };
    struct PendingWrite {
        std::string keyPath;
        std::string name;
        RegValue value;
    };

    enum class Read { kRead, kMissing, kUnreadable };
    // The file's text and its status: only a regular file, up to kMaxFileBytes; anything else
    // is said once and read as empty.
    Read ReadFile(std::string& text, struct stat& st);
    void WarnUnusable(const char* why);
    void RefreshIfChanged();
    bool Commit();
    bool WriteLocked(const std::string& original);
    // Says once per process that the file has lines that cannot be read.
    void WarnDamage(std::size_t unreadableLines);
    bool KeepBackup(const std::string& original, std::size_t unreadableLines);

    std::string m_path;
    RegDocument m_cache;
    FileIdentity m_cacheIdentity;
    bool m_cacheValid = false;
    std::vector<PendingWrite> m_pending;
    int m_batchDepth = 0;
    bool m_warnedDamage = false;
    bool m_warnedUnusable = false;
};

}  // namespace zelm
