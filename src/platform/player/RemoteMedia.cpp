#include "platform/player/RemoteMedia.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/player/PlayerSocket.h"
#include "platform/posix/Descriptors.h"
#include "platform/posix/Log.h"
#include "player/WholeGraph.h"

namespace zelm {

namespace {

// What one wake-up reads from the player at most, so that a player that floods us leaves the
// rest of the event loop (input first) its turn.
constexpr int kAnswersPerWake = 64;
constexpr int kNoticeReadsPerWake = 4;

bool ReadableNow(int fd) {
    pollfd entry{fd, POLLIN, 0};
    return poll(&entry, 1, 0) > 0;
}

}  // namespace

class RemoteGraph final : public WholeGraph {
  public:
    RemoteGraph(RemoteMediaService& service, std::uint64_t generation, std::uint32_t number)
        : m_service(service), m_generation(generation), m_number(number) {
        m_service.Register(m_generation, m_number, m_state);
    }

    void LastReleased() override {
        if (m_loading) {
            // Released from inside its own load (the saver ended meanwhile): stop waiting,
            // and go once the load has returned.
            m_service.CancelWait();
            return;
        }
        delete this;
    }

    // The load brings what the saver asks next: the picture's size and the stop time.
    bool RenderFile(const std::string& path) override {
        PlayerRequest request = MakeRequest(PlayerOp::Render, m_number);
        request.path = path;
        auto rendered = std::make_shared<bool>(false);
        std::weak_ptr<RemoteGraphState> state = m_state;
        m_loading = true;
        std::optional<PlayerAnswer> stop;
        const bool asked =
            m_service.Send(m_generation, request,
                           [rendered](const PlayerAnswer& answer) { *rendered = answer.ok; });
        if (asked && m_service.Send(m_generation, MakeRequest(PlayerOp::VideoSize, m_number),
                                    [state](const PlayerAnswer& answer) {
                                        if (auto held = state.lock(); held && answer.ok) {
                                            held->width = static_cast<long>(answer.values[0]);
                                            held->height = static_cast<long>(answer.values[1]);
                                        }
                                    })) {
            stop = m_service.Call(m_generation, MakeRequest(PlayerOp::StopTime, m_number));
        }
        m_loading = false;
        if (Released()) {
            delete this;
            return false;
        }
        if (stop) {
            m_state->stopTime = stop->seconds;
            m_state->position = 0.0;
            return *rendered;
        }
        // The player went during the load: it crashed or hung on the file (and ended itself at
        // its own bound), or we gave it up at ours. The file has played to its end, as a file
        // does whose player dies while it plays, so that the list goes on with a new player.
        return asked && !m_service.IsCurrent(m_generation);
    }

    void GetVideoSize(long& width, long& height) override {
        if (m_service.IsCurrent(m_generation) && m_state->width >= 0 && m_state->height >= 0) {
            width = m_state->width;
            height = m_state->height;
        }
    }

    void put_Owner(WindowHandle owner) override { Tell(PlayerOp::Owner, {owner}); }
    void put_MessageDrain(WindowHandle) override {
        // Input over the picture reaches the owner anyway: the player's windows select none.
    }
    void put_WindowStyle(long style) override { Tell(PlayerOp::Style, {style}); }
    void SetWindowPosition(long left, long top, long width, long height) override {
        Tell(PlayerOp::Position, {left, top, width, height});
    }
    void put_Visible(bool visible) override { Tell(PlayerOp::Visible, {visible ? 1 : 0}); }
    void HideCursor(bool hide) override { Tell(PlayerOp::HideCursor, {hide ? 1 : 0}); }
    void put_Volume(long attenuation) override { Tell(PlayerOp::Volume, {attenuation}); }
    void Run() override { Tell(PlayerOp::Run); }
    void Stop() override { Tell(PlayerOp::Stop); }

    // The position last reported; the next report is asked for at once. A player that died has
    // nothing more to play: its file has ended.
    double get_CurrentPosition() override {
        if (!m_service.IsCurrent(m_generation))
            return 0.0;
        if (!m_state->positionAsked) {
            const std::uint64_t seeks = m_state->seeks;
            std::weak_ptr<RemoteGraphState> state = m_state;
            m_state->positionAsked =
                m_service.Send(m_generation, MakeRequest(PlayerOp::CurrentPosition, m_number),
                               [state, seeks](const PlayerAnswer& answer) {
                                   if (auto held = state.lock()) {
                                       held->positionAsked = false;
                                       if (held->seeks == seeks)
                                           held->position = answer.seconds;
                                   }
                               });
            if (!m_service.IsCurrent(m_generation))
                return 0.0;
        }
        return m_state->position;
    }
    double get_StopTime() override {
        return m_service.IsCurrent(m_generation) ? m_state->stopTime : 0.0;
    }
    void put_CurrentPosition(double seconds) override {
        PlayerRequest request = MakeRequest(PlayerOp::Seek, m_number);
        request.seconds = seconds;
        ++m_state->seeks;
        m_state->position = seconds;
        m_service.Send(m_generation, request);
    }

