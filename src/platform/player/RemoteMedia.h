// The media graph played in a process of its own. The saver's window, its grab and its
// password check stay in this process; a decoder that crashes or hangs on a file takes only the
// player with it. The player draws into our window; when it dies, its video window goes with
// it and the saver shows black, and the next file starts a new player.
//
// Differences from an in-process graph, all within the seam's contract:
// - A file's load waits through an IAnswerWait, which keeps this process's events (input,
//   signals, ticks) going. Whatever runs meanwhile may release the graph being loaded: the
//   load then ends at once as a failure, and the graph goes when the load returns.
// - A graph whose player died reports that its file has ended (position = stop time = 0), does
//   nothing else, and fails every build.
// The player also says, unasked, when a file has played to its end (see OnFileEnded).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>

#include "platform/player/PlayerProtocol.h"
#include "player/MediaGraph.h"

namespace zelm {

// Waiting for the player's answer while this process's own events go on being handled.
class IAnswerWait {
  public:
    enum class End { Readable, TimeUp, Cancelled };
    virtual ~IAnswerWait() = default;
    // Returns when fd is readable, the time is up, or the wait was cancelled (by Cancel, or
    // because the program is ending).
    virtual End WaitReadable(int fd, int timeoutMs) = 0;
    // Ends the wait under way, if any; called from inside it.
    virtual void Cancel() = 0;
    // Calls onReadable from this process's event loop whenever fd is readable; one fd at a time,
    // -1 stops watching.
    virtual void Watch(int fd, std::function<void()> onReadable) = 0;
};

struct RemotePlayerSettings {
    std::string program;  // the player's full path
    // How long the first graph (the player's start) and a file's load may take before the
    // player is given up: the load's own bound in the player (10 s), or the start of a player
    // on a busy machine, where two monitors start two players at once, with a margin. The
    // wait keeps input and ticks going; a player given up leaves its monitor black.
    int loadTimeoutMs = 30000;
    // Any other answer.
    int answerTimeoutMs = 10000;
};

class RemoteMediaService : public IMediaService {
  public:
    RemoteMediaService(RemotePlayerSettings settings, IAnswerWait& wait);
    ~RemoteMediaService() override;
    RemoteMediaService(const RemoteMediaService&) = delete;
    RemoteMediaService& operator=(const RemoteMediaService&) = delete;

    // Starts the player ahead of the first graph, so that its own start overlaps ours.
    void StartPlayer();

    // COM has no counterpart here.
    void CoInitialize() override {}
    void CoUninitialize() override {}
    IGraphBuilder* CreateFilterGraph() override;
    void KeepPictureForNextFile() override;

    // Called from the event loop when the player says its file has played to its end. Not
    // while a request waits for its answer: what runs then gets no answers, and the next tick
    // looks anyway.
    void OnFileEnded(std::function<void()> onEnded) { m_onFileEnded = std::move(onEnded); }

    // For the graphs: one request and its answer; nothing when the player of that generation
    // is gone (it is then ended and forgotten). longWait: the wait keeps events going.
    std::optional<PlayerAnswer> Call(std::uint64_t generation, const PlayerRequest& request,
                                     bool longWait);
    void CancelWait() { m_wait.Cancel(); }
    // Ends the player now (a load given up): its next graph starts a new one.
    void EndPlayer();
    pid_t PlayerPid() const { return m_pid; }

  private:
    bool EnsurePlayer();

    RemotePlayerSettings m_settings;
    IAnswerWait& m_wait;
    void NoticeArrived();

    pid_t m_pid = -1;
    int m_fd = -1;
    int m_noticeFd = -1;  // the read end of the player's pipe of notices
    bool m_watchingNotices = false;
    std::function<void()> m_onFileEnded;
    std::uint64_t m_generation = 0;  // counts the players started
    bool m_busy = false;             // a request waits for its answer
};

}  // namespace zelm
