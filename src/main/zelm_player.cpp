// zelm-player: the process that plays the saver's and the preview's files. zelm starts it with
// its socket on descriptor 3 and ends it; it plays with libmpv into zelm's windows and answers
// zelm's requests until zelm closes the socket.
#include <sys/socket.h>
#include <sys/stat.h>

#include <cstdio>

#include "platform/mpv/MpvMedia.h"
#include "platform/player/PlayerServer.h"
#include "platform/posix/Log.h"

namespace {

constexpr int kSocketFd = 3;

bool IsSocket(int fd) {
    struct stat status {};
    return fstat(fd, &status) == 0 && S_ISSOCK(status.st_mode);
}

}  // namespace

int main(int argc, char**) {
    using namespace zelm;
    if (argc != 1 || !IsSocket(kSocketFd)) {
        std::fprintf(stderr, "zelm-player: this program is started by zelm\n");
        return 2;
    }
    // The media stack's libraries print on every file (drivers they look for, sound servers
    // that are not there); only our own lines about real errors go out.
    SilenceOtherOutput();
    PostedWork posted;
    MpvMediaService media(MpvSettings{}, posted.Poster());
    return ServePlayer(kSocketFd, media, posted);
}
