// The player process's side: requests read from the socket are played on a media service of
// this process, one graph per number, and answered in order.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

#include "base/UiPoster.h"
#include "player/MediaGraph.h"

namespace zelm {

// Work other threads hand to the serving loop (the player's event callbacks).
class PostedWork {
  public:
    PostedWork();
    ~PostedWork();
    PostedWork(const PostedWork&) = delete;
    PostedWork& operator=(const PostedWork&) = delete;
    UiPoster Poster();
    int WakeFd() const { return m_pipe[0]; }
    void RunAll();

  private:
    std::mutex m_mutex;
    std::vector<std::function<void()>> m_queue;
    int m_pipe[2] = {-1, -1};
};

// Serves until the other side closes the socket; returns the process's exit status.
int ServePlayer(int fd, IMediaService& media, PostedWork& posted);

}  // namespace zelm
