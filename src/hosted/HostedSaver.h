// The screen saver played into a window that a screen-saver host owns (XScreenSaver, xsecurelock):
// the full-screen saver's playback, placement and motion with the host's window as the screen.
// The host locks, grabs and asks for passwords; this only plays. It never ends on its own: an
// empty list, a file that fails or a monitor that stays dark leave it black until the host ends
// it, since hosts start a hack that ends again.
#pragma once

#include "base/Geometry.h"
#include "base/TickTrace.h"
#include "player/SaverPlayback.h"

namespace zelm {

class IHostedPlatform {
  public:
    virtual ~IHostedPlatform() = default;
    // Finds the host window (0: the root window); false when it does not exist.
    virtual bool OpenHost(WindowHandle host) = 0;
    // A black child window over the whole host window that OpenHost found.
    virtual bool MakeWindow() = 0;
    virtual WindowHandle Handle() = 0;
    // The host window's current size.
    virtual Size HostSize() = 0;
    // Resizes our window to the size.
    virtual void Resize(Size size) = 0;
    // True when the host window's centre lies on the primary monitor.
    virtual bool OnPrimaryMonitor() = 0;
    // Starts the tick that calls CHostedSaver::OnTick.
    virtual void SetTimer(int milliseconds) = 0;
};

class CHostedSaver : public CSaverPlayback, private IPlaybackHost {
  public:
    CHostedSaver(IHostedPlatform& platform, IMediaService& media, CProfile& profile,
                 IRandom& random, IFolderReader& folders);

    // Finds the host window and decides whether this instance plays; false when the window
    // does not exist. Comes before anything else, so that only a player that will play is
    // started, and started early.
    bool Open(WindowHandle host);
    // With "MMonitors" off only the instance on the primary monitor plays; the others stay
    // black. Known once Open succeeded.
    bool Plays() const { return m_plays; }
    // Makes the window and starts playing (opening the host first if Open was not called);
    // false when the host window does not exist.
    bool Start(WindowHandle host);
    // Follows the host window's size, then does the saver's tick.
    void OnTick();

  private:
    void TakeArea(Size size);

    // IPlaybackHost: the host's window is the screen; nothing of the desktop is touched.
    WindowHandle OwnWindow() override { return m_platform.Handle(); }
    bool SetScreenSaverRunning(bool) override { return false; }
    void StartTimer() override {}  // the tick runs for the whole life
    void StopTimer() override {}
    void RequestClose() override {}  // a file that fails leaves the window black
    void PostQuitMessage(int) override {}

    IHostedPlatform& m_platform;
    bool m_opened = false;
    bool m_primary = true;
    bool m_plays = false;
    Size m_size;
    TickTrace m_tickTrace;
};

}  // namespace zelm
