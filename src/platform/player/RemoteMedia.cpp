/*
 * Plays media in a child process and presents it through the media-graph interfaces. The service
 * starts the player on demand, with a packet socket for requests and a pipe for notices, and
 * RemoteGraph turns each method into one Call on that socket. A call that gets no answer ends the
 * player, and the next CreateFilterGraph starts another. Each start raises the generation number,
 * so graphs of an earlier player are turned away instead of reaching the new one. Calls do not
 * nest: one made while another waits returns nothing.
 */
#include "platform/player/RemoteMedia.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/posix/Log.h"

namespace zelm {

namespace {

// The descriptors the player finds its socket and its pipe of notices on.
constexpr int kPlayerSocketFd = 3;
constexpr int kPlayerNoticeFd = 4;

// True also when the other side has hung up; the read that follows then finds the end.
bool PollReadable(int fd, int timeoutMs) {
    pollfd entry{fd, POLLIN, 0};
    int ready;
    while ((ready = poll(&entry, 1, timeoutMs)) < 0 && errno == EINTR) {
    }
    return ready > 0;
}

}  // namespace

// One object stands for a graph and all its interfaces, and they share one reference count. Each
// Query adds a reference that its caller must release, and the last Release deletes the object,
// which also releases the graph in the player.
class RemoteGraph final : public IGraphBuilder,
                          public IBasicVideo,
                          public IVideoWindow,
                          public IBasicAudio,
                          public IMediaControl,
                          public IMediaPosition {
  public:
    RemoteGraph(RemoteMediaService& service, std::uint64_t generation, std::uint32_t number)
        : m_service(service), m_generation(generation), m_number(number) {}

    void Release() override {
        if (--m_references > 0)
            return;
        if (m_loading) {
            // Released from inside its own load (the saver ended meanwhile): stop waiting,
            // and go once the load has returned.
            m_service.CancelWait();
            return;
        }
        delete this;
    }

    bool RenderFile(const std::string& path) override {
        PlayerRequest request = MakeRequest(PlayerOp::Render, m_number);
        request.path = path;
        m_loading = true;
        const std::optional<PlayerAnswer> answer = m_service.Call(m_generation, request, true);
        m_loading = false;
        // The last reference went away during the wait, and Release left the deletion to this
        // point. No member may be touched after it.
        if (m_references == 0) {
            delete this;
            return false;
        }
        return answer && answer->ok;
    }
    IBasicVideo* QueryBasicVideo() override { return AddRef<IBasicVideo>(); }
    IVideoWindow* QueryVideoWindow() override { return AddRef<IVideoWindow>(); }
    IBasicAudio* QueryBasicAudio() override { return AddRef<IBasicAudio>(); }
    IMediaControl* QueryMediaControl() override { return AddRef<IMediaControl>(); }
    IMediaPosition* QueryMediaPosition() override { return AddRef<IMediaPosition>(); }

    // Without a good answer width and height stay as the caller set them.
    void GetVideoSize(long& width, long& height) override {
        const auto answer = Ask(PlayerOp::VideoSize);
        if (answer && answer->ok) {
            width = static_cast<long>(answer->values[0]);
            height = static_cast<long>(answer->values[1]);
        }
    }

    void put_Owner(WindowHandle owner) override { Ask(PlayerOp::Owner, {owner}); }
    void put_MessageDrain(WindowHandle) override {
        // Input over the picture reaches the owner anyway: the player's windows select none.
    }
    void put_WindowStyle(long style) override { Ask(PlayerOp::Style, {style}); }
    void SetWindowPosition(long left, long top, long width, long height) override {
        Ask(PlayerOp::Position, {left, top, width, height});
    }
    void put_Visible(bool visible) override { Ask(PlayerOp::Visible, {visible ? 1 : 0}); }
    void HideCursor(bool hide) override { Ask(PlayerOp::HideCursor, {hide ? 1 : 0}); }
    void put_Volume(long attenuation) override { Ask(PlayerOp::Volume, {attenuation}); }
    void Run() override { Ask(PlayerOp::Run); }
    void Stop() override { Ask(PlayerOp::Stop); }

    // A player that died has nothing more to play: its file has ended.
    double get_CurrentPosition() override {
        const auto answer = Ask(PlayerOp::CurrentPosition);
        return answer ? answer->seconds : 0.0;
    }
    double get_StopTime() override {
        const auto answer = Ask(PlayerOp::StopTime);
        return answer ? answer->seconds : 0.0;
    }
    void put_CurrentPosition(double seconds) override {
        PlayerRequest request = MakeRequest(PlayerOp::Seek, m_number);
        request.seconds = seconds;
        m_service.Call(m_generation, request, false);
    }

  private:
    // When this graph's player is already gone, Call returns at once and nothing is sent.
    ~RemoteGraph() {
        m_service.Call(m_generation, MakeRequest(PlayerOp::Release, m_number), false);
    }

    template <typename T>
    T* AddRef() {
        ++m_references;
        return this;
    }

    // Sends an operation with up to four values, the size of the request's array; the rest stay 0.
    // The result is empty when the player could not be asked or did not answer.
    std::optional<PlayerAnswer> Ask(PlayerOp op, std::initializer_list<std::int64_t> values = {}) {
        PlayerRequest request = MakeRequest(op, m_number);
        std::size_t i = 0;
        for (std::int64_t value : values)
            request.values[i++] = value;
        return m_service.Call(m_generation, request, false);
    }

    RemoteMediaService& m_service;
    // The player start this graph belongs to; its number means nothing to a later player.
    std::uint64_t m_generation;
    std::uint32_t m_number;
    int m_references = 1;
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
    // SOCK_SEQPACKET keeps each send as one packet, which the protocol relies on to find where a
    // request's path ends.
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0)
        return false;
    int notices[2];
    if (pipe2(notices, O_CLOEXEC | O_NONBLOCK) != 0) {
        close(pair[0]);
        close(pair[1]);
        return false;
    }
    // Built before the fork, so that the child has nothing to allocate.
    const char* argv[] = {m_settings.program.c_str(), nullptr};
    const pid_t pid = fork();
    if (pid == 0) {
        // Only calls that are safe between fork and exec.
        prctl(PR_SET_PDEATHSIG, SIGKILL);  // a player never outlives its saver
        if (dup2(pair[1], kPlayerSocketFd) < 0 || dup2(notices[1], kPlayerNoticeFd) < 0)
            _exit(127);
        // If this fails, the child exits and its socket end closes. EnsurePlayer has no word of it
        // and returns true; the first Call finds out.
        execv(argv[0], const_cast<char* const*>(argv));
        _exit(127);
    }
    // The parent must drop its copies of the child's ends. With them open, the player's death
    // would show neither on the socket nor on the pipe.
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
    m_watchingNotices = false;
    ++m_generation;
    return true;
}

