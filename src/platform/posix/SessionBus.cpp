#include "platform/posix/SessionBus.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

extern char** environ;

namespace zelm {

namespace {

constexpr char kAddressVariable[] = "DBUS_SESSION_BUS_ADDRESS";
// An address of no known kind: libdbus fails to connect and starts nothing.
constexpr char kNoBus[] = "DBUS_SESSION_BUS_ADDRESS=disabled:";

// The user bus, which libdbus looks for by itself when no address is set.
bool UserBusRuns() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime)
        return false;
    struct stat status {};
    const std::string bus = std::string(runtime) + "/bus";
    return stat(bus.c_str(), &status) == 0 && S_ISSOCK(status.st_mode) && status.st_uid == getuid();
}

}  // namespace

void StayOffAStartedSessionBus() {
    const char* address = std::getenv(kAddressVariable);
    if ((address && *address) || UserBusRuns())
        return;
    // putenv keeps the string itself: a constant, which lives as long as the process.
    putenv(const_cast<char*>(kNoBus));
}

std::vector<char*> EnvironmentForPrograms() {
    std::vector<char*> variables;
    for (char** variable = environ; *variable; ++variable) {
        if (std::strcmp(*variable, kNoBus) != 0)
            variables.push_back(*variable);
    }
    variables.push_back(nullptr);
    return variables;
}

}  // namespace zelm
