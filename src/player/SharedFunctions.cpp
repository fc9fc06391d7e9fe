#include "player/SharedFunctions.h"

#include "settings/Settings.h"

namespace zelm {

CSharedFunctions::CSharedFunctions(PlaybackServices services)
    : m_services(services), m_folders(services.folders) {}

bool CSharedFunctions::BuildGraph(const std::string& path) {
    m_services.media.CoInitialize();
    m_bComInitialized = true;
    // Muted, no sound device is woken at all (a headset, a sound server's profile switch).
    if (m_lVolume <= kSilentVolume)
        m_services.media.PlayWithoutSound();
    m_pGraphBuilder = m_services.media.CreateFilterGraph();
    if (!m_pGraphBuilder)
        return false;
    // Paths of any length are handed over whole: the platform takes them as they are.
    if (!m_pGraphBuilder->RenderFile(path))
        return false;
    return QueryInterfaces();
}

void CSharedFunctions::ReleaseGraph() {
    ReleaseInterfaces();
    if (m_bComInitialized) {
        m_services.media.CoUninitialize();
        m_bComInitialized = false;
    }
}

void CSharedFunctions::LoadVolume() {
    m_lVolume = -RepairVolume(m_services.profile, Reader::kPlayer);
    if (ReadConfigInt(m_services.profile, {Setting::kMute, Reader::kPlayer}) != 0) {
        m_lVolume = kSilentVolume;
    }
}

bool CSharedFunctions::FileHasEnded() {
    const double current = m_pMediaPosition->get_CurrentPosition();
    const double stop = m_pMediaPosition->get_StopTime();
    return current >= stop;
}

}  // namespace zelm
