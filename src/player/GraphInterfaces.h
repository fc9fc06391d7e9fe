// The interfaces of one built graph, held together: whoever builds a graph asks it for the
// five control interfaces once, keeps them beside the graph and gives them back together.
#pragma once

#include "player/MediaGraph.h"

namespace zelm {

struct GraphInterfaces {
    IGraphBuilder* m_pGraphBuilder = nullptr;
    IVideoWindow* m_pVideoWindow = nullptr;
    IBasicVideo* m_pBasicVideo = nullptr;
    IMediaControl* m_pMediaControl = nullptr;
    IMediaPosition* m_pMediaPosition = nullptr;
    IBasicAudio* m_pBasicAudio = nullptr;

    // Asks m_pGraphBuilder for the five, in the order playback has always asked; false at the
    // first the graph does not offer (those asked before stay held).
    bool QueryInterfaces();
    // Gives back every interface held, the graph last, and forgets them; a second call does
    // nothing.
    void ReleaseInterfaces();
};

}  // namespace zelm
