#include "player/PreviewPlayback.h"

#include "player/Playlist.h"
#include "settings/Settings.h"

namespace zelm {

void CPreviewPlayback::StartPreviewFile(const Rect& rect) {
    if (m_bOpened || m_bLoading)
        return;
    m_services.random.SeedWithTime();
    LoadVolume();
    m_bRandom = ReadConfigInt(m_services.profile, {Setting::kRandom, Reader::kPreview});
    const int numFiles = ReadConfigInt(m_services.profile, {Setting::kNumFiles, Reader::kPreview});
    const std::string path =
        ChoosePreviewEntry(m_services.profile, m_services.random, m_folders, numFiles, m_bRandom);
    // A platform may handle events while the file loads, this preview's ticks among them:
    // those wait for the load.
    m_bLoading = true;
    const bool built = BuildGraph(path);
    m_bLoading = false;
    if (!built) {
        ReleaseGraph();
        m_services.host.PostQuitMessage(0);
        return;
    }
    // The parent's client rectangle starts at 0, 0: right and bottom are its size.
    m_pVideoWindow->put_Owner(m_services.host.OwnWindow());
    m_pVideoWindow->SetWindowPosition(rect.left, rect.top, rect.right, rect.bottom);
    m_pVideoWindow->put_WindowStyle(kPreviewVideoStyle);
    m_pBasicAudio->put_Volume(m_lVolume);
    m_pMediaControl->Run();
    m_bPlaying = true;
    m_bOpened = true;
}

void CPreviewPlayback::EndPreviewPlayback() {
    m_bPlaying = false;
    if (m_pMediaControl)
        m_pMediaControl->Stop();
    if (m_pVideoWindow) {
        m_pVideoWindow->put_Visible(false);
        m_pVideoWindow->put_Owner(0);
    }
    ReleaseGraph();
    m_bOpened = false;
}

void CPreviewPlayback::OnTimer(int id) {
    if (m_bLoading)
        return;
    if (id == kPlaybackTimerId && m_bOpened) {
        if (!m_bPlaying || !FileHasEnded())
            return;
        const int numFiles =
            ReadConfigInt(m_services.profile, {Setting::kNumFiles, Reader::kPreview});
        if (numFiles <= 1 && !EntryIsFolder(m_services.profile, m_folders, 0)) {
            m_pMediaPosition->put_CurrentPosition(0.0);
            return;
        }
        // The last picture stays until the next file's first one replaces it.
        m_services.media.KeepPictureForNextFile();
        EndPreviewPlayback();
    }
    StartPreviewFile(m_rcPreview);
}

void CPreviewPlayback::OnFileEndNotice() {
    if (m_bOpened && m_bPlaying)
        OnTimer(kPlaybackTimerId);
}

}  // namespace zelm