  private:
    ~RemoteGraph() override {
        m_service.Forget(m_generation, m_number);
        m_service.Send(m_generation, MakeRequest(PlayerOp::Release, m_number));
    }

    void Tell(PlayerOp op, std::initializer_list<std::int64_t> values = {}) {
        PlayerRequest request = MakeRequest(op, m_number);
        std::size_t i = 0;
        for (std::int64_t value : values)
            request.values[i++] = value;
        m_service.Send(m_generation, request);
    }

    RemoteMediaService& m_service;
    std::uint64_t m_generation;
    std::uint32_t m_number;
    std::shared_ptr<RemoteGraphState> m_state = std::make_shared<RemoteGraphState>();
    bool m_loading = false;
};

RemoteMediaService::RemoteMediaService(RemotePlayerSettings settings, IAnswerWait& wait)
    : m_settings(std::move(settings)), m_wait(wait) {}

RemoteMediaService::~RemoteMediaService() {
    EndPlayer();
}

// Starts the player ahead of the first graph. A failure is not reported here, as CreateFilterGraph
// tries again.
void RemoteMediaService::StartPlayer() {
    EnsurePlayer();
}

bool RemoteMediaService::EnsurePlayer() {
    if (m_fd >= 0)
        return true;
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0)
        return false;
    int notices[2];
    if (pipe2(notices, O_CLOEXEC | O_NONBLOCK) != 0) {
        close(pair[0]);
        close(pair[1]);
        return false;
    }
    const char* argv[] = {m_settings.program.c_str(), nullptr};
    const pid_t pid = fork();
    if (pid == 0) {
        // Only calls that are safe between fork and exec.
        prctl(PR_SET_PDEATHSIG, SIGKILL);  // a player never outlives its saver
        signal(SIGPIPE, SIG_DFL);          // the lock ignores it, its programs do not
        if (!HandOnDescriptor(pair[1], kPlayerSocketFd) ||
            !HandOnDescriptor(notices[1], kPlayerNoticeFd))
            _exit(127);
        execv(argv[0], const_cast<char* const*>(argv));
        _exit(127);
    }
    close(pair[1]);
    close(notices[1]);
    if (pid < 0) {
        close(pair[0]);
        close(notices[0]);
        return false;
    }
    m_pid = pid;
    m_fd = pair[0];
    m_noticeFd = notices[0];
    m_watching = false;
    ++m_generation;
    return true;
}

void RemoteMediaService::WatchPlayer() {
    // From the first graph on: the player may start before the event loop exists.
    if (m_watching || m_fd < 0)
        return;
    m_wait.Watch(m_fd, [this] { AnswersArrived(); });
    m_wait.Watch(m_noticeFd, [this] { NoticeArrived(); });
    m_watching = true;
}

