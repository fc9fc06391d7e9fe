// A graph that is one object with every interface (the Linux player, the proxy of a player
// process, Media Foundation's graph): each query hands out the object itself with one more
// reference, and the last Release ends it.
#pragma once

#include "player/MediaGraph.h"

namespace zelm {

class WholeGraph : public IGraphBuilder,
                   public IBasicVideo,
                   public IVideoWindow,
                   public IBasicAudio,
                   public IMediaControl,
                   public IMediaPosition {
  public:
    WholeGraph() = default;
    WholeGraph(const WholeGraph&) = delete;
    WholeGraph& operator=(const WholeGraph&) = delete;

    void Release() final {
        if (--m_references == 0)
            LastReleased();
    }
    IBasicVideo* QueryBasicVideo() final { return Reference(); }
    IVideoWindow* QueryVideoWindow() final { return Reference(); }
    IBasicAudio* QueryBasicAudio() final { return Reference(); }
    IMediaControl* QueryMediaControl() final { return Reference(); }
    IMediaPosition* QueryMediaPosition() final { return Reference(); }

  protected:
    virtual ~WholeGraph() = default;
    // Called once, when the last reference has gone; ends the graph unless a graph busy in a
    // call of its own waits to end itself when that call returns (see Released).
    virtual void LastReleased() { delete this; }
    bool Released() const { return m_references == 0; }

  private:
    WholeGraph* Reference() {
        ++m_references;
        return this;
    }

    int m_references = 1;
};

}  // namespace zelm
