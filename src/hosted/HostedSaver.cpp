#include "hosted/HostedSaver.h"

#include "settings/Settings.h"

namespace zelm {

namespace {
constexpr int kHostedTickMs = 50;  // the full-screen saver's tick
}

CHostedSaver::CHostedSaver(IHostedPlatform& platform, IMediaService& media, CProfile& profile,
                           IRandom& random, IFolderReader& folders)
    : CSaverPlayback({media, profile, random, *this, folders}), m_platform(platform) {
    m_bHidePointer = false;  // the host decides about the pointer
}

bool CHostedSaver::Open(WindowHandle host) {
    if (!m_platform.OpenHost(host))
        return false;
    m_opened = true;
    // One host window per monitor: with "MMonitors" off only the primary one plays, and only
    // the primary one is heard in any case.
    m_primary = m_platform.OnPrimaryMonitor();
    m_plays = m_primary ||
              ReadConfigInt(m_services.profile, {Setting::kMultiMonitors, Reader::kPlayer}) != 0;
    return true;
}

bool CHostedSaver::Start(WindowHandle host) {
    if (!m_opened && !Open(host))
        return false;
    if (!m_platform.MakeWindow())
        return false;
    TakeArea(m_platform.HostSize());
    m_platform.SetTimer(kHostedTickMs);
    if (!m_plays)
        return true;
    StartSaver();
    if (!m_primary) {
        m_lVolume = kSilentVolume;
        if (m_pBasicAudio)
            m_pBasicAudio->put_Volume(m_lVolume);
    }
    return true;
}

void CHostedSaver::TakeArea(Size size) {
    m_size = size;
    m_nDesktopWidth = m_nAreaWidth = size.width;
    m_nDesktopHeight = m_nAreaHeight = size.height;
    m_nAreaLeft = m_nAreaTop = 0;
}

void CHostedSaver::OnTick() {
    m_tickTrace.Tick();
    const Size size = m_platform.HostSize();
    if (size.width > 0 && size.height > 0 && !(size == m_size)) {
        TakeArea(size);
        m_platform.Resize(size);
        if (m_bPlaying)
            PlaceVideo();
    }
    OnTimer(kPlaybackTimerId);
}

}  // namespace zelm
