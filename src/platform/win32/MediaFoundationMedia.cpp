// The Media Foundation media service: Media Foundation started once, with the entries found once
// (MediaFoundationEntries.cpp), and one session for every file; the graph itself is
// MediaFoundationGraph.h's.
#include "platform/win32/MediaFoundationMedia.h"

#include "platform/win32/MediaFoundationEntries.h"
#include "platform/win32/MediaFoundationGraph.h"

namespace zelm {

MediaFoundationMediaService::MediaFoundationMediaService() = default;
MediaFoundationMediaService::~MediaFoundationMediaService() = default;

// Media Foundation starts with the first graph and ends with the service.
zelm::IGraphBuilder* MediaFoundationMediaService::CreateFilterGraph() {
    if (!m_run) {
        const MediaFoundationEntries* mf = Entries();
        if (!mf || FAILED(mf->startup(MF_VERSION, MFSTARTUP_FULL)))
            return nullptr;
        m_run = std::make_unique<MediaFoundationRun>(*mf);
    }
    return new MediaFoundationGraph(*m_run);
}

bool ReadMediaFoundationVolume(IBasicAudio& audio, float& amplitude, bool& muted) {
    auto* graph = dynamic_cast<MediaFoundationGraph*>(&audio);
    return graph && graph->ReadVolume(amplitude, muted);
}

}  // namespace zelm
