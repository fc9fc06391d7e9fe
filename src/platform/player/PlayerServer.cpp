/*
 * Runs the player's loop: it waits for requests on the socket and for work posted by other
 * threads, and handles both on the one thread that calls ServePlayer. Each request is looked up by
 * graph number, carried out on the media service and answered before the next is read. Posted work
 * waits in a locked queue, and a byte in a pipe wakes the loop. When the loop ends, the graphs
 * still held are released before the media service is uninitialized.
 */
#include "platform/player/PlayerServer.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <map>

#include "platform/player/PlayerProtocol.h"

namespace zelm {

PostedWork::PostedWork() {
    // Both ends are non-blocking: RunAll can drain the pipe until it is empty, and a poster never
    // stalls on a full one. After a failure, -1 is a descriptor that poll ignores and the
    // destructor skips.
    if (pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        m_pipe[0] = m_pipe[1] = -1;
}

PostedWork::~PostedWork() {
    for (int fd : m_pipe) {
        if (fd >= 0)
            close(fd);
    }
}

// The returned function keeps a pointer to this object, so the object must outlive every copy of
// it.
UiPoster PostedWork::Poster() {
    return [this](std::function<void()> work) {
        {
            std::lock_guard lock(m_mutex);
            m_queue.push_back(std::move(work));
        }
        // The work is queued before the byte is written, so the woken loop finds it. A write that
        // fails on a full pipe loses nothing, as the bytes already there wake the loop.
        const char byte = 1;
        [[maybe_unused]] ssize_t written = write(m_pipe[1], &byte, 1);
    };
}

void PostedWork::RunAll() {
    char bytes[64];
    // The pipe is emptied before the queue is taken. The other way round, work posted in between
    // would lose its byte and lie there until the next post.
    while (read(m_pipe[0], bytes, sizeof bytes) > 0) {
    }
    std::vector<std::function<void()>> work;
    {
        std::lock_guard lock(m_mutex);
        // The items run after the lock is released, so an item may post more work without
        // deadlock; that work runs on the next wake-up.
        work.swap(m_queue);
    }
    for (auto& item : work)
        item();
}

namespace {

// One graph of the service and the interfaces asked of it so far.
struct HeldGraph {
    IGraphBuilder* builder = nullptr;
    IBasicVideo* video = nullptr;
    IVideoWindow* window = nullptr;
    IBasicAudio* audio = nullptr;
    IMediaControl* control = nullptr;
    IMediaPosition* position = nullptr;

    // Each interface is asked for on first use and kept until ReleaseAll. A null result is not
    // remembered, so the next request asks again.
    IBasicVideo* Video() { return video ? video : (video = builder->QueryBasicVideo()); }
    IVideoWindow* Window() { return window ? window : (window = builder->QueryVideoWindow()); }
    IBasicAudio* Audio() { return audio ? audio : (audio = builder->QueryBasicAudio()); }
    IMediaControl* Control() {
        return control ? control : (control = builder->QueryMediaControl());
    }
    IMediaPosition* Position() {
        return position ? position : (position = builder->QueryMediaPosition());
    }
    void ReleaseAll() {
        // The builder comes last, after the interfaces that were obtained from it.
        for (IGraphObject* object : std::initializer_list<IGraphObject*>{
                 video, window, audio, control, position, builder}) {
            if (object)
                object->Release();
        }
    }
};

class Server {
  public:
    explicit Server(IMediaService& media) : m_media(media) { m_media.CoInitialize(); }
    ~Server() {
        for (auto& [number, graph] : m_graphs)
            graph.ReleaseAll();
        m_media.CoUninitialize();
    }

    // Create and KeepPicture need no existing graph and are handled first. For the rest, an
    // unknown number gives ok false. A missing interface still gives ok true, except for
    // VideoSize.
    PlayerAnswer Handle(const PlayerRequest& request) {
        PlayerAnswer answer;
        if (request.op == PlayerOp::Create) {
            if (IGraphBuilder* builder = m_media.CreateFilterGraph()) {
                m_graphs[m_next].builder = builder;
                // Numbers start at 1 and are not reused after a Release, so a late request cannot
                // reach a newer graph.
                answer.values[0] = m_next++;
                answer.ok = true;
            }
            return answer;
        }
        if (request.op == PlayerOp::KeepPicture) {
            m_media.KeepPictureForNextFile();
            answer.ok = true;
            return answer;
        }
        auto it = m_graphs.find(request.graph);
        if (it == m_graphs.end())
            return answer;
        HeldGraph& graph = it->second;
        const auto* v = request.values;
        answer.ok = true;
        switch (request.op) {
            case PlayerOp::Render:
                answer.ok = graph.builder->RenderFile(request.path);
                break;
            case PlayerOp::VideoSize: {
                // The -1 values show whether a size was filled in: without a video interface they
                // stay, and the answer is ok false.
                long width = -1, height = -1;
                if (IBasicVideo* video = graph.Video())
                    video->GetVideoSize(width, height);
                answer.ok = width >= 0 && height >= 0;
                answer.values[0] = width;
                answer.values[1] = height;
                break;
            }
            case PlayerOp::Owner:
                if (auto* window = graph.Window())
                    window->put_Owner(static_cast<WindowHandle>(v[0]));
                break;
            case PlayerOp::Style:
                if (auto* window = graph.Window())
                    window->put_WindowStyle(static_cast<long>(v[0]));
                break;
            case PlayerOp::Position:
                if (auto* window = graph.Window())
                    window->SetWindowPosition(static_cast<long>(v[0]), static_cast<long>(v[1]),
                                              static_cast<long>(v[2]), static_cast<long>(v[3]));
                break;
            case PlayerOp::Visible:
                if (auto* window = graph.Window())
                    window->put_Visible(v[0] != 0);
                break;
            case PlayerOp::HideCursor:
                if (auto* window = graph.Window())
                    window->HideCursor(v[0] != 0);
                break;
            case PlayerOp::Volume:
                if (auto* audio = graph.Audio())
                    audio->put_Volume(static_cast<long>(v[0]));
                break;
            case PlayerOp::Run:
                if (auto* control = graph.Control())
                    control->Run();
                break;
            case PlayerOp::Stop:
                if (auto* control = graph.Control())
                    control->Stop();
                break;
            case PlayerOp::CurrentPosition:
                if (auto* position = graph.Position())
                    answer.seconds = position->get_CurrentPosition();
                break;
            case PlayerOp::StopTime:
                if (auto* position = graph.Position())
                    answer.seconds = position->get_StopTime();
                break;
            case PlayerOp::Seek:
                if (auto* position = graph.Position())
                    position->put_CurrentPosition(request.seconds);
                break;
            case PlayerOp::Release:
                graph.ReleaseAll();
                // This ends the life of graph and it; nothing below may use them.
                m_graphs.erase(it);
                break;
            default:
                answer.ok = false;
                break;
        }
        return answer;
    }

  private:
    IMediaService& m_media;
    std::map<std::uint32_t, HeldGraph> m_graphs;
    std::uint32_t m_next = 1;
};

}  // namespace

// Returns 0 when no valid request can be read or an answer cannot be sent, and 1 when poll itself
// fails.
int ServePlayer(int fd, IMediaService& media, PostedWork& posted) {
    Server server(media);
    while (true) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {posted.WakeFd(), POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return 1;
        }
        if (fds[1].revents & POLLIN)
            posted.RunAll();
        // A hang-up or error also goes to ReceiveRequest, which reads any request still queued and
        // otherwise reports the end. Testing POLLIN alone could leave the loop spinning on a
        // closed socket.
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            std::optional<PlayerRequest> request = ReceiveRequest(fd);
            if (!request)
                return 0;  // the saver is gone
            if (!SendAnswer(fd, server.Handle(*request)))
                return 0;
        }
    }
}

}  // namespace zelm
