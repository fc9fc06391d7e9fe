// The full-screen saver's playback: its start, each tick's watch over the current file, the
// move to the next file, its stop, and the size, place and motion of the picture.
#pragma once

#include "player/SharedFunctions.h"

namespace zelm {

class CSaverPlayback : public CSharedFunctions {
  public:
    explicit CSaverPlayback(PlaybackServices services) : CSharedFunctions(services) {}

    // Draws the speeds, reads the playback settings, and plays the first file.
    // The window that hosts playback does its own share first (see CSaverWnd::StartSaver).
    void StartSaver();
    bool OpenAndPlay(const std::string& path);
    void StopPlayback();
    // The playback share of a tick of the window's timer.
    void OnTimer(int id);
    // The player says the current file has ended: the next one starts now, not at the next tick.
    void OnFileEndNotice();
    // The start found nothing in the list that may play (see ListMayPlay): no graph was made and
    // none will be; the saver stays black until input ends it.
    bool NothingToPlay() const { return m_bNothingToPlay; }

    // Placement and motion.
    void PlaceVideo();
    void FitAspect(long videoWidth, long videoHeight);
    void InitMotion();
    void StepPingPong();

    // Settings read at the start.
    int m_nNumFiles = 0;
    bool m_bMaintainAspect = false;
    int m_nVideoSize = 0;
    bool m_bPingPong = false;
    WindowHandle m_hOwner = 0;
    // Whether the pointer is hidden over the picture (a host's window leaves it alone).
    bool m_bHidePointer = true;

    // Geometry: the desktop (all monitors) and the playback area the window covers.
    int m_nDesktopWidth = 0;
    int m_nDesktopHeight = 0;
    int m_nAreaLeft = 0;
    int m_nAreaTop = 0;
    int m_nAreaWidth = 0;
    int m_nAreaHeight = 0;
    // The picture box of the current file, and the ping-pong motion.
    int m_nPictureWidth = 0;
    int m_nPictureHeight = 0;
    int m_nPosX = 0;
    int m_nPosY = 0;
    int m_nSpeedX = 0;
    int m_nSpeedY = 0;
    bool m_bIncreasingX = false;
    bool m_bIncreasingY = false;

  private:
    bool m_bNothingToPlay = false;
    void RedrawSpeeds();
    // Rewinds a list of one or moves to the next file once the current one has ended; false
    // when the tick has nothing more to do (a rewind, or a close request).
    bool MoveOnIfEnded();
};

}  // namespace zelm
