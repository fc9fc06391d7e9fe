/*
 * Derives the service file's path from the folder in effect, then tests for it with lstat, so even
 * a dangling symbolic link counts as present.
 */
#include "platform/pam/PamService.h"

#include <sys/stat.h>

#include <cstdlib>

namespace zelm {

std::string PamServiceFolder() {
    const char* wrapped = std::getenv("PAM_WRAPPER_SERVICE_DIR");
    if (wrapped && *wrapped && std::getenv("PAM_WRAPPER"))
        return wrapped;
    return "/etc/pam.d";
}

std::string PamServiceFile() {
    return PamServiceFolder() + "/" + kPamService;
}

bool PamServiceConfigured() {
    struct stat status {};
    return lstat(PamServiceFile().c_str(), &status) == 0;
}

}  // namespace zelm
