#include "platform/posix/TerminationSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <initializer_list>

namespace zelm {

namespace {
int g_signalPipe[2] = {-1, -1};

void WriteSignal(int signal) {
    const char byte = static_cast<char>(signal);
    [[maybe_unused]] ssize_t written = write(g_signalPipe[1], &byte, 1);
}
}  // namespace

int TerminationSignalFd(EndingSignals ending) {
    if (g_signalPipe[0] >= 0)
        return g_signalPipe[0];
    if (pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return -1;
    struct sigaction action {};
    action.sa_handler = WriteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    if (ending == EndingSignals::TerminalSignalsToo) {
        sigaction(SIGINT, &action, nullptr);
        sigaction(SIGHUP, &action, nullptr);
    }
    return g_signalPipe[0];
}

void IgnoreSignalsALockOutlives() {
    for (const int signal : {SIGINT, SIGHUP, SIGPIPE})
        ::signal(signal, SIG_IGN);
}

void DrainTerminationSignals(int fd) {
    char byte;
    while (read(fd, &byte, 1) > 0) {
    }
}

}  // namespace zelm
