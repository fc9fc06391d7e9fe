#include "platform/posix/Folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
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

namespace {

// $XDG_CONFIG_HOME, with ~/.config when the variable is unset or not absolute.
std::string ConfigHome() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/')
        return xdg;
    return HomeDirectory() + "/.config";
}

}  // namespace

std::string DefaultSettingsFilePath() {
    return ConfigHome() + "/RQZ/user.reg";
}

std::string UserDirFromText(const std::string& text, const std::string& name,
                            const std::string& home) {
    const std::string key = "XDG_" + name + "_DIR";
    std::string found;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        std::size_t p = line.find_first_not_of(" \t");
        if (p == std::string::npos || line.compare(p, key.size(), key) != 0)
            continue;
        p = line.find_first_not_of(" \t", p + key.size());
        if (p == std::string::npos || line[p] != '=')
            continue;
        p = line.find_first_not_of(" \t", p + 1);
        if (p == std::string::npos || line[p] != '"')
            continue;
        ++p;
        std::string value;
        if (line.compare(p, 5, "$HOME") == 0) {
            p += 5;
            if (p < line.size() && line[p] == '/') {
                ++p;
            } else if (p >= line.size() || line[p] != '"') {
                continue;  // "$HOMEx" is no folder of home's
            }
            value = home + "/";
        } else if (p >= line.size() || line[p] != '/') {
            continue;  // a relative path: not allowed there
        }
        for (; p < line.size() && line[p] != '"'; ++p) {
            if (line[p] == '\\' && p + 1 < line.size())
                ++p;
            value += line[p];
        }
        while (value.size() > 1 && value.back() == '/')
            value.pop_back();
        found = value;
    }
    return found;
}

std::string VideosFolder() {
    const std::string home = HomeDirectory();
    std::string text;
    if (FILE* file = std::fopen((ConfigHome() + "/user-dirs.dirs").c_str(), "re")) {
        // A few lines; anything past 64 KiB is no user-dirs file.
        char buffer[65536];
        text.assign(buffer, std::fread(buffer, 1, sizeof buffer, file));
        std::fclose(file);
    }
    const std::string videos = UserDirFromText(text, "VIDEOS", home);
    struct stat st {};
    if (!videos.empty() && stat(videos.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return videos;
    return home;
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
