/*
 * Plays the list one file at a time: opens a file, checks on each tick or end notice whether it is
 * over, then tears its graph down and opens the next. StartSaver must come first, as it sets the
 * owner window, volume and settings that later calls use. A file that will not open is not
 * skipped; it ends the saver through a close request.
 */
#include "player/SaverPlayback.h"

#include "player/Playlist.h"
#include "settings/Settings.h"

namespace zelm {

void CSaverPlayback::StartSaver() {
    IPlaybackHost& host = m_services.host;
    CProfile& profile = m_services.profile;
    InitMotion();

    m_nNumFiles = ReadConfigInt(profile, {Setting::kNumFiles, Reader::kPlayer});
    m_bRandom = ReadConfigInt(profile, {Setting::kRandom, Reader::kPlayer});
    m_bMaintainAspect = ReadConfigInt(profile, {Setting::kMaintainAspect, Reader::kPlayer}) == 1;
    m_nVideoSize = ReadConfigInt(profile, {Setting::kVideoSize, Reader::kPlayer});
    m_bPingPong = m_nVideoSize == 2;
    LoadVolume();

    m_hOwner = host.OwnWindow();
    // As a first file that cannot be opened leaves it, without a graph ever being made.
    if (!ListMayPlay(profile, m_folders, m_nNumFiles)) {
        m_bNothingToPlay = true;
        m_services.media.NothingToPlay();
        host.SetScreenSaverRunning(false);
        host.RequestClose();
        return;
    }
    const std::string path =
        ChooseFirstEntry(profile, m_services.random, m_folders, m_nNumFiles, m_bRandom);
    OpenAndPlay(path);
}

bool CSaverPlayback::OpenAndPlay(const std::string& path) {
    if (m_bOpened)
        return true;
    // Set before the build and left set if that fails, so a further call opens nothing until
    // StopPlayback has cleared it.
    m_bOpened = true;
    if (!BuildGraph(path)) {
        ReleaseGraph();
        m_services.host.SetScreenSaverRunning(false);
        m_services.host.RequestClose();
        return false;
    }
    PlaceVideo();
    m_pVideoWindow->put_Owner(m_hOwner);
    m_pBasicAudio->put_Volume(m_lVolume);
    m_pVideoWindow->put_MessageDrain(m_hOwner);
    m_pVideoWindow->put_WindowStyle(kSaverVideoStyle);
    if (m_bHidePointer)
        m_pVideoWindow->HideCursor(true);
    m_pMediaControl->Run();
    m_bPlaying = true;
    return true;
}

void CSaverPlayback::StopPlayback() {
    if (m_bPlaying) {
        m_bPlaying = false;
        m_services.host.StopTimer();
    }
    // The window is hidden and let go before ReleaseGraph gives up these interfaces; the null
    // tests let this run when no graph is held.
    if (m_pVideoWindow) {
        m_pVideoWindow->put_Visible(false);
        m_pVideoWindow->HideCursor(false);
    }
    if (m_pMediaControl)
        m_pMediaControl->Stop();
    if (m_pVideoWindow)
        m_pVideoWindow->put_Owner(0);
    ReleaseGraph();
    m_bOpened = false;
}

void CSaverPlayback::OnTimer(int id) {
    if (id != kPlaybackTimerId || !m_bPlaying)
        return;
    // True covers both a file still running and a next one just started; after a rewind or a
    // failed open the picture does not step on this tick.
    if (MoveOnIfEnded() && m_bPingPong)
        StepPingPong();
}

void CSaverPlayback::OnFileEndNotice() {
    if (m_bPlaying)
        MoveOnIfEnded();
}

bool CSaverPlayback::MoveOnIfEnded() {
    if (!FileHasEnded())
        return true;
    if (m_nNumFiles == 1 && !EntryIsFolder(m_services.profile, m_folders, 0)) {
        m_pMediaPosition->put_CurrentPosition(0.0);
        return false;
    }
    m_services.host.StopTimer();
    m_pMediaControl->Stop();
    m_bPlaying = false;
    // The last picture stays until the next file's first one replaces it.
    m_services.media.KeepPictureForNextFile();
    // Must run before OpenAndPlay, which does nothing while m_bOpened is set. With m_bPlaying
    // already false, it does not stop the timer again.
    StopPlayback();
    const std::string path =
        ChooseNextEntry(m_services.profile, m_services.random, m_folders, m_nNumFiles, m_bRandom);
    if (!OpenAndPlay(path))
        return false;  // the close request is pending
    m_services.host.StartTimer();
    return true;
}

}  // namespace zelm
