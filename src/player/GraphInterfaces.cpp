/*
 * Fetches the control interfaces of a built graph and gives them back as a group.
 */
#include "player/GraphInterfaces.h"

namespace zelm {

bool GraphInterfaces::QueryInterfaces() {
    // The chain stops at the first null, so the handles after it keep their earlier value;
    // ReleaseInterfaces skips null ones, which lets it clean up after a partial success.
    return (m_pBasicVideo = m_pGraphBuilder->QueryBasicVideo()) &&
           (m_pVideoWindow = m_pGraphBuilder->QueryVideoWindow()) &&
           (m_pBasicAudio = m_pGraphBuilder->QueryBasicAudio()) &&
           (m_pMediaControl = m_pGraphBuilder->QueryMediaControl()) &&
           (m_pMediaPosition = m_pGraphBuilder->QueryMediaPosition());
}

void GraphInterfaces::ReleaseInterfaces() {
    auto release = [](auto*& handle) {
        if (handle) {
            handle->Release();
            handle = nullptr;
        }
    };
    release(m_pBasicVideo);
    release(m_pMediaPosition);
    release(m_pMediaControl);
    release(m_pBasicAudio);
    release(m_pVideoWindow);
    release(m_pGraphBuilder);
}

}  // namespace zelm
