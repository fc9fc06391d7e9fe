/*
 * Runs one loop that waits on two descriptors: the request socket, and a pipe written to whenever
 * work is queued. Posted work and requests thus take turns on the serving thread and never
 * overlap. Each request is looked up as an operation, played on the service or on the graph its
 * number names, and answered before the next is read. The posters hold the address of their
 * PostedWork, which must outlive them.
 */
#include "platform/player/PlayerServer.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <map>

#include "platform/player/PlayerSocket.h"

namespace zelm {

PostedWork::PostedWork() {
    if (pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        m_pipe[0] = m_pipe[1] = -1;
}

PostedWork::~PostedWork() {
    for (int fd : m_pipe) {
        if (fd >= 0)
            close(fd);
    }
}

UiPoster PostedWork::Poster() {
    return [this](std::function<void()> work) {
        {
            std::lock_guard lock(m_mutex);
            m_queue.push_back(std::move(work));
        }
        // Written after the work is queued, so that the woken loop finds it. When the pipe is full
        // the write fails harmlessly: the bytes already there wake the loop.
        const char byte = 1;
        [[maybe_unused]] ssize_t written = write(m_pipe[1], &byte, 1);
    };
}

void PostedWork::RunAll() {
    char bytes[64];
    // The pipe is emptied before the queue is taken: work posted after the swap then leaves its
    // byte behind and wakes the loop again.
    while (read(m_pipe[0], bytes, sizeof bytes) > 0) {
    }
    std::vector<std::function<void()>> work;
    {
        std::lock_guard lock(m_mutex);
        // Taken out under the lock but run without it, so an item may post more work without a
        // deadlock; that runs in the next round.
        work.swap(m_queue);
    }
    for (auto& item : work)
        item();
}

namespace {

// Plays each request as the protocol's table says, one graph (and its interfaces) a number.
class Server {
  public:
    explicit Server(IMediaService& media) : m_media(media) { m_media.CoInitialize(); }
    ~Server() {
        // The graphs let go of their interfaces while the media service is still initialised.
        for (auto& [number, graph] : m_graphs)
            graph.ReleaseInterfaces();
        m_media.CoUninitialize();
    }

    PlayerAnswer Handle(const PlayerRequest& request) {
        PlayerAnswer answer;
        const PlayerOperation& operation =
            *FindPlayerOperation(static_cast<std::uint32_t>(request.op));  // read as known
        switch (operation.target) {
            case Target::Service:
                operation.serve(m_media);
                answer.ok = true;
                return answer;
            case Target::NewGraph:
                return Create();
            case Target::Graph:
            case Target::EndGraph:
                break;
        }
        auto it = m_graphs.find(request.graph);
        if (it == m_graphs.end())
            return answer;
        answer.ok = true;
        if (operation.target == Target::EndGraph) {
            it->second.ReleaseInterfaces();
            m_graphs.erase(it);
        } else {
            operation.play(it->second, request, answer);
        }
        return answer;
    }

  private:
    PlayerAnswer Create() {
        PlayerAnswer answer;
        GraphInterfaces graph;
        graph.m_pGraphBuilder = m_media.CreateFilterGraph();
        if (!graph.m_pGraphBuilder)
            return answer;
        if (!graph.QueryInterfaces()) {
            graph.ReleaseInterfaces();
            return answer;
        }
        // Numbers only count up: after graph 1 is released the next is 2, so a late request for 1
        // finds nothing and is answered with ok false.
        m_graphs[m_next] = graph;
        answer.values[0] = m_next++;
        answer.ok = true;
        return answer;
    }

    IMediaService& m_media;
    std::map<std::uint32_t, GraphInterfaces> m_graphs;
    std::uint32_t m_next = 1;
};

}  // namespace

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
        // A hang-up is read like data: requests still queued are received first, then the end of
        // the stream stops the loop.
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
