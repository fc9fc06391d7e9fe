// The Media Foundation media service: each graph starts Media Foundation, with the entries
// found once (MediaFoundationEntries.cpp); the graph itself is MediaFoundationGraph.h's.
#include "platform/win32/MediaFoundationMedia.h"

#include "platform/win32/MediaFoundationEntries.h"
#include "platform/win32/MediaFoundationGraph.h"

namespace zelm {

zelm::IGraphBuilder* MediaFoundationMediaService::CreateFilterGraph() {
    const MediaFoundationEntries* mf = Entries();
    if (!mf || FAILED(mf->startup(MF_VERSION, MFSTARTUP_FULL)))
        return nullptr;
    return new MediaFoundationGraph(*mf);
}

bool ReadMediaFoundationVolume(IBasicAudio& audio, float& amplitude, bool& muted) {
    auto* graph = dynamic_cast<MediaFoundationGraph*>(&audio);
    return graph && graph->ReadVolume(amplitude, muted);
}

}  // namespace zelm
