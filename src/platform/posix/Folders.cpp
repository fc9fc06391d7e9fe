#include "platform/posix/Folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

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

std::string RuntimeDirectory() {
    if (const char* dir = std::getenv("XDG_RUNTIME_DIR"); dir && dir[0] == '/')
        return dir;
    const char* tmp = std::getenv("TMPDIR");
    std::string folder =
        std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/zelm-" + std::to_string(getuid());
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    // Someone else may have made it first: it must be our own, private, and not a link.
    struct stat st {};
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() ||
        (st.st_mode & 077) != 0) {
        return {};
    }
    return folder;
}

}  // namespace zelm
