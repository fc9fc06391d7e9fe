#include "platform/posix/RegFileStore.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/posix/Log.h"

namespace zelm {

namespace {

// Creates the folders of path's parent that are missing, private to the user.
bool MakeParentFolders(const std::string& path) {
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        std::string folder = path.substr(0, slash);
        if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

bool ReadAll(int fd, std::string& out, std::size_t bound) {
    out.clear();
    char buf[65536];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n == 0)
            return true;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (out.size() + static_cast<std::size_t>(n) > bound)
            return false;
        out.append(buf, static_cast<std::size_t>(n));
    }
}

bool WriteAll(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Writes data to path by way of a temporary file, so that path holds the old or the new
// content at every moment, also when the process is killed halfway. The temporary file has a
// fresh name made with O_EXCL (nothing planted there can be followed or block the save), and
// the file ends up readable by its owner only: it holds the proxy credentials.
bool ReplaceFile(const std::string& path, const std::string& data) {
    std::string temp = path + ".XXXXXX";
    int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = fchmod(fd, 0600) == 0 && WriteAll(fd, data) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (ok && rename(temp.c_str(), path.c_str()) == 0) {
        std::string folder = path.substr(0, path.rfind('/'));
        int dirFd = open(folder.empty() ? "/" : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dirFd >= 0) {
            fsync(dirFd);
            close(dirFd);
        }
        return true;
    }
    unlink(temp.c_str());
    return false;
}

// Removes what writers killed halfway left: temporary files with our name and a six-letter
// suffix. Called holding the writers' lock, so none of them is anyone's save in progress.
void RemoveStaleTemporaries(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    const std::string prefix = path.substr(slash + 1) + ".";
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const bool madeByUs =
            std::all_of(name.begin() + static_cast<long>(prefix.size()), name.end(),
                        [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
        if (madeByUs)
            unlinkat(dirfd(dir), name.c_str(), 0);
    }
    closedir(dir);
}

}  // namespace

RegFileStore::Read RegFileStore::ReadFile(std::string& text, struct stat& st) {
    // Opened without blocking (a FIFO or a device must not hold the lock back from coming up)
    // and read only when it is a regular file, up to the bound.
    const int fd = open(m_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return errno == ENOENT ? Read::kMissing : Read::kUnreadable;
    Read result = Read::kUnreadable;
    if (fstat(fd, &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            WarnUnusable("is not a regular file");
        } else if (static_cast<unsigned long long>(st.st_size) > kMaxFileBytes) {
            WarnUnusable("is larger than 16 MiB");
        } else if (ReadAll(fd, text, kMaxFileBytes)) {
            result = Read::kRead;
        }
    }
    close(fd);
    return result;
}

void RegFileStore::WarnUnusable(const char* why) {
    if (m_warnedUnusable)
        return;
    m_warnedUnusable = true;
    LogLine("the settings file %s %s; it is read as empty and not written", m_path.c_str(), why);
}

RegFileStore::RegFileStore(std::string filePath) : m_path(std::move(filePath)) {}

void RegFileStore::RefreshIfChanged() {
    struct stat st {};
    if (stat(m_path.c_str(), &st) != 0) {
        m_cache = RegDocument();
        m_cacheValid = false;
        return;
    }
    auto identityOf = [](const struct stat& s) {
        return FileIdentity{s.st_dev, s.st_ino, s.st_size,
                            s.st_mtim.tv_sec * 1000000000LL + s.st_mtim.tv_nsec};
    };
    if (m_cacheValid && identityOf(st) == m_cacheIdentity)
        return;

    std::string text;
    if (ReadFile(text, st) != Read::kRead) {
        m_cache = RegDocument();  // an unreadable file reads as empty: every reader's default
        m_cacheValid = false;
        return;
    }
    auto parsed = RegDocument::Parse(text);
    if (parsed.unreadableLines > 0)
        WarnDamage(parsed.unreadableLines);
    m_cache = std::move(parsed.document);
    m_cacheIdentity = identityOf(st);
    m_cacheValid = true;
}

std::optional<RegValue> RegFileStore::GetValue(const std::string& keyPath,
                                               const std::string& name) {
    // Inside a batch, the batch's own writes are what a reader must see.
    for (auto it = m_pending.rbegin(); it != m_pending.rend(); ++it) {
        if (FoldCase(it->keyPath) == FoldCase(keyPath) && FoldCase(it->name) == FoldCase(name)) {
            return it->value;
        }
    }
    RefreshIfChanged();
    if (const RegValue* value = m_cache.Find(keyPath, name))
        return *value;
    return std::nullopt;
}

bool RegFileStore::SetValue(const std::string& keyPath, const std::string& name,
                            const RegValue& value) {
    m_pending.push_back({keyPath, name, value});
    return m_batchDepth > 0 || Commit();
}

bool RegFileStore::EndBatch() {
    if (m_batchDepth > 0 && --m_batchDepth > 0)
        return true;
    return Commit();
}

bool RegFileStore::Commit() {
    if (m_pending.empty())
        return true;
    bool ok = false;
    int lockFd = -1;
    if (MakeParentFolders(m_path)) {
        const std::string lockPath = m_path + ".lock";
        lockFd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    }
    if (lockFd >= 0) {
        int rc;
        do {
            rc = flock(lockFd, LOCK_EX);
        } while (rc != 0 && errno == EINTR);
        if (rc == 0) {
            RemoveStaleTemporaries(m_path);
            // Holding the lock: start from the file as it is now, so that values another
            // process wrote since our last read are kept.
            std::string original;
            struct stat st {};
            // A file that exists but cannot be read is never overwritten.
            if (ReadFile(original, st) != Read::kUnreadable)
                ok = WriteLocked(original);
        }
        close(lockFd);  // also releases the lock
    }
    // A failed write is dropped: readers see the file as it is, as after any failed save.
    m_pending.clear();
    m_cacheValid = false;
    return ok;
}

bool RegFileStore::WriteLocked(const std::string& original) {
    auto parsed = RegDocument::Parse(original);
    // A file with lines we cannot read is rewritten only once a copy of it is safe.
    if (parsed.unreadableLines > 0 && !KeepBackup(original, parsed.unreadableLines))
        return false;
    for (const auto& write : m_pending)
        parsed.document.Set(write.keyPath, write.name, write.value);
    return ReplaceFile(m_path, parsed.document.Format());
}

bool RegFileStore::KeepBackup(const std::string& original, std::size_t unreadableLines) {
    const std::string backup = m_path + ".bak";
    if (!ReplaceFile(backup, original))
        return false;
    WarnDamage(unreadableLines);
    return true;
}

void RegFileStore::WarnDamage(std::size_t unreadableLines) {
    if (m_warnedDamage)
        return;
    m_warnedDamage = true;
    LogLine(
        "%zu line(s) of the settings file %s cannot be read and are left out; the values "
        "that can be read are used, and the next save keeps the whole file as %s.bak",
        unreadableLines, m_path.c_str(), m_path.c_str());
}

}  // namespace zelm
