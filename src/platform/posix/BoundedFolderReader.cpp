/*
 * Gives each folder lookup its own detached thread and waits for it no longer than m_bound. The
 * lookups pack copied arguments and a shared result slot into a closure for RunBounded, and read
 * the slot only after it returns true, because until then the thread may still be writing there.
 * m_hanging has no lock of its own, so calls must come one at a time.
 */
#include "platform/posix/BoundedFolderReader.h"

#include <condition_variable>
#include <functional>
#include <thread>

namespace zelm {

// One read, shared by the caller and its thread, so that a thread that ends late writes only
// into what it owns.
struct BoundedFolderReader::Read {
    std::function<void(IFolderReader&)> work;
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
};

BoundedFolderReader::BoundedFolderReader(std::shared_ptr<IFolderReader> reader,
                                         std::chrono::milliseconds bound)
    : m_reader(std::move(reader)), m_bound(bound), m_separator(m_reader->Separator()) {}

bool BoundedFolderReader::RunBounded(const std::shared_ptr<Read>& read) {
    if (m_hanging) {
        std::lock_guard lock(m_hanging->mutex);
        if (!m_hanging->done)
            return false;
        m_hanging.reset();
    }
    std::thread([read, reader = m_reader] {
        // Runs without the mutex: wait_for must take it again to return, so holding it here would
        // defeat the bound.
        read->work(*reader);
        std::lock_guard lock(read->mutex);
        read->done = true;
        read->ended.notify_one();
    }).detach();
    std::unique_lock lock(read->mutex);
    // The predicate also covers a thread that finished before the wait began, and spurious
    // wake-ups.
    if (read->ended.wait_for(lock, m_bound, [&] { return read->done; }))
        return true;
    m_hanging = read;
    return false;
}

std::optional<FolderIdentity> BoundedFolderReader::FolderAt(const std::string& path) {
    auto result = std::make_shared<std::optional<FolderIdentity>>();
    auto read = std::make_shared<Read>();
    read->work = [result, path](IFolderReader& reader) { *result = reader.FolderAt(path); };
    if (!RunBounded(read))
        return std::nullopt;
    return *result;
}

bool BoundedFolderReader::FileAt(const std::string& path) {
    auto result = std::make_shared<bool>(false);
    auto read = std::make_shared<Read>();
    read->work = [result, path](IFolderReader& reader) { *result = reader.FileAt(path); };
    return RunBounded(read) && *result;
}

bool BoundedFolderReader::ReadFolder(const std::string& path, std::size_t limit,
                                     std::vector<FolderEntry>& entries) {
    struct Result {
        bool ok = false;
        std::vector<FolderEntry> entries;
    };
    auto result = std::make_shared<Result>();
    auto read = std::make_shared<Read>();
    read->work = [result, path, limit](IFolderReader& reader) {
        result->ok = reader.ReadFolder(path, limit, result->entries);
    };
    // Cleared first, so a failed or late read leaves the caller an empty list.
    entries.clear();
    if (!RunBounded(read) || !result->ok)
        return false;
    entries = std::move(result->entries);
    return true;
}

}  // namespace zelm
