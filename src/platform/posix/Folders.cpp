#include "platform/posix/Folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

namespace zelm {

std::string HomeDirectory() {
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return "/";
}

std::string DefaultSettingsFilePath() {
    std::string base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        base = HomeDirectory() + "/.config";
    }
    return base + "/RQZ/user.reg";
}

std::string DefaultKeyFilePath() {
    const std::string settings = DefaultSettingsFilePath();
    return settings.substr(0, settings.rfind('/')) + "/user.key";
}

namespace {

// A folder of the user's own that no one else can write or replace: made 0700 when missing,
// then checked (made by someone else first, or a link, it is not taken).
bool PrivateFolder(const std::string& folder, bool create) {
    if (create && mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    return lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
           (st.st_mode & 022) == 0;
}

}  // namespace

std::vector<std::string> GuardFolders() {
    std::vector<std::string> folders;
    if (const char* dir = std::getenv("XDG_RUNTIME_DIR");
        dir && dir[0] == '/' && PrivateFolder(dir, false)) {
        folders.push_back(dir);
    }
    const char* tmp = std::getenv("TMPDIR");
    const std::string shared =
        std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/zelm-" + std::to_string(getuid());
    if (PrivateFolder(shared, true))
        folders.push_back(shared);
    // Last, a folder in the user's own home, which no other user can plant anything in.
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const std::string home = HomeDirectory();
    const std::string caches =
        cache && cache[0] == '/' ? cache : (home.empty() ? "" : home + "/.cache");
    if (!caches.empty() && (mkdir(caches.c_str(), 0700) == 0 || errno == EEXIST) &&
        PrivateFolder(caches + "/zelm", true)) {
        folders.push_back(caches + "/zelm");
    }
    return folders;
}

std::string OwnProgramPath() {
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : self.string();
}

std::string HelperProgram(const std::string& name, const std::string& installedFolder) {
    if (const std::filesystem::path self = OwnProgramPath(); !self.empty()) {
        const auto beside = self.parent_path() / name;
        if (access(beside.c_str(), X_OK) == 0)
            return beside;
    }
    return installedFolder + "/" + name;
}

}  // namespace zelm
