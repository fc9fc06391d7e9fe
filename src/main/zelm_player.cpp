// zelm-player: the process that plays the saver's and the preview's files. zelm starts it with
// its socket on descriptor 3 and the write end of a pipe on descriptor 4, and ends it; it plays
// with libmpv into zelm's windows, answers zelm's requests until zelm closes the socket, and
// writes a byte to the pipe whenever a file has played to its end.
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "platform/mpv/MpvMedia.h"
#include "platform/player/PlayerServer.h"
#include "platform/posix/Descriptors.h"
#include "platform/posix/Log.h"
#include "platform/posix/SessionBus.h"
#include "player/PlayerProtocol.h"

namespace {

bool IsSocket(int fd) {
    struct stat status {};
    return fstat(fd, &status) == 0 && S_ISSOCK(status.st_mode);
}

bool IsPipe(int fd) {
    struct stat status {};
    return fstat(fd, &status) == 0 && S_ISFIFO(status.st_mode);
}

}  // namespace

int main(int argc, char**) {
    using namespace zelm;
    OpenClosedStandardDescriptors();
    if (argc != 1 || !IsSocket(kPlayerSocketFd) || !IsPipe(kPlayerNoticeFd)) {
        std::fprintf(stderr, "zelm-player: this program is started by zelm\n");
        return 2;
    }
    // A host ends its hack with a signal to the whole process group, and a terminal sends ^C to
    // it: the signal is zelm's to handle. The player ends when zelm does (it dies with its parent)
    // or when zelm kills it; left to the signal, it could die first and zelm would report a
    // player that failed.
    for (int number : {SIGTERM, SIGINT, SIGHUP})
        std::signal(number, SIG_IGN);
    // The media stack's libraries print on every file (drivers they look for, sound servers
    // that are not there); only our own lines about real errors go out.
    SilenceOtherOutput();
    // The sound output's client libraries ask for the session bus; where the session has none,
    // they would start one on the display that outlives us. Before libmpv's threads start.
    StayOffAStartedSessionBus();
    PostedWork posted;
    MpvSettings settings;
    settings.onFileEnded = [] {
        // The pipe does not block: with one byte unread, another adds nothing.
        const char ended = 'e';
        [[maybe_unused]] ssize_t written = write(kPlayerNoticeFd, &ended, 1);
    };
    // A load stuck past its bound (a file on a share that stopped answering) keeps threads that
    // nothing but our end can stop: we end, and zelm goes on to its next file with a new player.
    settings.onLoadStuck = [] { _exit(3); };
    MpvMediaService media(settings, posted.Poster());
    // The player and its video output are made while zelm makes its window.
    media.Prepare();
    return ServePlayer(kPlayerSocketFd, media, posted);
}