void RemoteMediaService::EndPlayer() {
    if (m_watching) {
        m_wait.Unwatch(m_fd);
        m_wait.Unwatch(m_noticeFd);
        m_watching = false;
    }
    m_pending.clear();
    if (m_noticeFd >= 0) {
        close(m_noticeFd);
        m_noticeFd = -1;
    }
    if (m_fd >= 0) {
        close(m_fd);
        m_fd = -1;
    }
    if (m_pid > 0) {
        kill(m_pid, SIGKILL);
        while (waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        m_pid = -1;
    }
}

void RemoteMediaService::Gone(const char* why) {
    LogLine("%s", why);
    EndPlayer();
}

void RemoteMediaService::NoticeArrived() {
    char bytes[64];
    ssize_t got = -1;
    bool noticed = false;
    for (int i = 0; i < kNoticeReadsPerWake && (got = read(m_noticeFd, bytes, sizeof bytes)) > 0;
         ++i) {
        noticed = true;
    }
    if (got == 0) {
        // The player is gone; the socket says so too, and its graphs' next calls find out.
        m_wait.Unwatch(m_noticeFd);
    }
    if (!noticed || !m_onFileEnded)
        return;
    // The saver looks at the positions next: it is told once they are the player's of now.
    std::vector<std::pair<std::uint32_t, std::shared_ptr<RemoteGraphState>>> live;
    for (auto& [key, weak] : m_graphs) {
        if (auto state = weak.lock(); state && key.first == m_generation && !state->positionAsked)
            live.emplace_back(key.second, std::move(state));
    }
    if (live.empty()) {
        m_onFileEnded();
        return;
    }
    for (std::size_t i = 0; i < live.size(); ++i) {
        const bool last = i + 1 == live.size();
        auto& [number, held] = live[i];
        std::weak_ptr<RemoteGraphState> state = held;
        const std::uint64_t seeks = held->seeks;
        held->positionAsked = Send(m_generation, MakeRequest(PlayerOp::CurrentPosition, number),
                                   [this, state, seeks, last](const PlayerAnswer& answer) {
                                       if (auto now = state.lock()) {
                                           now->positionAsked = false;
                                           if (now->seeks == seeks)
                                               now->position = answer.seconds;
                                       }
                                       if (last && m_onFileEnded)
                                           m_onFileEnded();
                                   });
        if (m_fd < 0)
            return;
    }
}

void RemoteMediaService::AnswersArrived() {
    for (int i = 0; i < kAnswersPerWake && m_fd >= 0 && ReadableNow(m_fd); ++i) {
        if (m_pending.empty()) {
            Gone("the player sent what was not asked, or ended: it is ended");
            return;
        }
        const std::optional<PlayerAnswer> answer = ReceiveAnswer(m_fd, m_pending.front().op);
        if (!answer) {
            Gone("the player ended unexpectedly, or sent what does not fit its request");
            return;
        }
        Pending done = std::move(m_pending.front());
        m_pending.pop_front();
        if (done.onAnswer)
            done.onAnswer(*answer);
    }
}

void RemoteMediaService::KeepPictureForNextFile() {
    if (m_fd >= 0)
        Send(m_generation, MakeRequest(PlayerOp::KeepPicture));
}

IGraphBuilder* RemoteMediaService::CreateFilterGraph() {
    if (!EnsurePlayer())
        return nullptr;
    WatchPlayer();
    const std::uint64_t generation = m_generation;
    if (m_withoutSound)
        Send(generation, MakeRequest(PlayerOp::NoSound));
    const auto answer = Call(generation, MakeRequest(PlayerOp::Create));
    if (!answer || !answer->ok)
        return nullptr;
    return new RemoteGraph(*this, generation, static_cast<std::uint32_t>(answer->values[0]));
}

bool RemoteMediaService::Send(std::uint64_t generation, const PlayerRequest& request,
                              OnAnswer onAnswer) {
    if (!IsCurrent(generation))
        return false;
    const auto now = Clock::now();
    if (!m_pending.empty() && !m_waiting &&
        now - m_pending.front().sent > std::chrono::milliseconds(m_settings.answerTimeoutMs)) {
        LogLine("the player did not answer within %d s: it is ended",
                m_settings.answerTimeoutMs / 1000);
        EndPlayer();
        return false;
    }
    if (!SendRequest(m_fd, request)) {
        Gone("the player ended unexpectedly");
        return false;
    }
    m_pending.push_back({request.op, std::move(onAnswer), now});
    return true;
}

std::optional<PlayerAnswer> RemoteMediaService::Call(std::uint64_t generation,
                                                     const PlayerRequest& request) {
    // A load asked for while another waits (from the events handled meanwhile): nothing to ask.
    if (m_waiting)
        return std::nullopt;
    auto answer = std::make_shared<std::optional<PlayerAnswer>>();
    if (!Send(generation, request, [answer](const PlayerAnswer& got) { *answer = got; }))
        return std::nullopt;
    m_waiting = true;
    const IAnswerWait::End end = m_wait.WaitFor(
        [&] { return answer->has_value() || !IsCurrent(generation); }, m_settings.loadTimeoutMs);
    m_waiting = false;
    if (!IsCurrent(generation))
        return std::nullopt;  // ended while we waited
    if (!answer->has_value()) {
        // No answer in time or a wait given up: the player is ended, and the next graph
        // starts another.
        if (end == IAnswerWait::End::TimeUp) {
            LogLine("the player did not answer within %d s: it is ended",
                    m_settings.loadTimeoutMs / 1000);
        }
        EndPlayer();
    }
    return *answer;
}

}  // namespace zelm