// Can be called in any state, as each part is skipped when already gone. The watch is taken off
// before its descriptor is closed, since the number may be reused. The child is killed and then
// waited for, so that no zombie stays behind.
void RemoteMediaService::EndPlayer() {
    if (m_noticeFd >= 0) {
        if (m_watchingNotices)
            m_wait.Watch(-1, {});
        m_watchingNotices = false;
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

void RemoteMediaService::NoticeArrived() {
    char bytes[64];
    ssize_t got;
    // Reads until the pipe is empty, so several notices waiting together lead to one callback. The
    // loop ends with -1 when the pipe is empty and with 0 when the player's end is closed.
    while ((got = read(m_noticeFd, bytes, sizeof bytes)) > 0) {
    }
    if (got == 0) {
        // A closed pipe stays readable, so a watch left on it would fire again and again.
        m_wait.Watch(-1, {});  // the player is gone; its graph's next call finds out
        m_watchingNotices = false;
    }
    // Not reported while a call is waiting for its answer. A player that is gone is reported like
    // a file that ended.
    if (!m_busy && m_onFileEnded)
        m_onFileEnded();
}

void RemoteMediaService::KeepPictureForNextFile() {
    // Without a running player there is no picture to keep, and none is started for this.
    if (m_fd >= 0)
        Call(m_generation, MakeRequest(PlayerOp::KeepPicture), false);
}

IGraphBuilder* RemoteMediaService::CreateFilterGraph() {
    if (!EnsurePlayer())
        return nullptr;
    // Watched from the first graph on: the player may start before the event loop exists.
    if (!m_watchingNotices) {
        m_wait.Watch(m_noticeFd, [this] { NoticeArrived(); });
        m_watchingNotices = true;
    }
    // Copied before the call, because events handled during the wait may end this player and start
    // another.
    const std::uint64_t generation = m_generation;
    // This takes the long wait, as a player just started must first come up before it can answer.
    const auto answer = Call(generation, MakeRequest(PlayerOp::Create), true);
    if (!answer || !answer->ok)
        return nullptr;
    return new RemoteGraph(*this, generation, static_cast<std::uint32_t>(answer->values[0]));
}

// Sends one request and waits for its answer. With longWait the wait goes through m_wait, which
// can handle events meanwhile; otherwise a plain poll blocks for up to answerTimeoutMs. An empty
// result means the request was not made or the player was lost.
std::optional<PlayerAnswer> RemoteMediaService::Call(std::uint64_t generation,
                                                     const PlayerRequest& request, bool longWait) {
    // A graph of a player that is gone, or a request made while another waits (from the
    // events handled during a load): nothing to ask.
    if (generation != m_generation || m_fd < 0 || m_busy)
        return std::nullopt;
    if (!SendRequest(m_fd, request)) {
        LogLine("the player ended unexpectedly");
        EndPlayer();
        return std::nullopt;
    }
    // Set only around the wait, so that requests from events handled meanwhile are turned away: a
    // second one on the socket could take the first one's answer.
    m_busy = true;
    const int timeout = longWait ? m_settings.loadTimeoutMs : m_settings.answerTimeoutMs;
    const IAnswerWait::End end = longWait                      ? m_wait.WaitReadable(m_fd, timeout)
                                 : PollReadable(m_fd, timeout) ? IAnswerWait::End::Readable
                                                               : IAnswerWait::End::TimeUp;
    m_busy = false;
    if (generation != m_generation || m_fd < 0)
        return std::nullopt;  // ended while we waited
    std::optional<PlayerAnswer> answer =
        end == IAnswerWait::End::Readable ? ReceiveAnswer(m_fd) : std::nullopt;
    if (!answer) {
        // No answer in time, a wait given up, or a player that died: it is ended, and the
        // next graph starts another.
        if (end == IAnswerWait::End::Readable) {
            LogLine("the player ended unexpectedly");
        } else if (end == IAnswerWait::End::TimeUp) {
            LogLine("the player did not answer within %d s: it is ended", timeout / 1000);
        }
        // The player cannot be kept after a missed answer: a late one would be read as the answer
        // to the next request.
        EndPlayer();
    }
    return answer;
}

}  // namespace zelm
