// Play-list folders read within a bound, for the screen lock. A folder on a network mount that
// no longer answers blocks readdir and stat for as long as the mount hangs; read on the lock's
// own thread, it would stop the lock's events (the password prompt among them). Each read runs
// on a thread of its own; one that does not end within the bound counts as a folder that cannot
// be read, and while it still hangs, every other read does too (at once), so that hung reads
// never pile up.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>

#include "player/FolderReader.h"

namespace zelm {

class BoundedFolderReader : public IFolderReader {
  public:
    // The reader must be safe to call from another thread; it is shared with reads that hang.
    BoundedFolderReader(std::shared_ptr<IFolderReader> reader, std::chrono::milliseconds bound);

    std::optional<FolderIdentity> FolderAt(const std::string& path) override;
    // A look that does not end within the bound counts as no file.
    bool FileAt(const std::string& path) override;
    bool ReadFolder(const std::string& path, std::size_t limit,
                    std::vector<FolderEntry>& entries) override;
    char Separator() override { return m_separator; }
    std::string_view MediaPattern() override { return m_reader->MediaPattern(); }

  private:
    struct Read;
    // Runs the read on a thread; true when it ended within the bound.
    bool RunBounded(const std::shared_ptr<Read>& read);

    std::shared_ptr<IFolderReader> m_reader;
    std::chrono::milliseconds m_bound;
    char m_separator;
    std::shared_ptr<Read> m_hanging;  // the last read that did not end in time
};

}  // namespace zelm
