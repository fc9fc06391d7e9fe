#include "platform/posix/InstanceGuard.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "app/ZelmApp.h"
#include "platform/posix/Folders.h"

namespace zelm {

std::uintptr_t LinuxInstancePlatform::LoadIcon(int iconId) {
    return iconId == kAppIconId ? 1 : 0;  // the program's one icon
}

IInstancePlatform::NamedMutex LinuxInstancePlatform::CreateNamedMutex(const std::string& name) {
    // The first folder whose lock file can be opened: something planted at the name (a link)
    // moves every instance on to the next folder alike.
    int fd = -1;
    for (const std::string& folder : GuardFolders()) {
        const std::string path = folder + "/" + name;
        // Close-on-exec, so that a browser or terminal started from here never holds it.
        fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
        struct stat st {};
        if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == getuid())
            break;
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
    if (fd < 0)
        return {};
    int rc;
    do {
        rc = flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0)
        return {static_cast<std::uintptr_t>(fd) + 1, false};
    if (errno == EWOULDBLOCK)
        return {static_cast<std::uintptr_t>(fd) + 1, true};
    close(fd);
    return {};
}

}  // namespace zelm
