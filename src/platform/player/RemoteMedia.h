// The media graph played in a process of its own. The saver's window, its grab and its
// password check stay in this process; a decoder that crashes or hangs on a file takes only the
// player with it. The player draws into our window; when it dies, its video window goes with
// it and the saver shows black, and the next file starts a new player.
//
// Differences from an in-process graph, all within the seam's contract:
// - Only the graph's creation and a file's load wait for the player, through an IAnswerWait
//   that keeps this process's events (input, signals, ticks) going. Whatever runs meanwhile may
//   release the graph being loaded: the load then ends at once as a failure, and the graph goes
//   when the load returns.
// - Every other call returns at once: commands are sent without waiting, and the size, stop
//   time and position come from what the player last reported (a load brings the size and the
//   stop time; each position read asks for the next). A player that leaves a request
//   unanswered past the answer bound, or sends what was not asked, is ended.
// - A graph whose player died reports that its file has ended (position = stop time = 0), does
//   nothing else, and fails every build. A load during which the player goes (it crashed or hung
//   on the file and ended itself, or it was given up at the load bound) succeeds as such a
//   graph: the file has ended at once, and the next file starts a new player.
// The player also says, unasked, when a file has played to its end (see OnFileEnded).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "base/AnswerWait.h"
#include "player/MediaGraph.h"
#include "player/PlayerProtocol.h"

namespace zelm {

struct RemotePlayerSettings {
    std::string program;  // the player's full path
    // How long the first graph (the player's start) and a file's load may take before the
    // player is given up: the load's own bound in the player (10 s), or the start of a player
    // on a busy machine, where two monitors start two players at once, with a margin. The
    // wait keeps input and ticks going; a player given up leaves its monitor black until the
    // next file.
    int loadTimeoutMs = 30000;
    // Any other answer.
    int answerTimeoutMs = 10000;
};

// What a graph last heard from its player; shared with the answers still on their way.
struct RemoteGraphState {
    long width = -1;  // -1: no picture
    long height = -1;
    double stopTime = 0.0;
    double position = 0.0;
    std::uint64_t seeks = 0;  // a position asked before a seek no longer holds
    bool positionAsked = false;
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
    // Remembered: every player, one started anew too, hears it before its next graph.
    void PlayWithoutSound() override { m_withoutSound = true; }
    // The player started ahead goes.
    void NothingToPlay() override { EndPlayer(); }

    // Called from the event loop when the player says its file has played to its end, once the
    // positions it reports then have arrived.
    void OnFileEnded(std::function<void()> onEnded) { m_onFileEnded = std::move(onEnded); }

    using OnAnswer = std::function<void(const PlayerAnswer&)>;
    // For the graphs: sends the request; onAnswer (if any) runs when its answer arrives. False
    // when the player of that generation is gone (it is then ended and forgotten).
    bool Send(std::uint64_t generation, const PlayerRequest& request, OnAnswer onAnswer = {});
    // Sends the request and waits for its answer, keeping events going; nothing when the player
    // is gone, did not answer within the load bound, or the wait was cancelled.
    std::optional<PlayerAnswer> Call(std::uint64_t generation, const PlayerRequest& request);
    void CancelWait() { m_wait.Cancel(); }
    // The graphs that may be told of a file's end; a new player numbers its graphs afresh.
    void Register(std::uint64_t generation, std::uint32_t graph,
                  std::weak_ptr<RemoteGraphState> state) {
        m_graphs[{generation, graph}] = std::move(state);
    }
    void Forget(std::uint64_t generation, std::uint32_t graph) {
        m_graphs.erase({generation, graph});
    }
    bool IsCurrent(std::uint64_t generation) const {
        return generation == m_generation && m_fd >= 0;
    }
    // Ends the player now (a load given up): its next graph starts a new one.
    void EndPlayer();
    pid_t PlayerPid() const { return m_pid; }

  private:
    using Clock = std::chrono::steady_clock;
    struct Pending {
        PlayerOp op;  // what the answer must fit
        OnAnswer onAnswer;
        Clock::time_point sent;
    };
    bool EnsurePlayer();
    void NoticeArrived();
    void AnswersArrived();
    void WatchPlayer();
    void Gone(const char* why);

    RemotePlayerSettings m_settings;
    IAnswerWait& m_wait;
    pid_t m_pid = -1;
    int m_fd = -1;
    int m_noticeFd = -1;  // the read end of the player's pipe of notices
    bool m_watching = false;
    std::function<void()> m_onFileEnded;
    std::uint64_t m_generation = 0;  // counts the players started
    std::deque<Pending> m_pending;   // in the order the player answers
    std::map<std::pair<std::uint64_t, std::uint32_t>, std::weak_ptr<RemoteGraphState>> m_graphs;
    bool m_withoutSound = false;
    bool m_waiting = false;  // a Call waits for its answer
};

}  // namespace zelm
