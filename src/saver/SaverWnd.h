// The full-screen saver's window logic: the area it covers, the tick, the input watch, and the
// close with its password rule. The window system is reached through ISaverPlatform.
#pragma once

#include <cstdint>
#include <optional>

#include "base/SystemCommands.h"
#include "base/TickTrace.h"
#include "player/SaverPlayback.h"

namespace zelm {

class CSaverWnd;

// What ends a saver whose work on the media graph has hung: the place to give the pointer back
// and the movement that counts as input.
struct HungWorkWatch {
    Point savedCursor;
    int mouseSensitivity = 0;
};

// How long the media graph's work may keep input waiting before input ends the saver anyway.
inline constexpr int kHungWorkMs = 2000;

// The watch's judgement, fed from aside (one thread) with what the system shows at each look:
// the time, the system's last-input time and the pointer. The first look, as the work begins,
// only notes what it sees: what came before (a slow build the user waited for) is not held
// against it. Input after it, each look against the one before, is remembered and ends the
// saver once the work has run kHungWorkMs, as the input watch would have ended it had its
// thread been free. It counts as the input watch does: a movement past the sensitivity,
// whoever made it, or input that left the pointer where it was (a key or a button).
class HungWorkJudge {
  public:
    HungWorkJudge(const HungWorkWatch& watch, std::uint32_t startMs)
        : m_watch(watch), m_startMs(startMs) {}
    // True: the saver must end now. The first look only notes what it sees.
    bool Look(std::uint32_t nowMs, std::uint32_t lastInput, Point cursor);
    const HungWorkWatch& Watch() const { return m_watch; }

  private:
    HungWorkWatch m_watch;
    std::uint32_t m_startMs;
    bool m_looked = false;
    std::uint32_t m_lastInput = 0;
    Point m_lastCursor;
    bool m_inputSeen = false;  // since the first look, held until the bound is reached
};

class ISaverPlatform {
  public:
    virtual ~ISaverPlatform() = default;
    // A borderless topmost black window, not yet sized, whose messages (input, timer, close)
    // go to window; false when it cannot be made.
    virtual bool CreateTopmostWindow(CSaverWnd& window) = 0;
    virtual WindowHandle Handle() = 0;
    // The bounding rectangle of all monitors (left and top may be negative).
    virtual Rect DesktopClipBox() = 0;
    virtual int ScreenWidth() = 0;  // the primary screen
    virtual int ScreenHeight() = 0;
    // Where the primary screen's top-left corner lies on the desktop: 0,0 on Windows, anywhere
    // on X, where the primary monitor need not be the leftmost.
    virtual Point ScreenOrigin() = 0;
    virtual void MoveWindow(int left, int top, int width, int height) = 0;
    // Lowers (false) or raises (true) the cursor display count; hidden while negative.
    virtual void ShowCursor(bool show) = 0;
    virtual Point GetCursorPos() = 0;
    virtual void SetCursorPos(Point position) = 0;
    // Tells the system whether a screen saver runs; returns the previous state.
    virtual bool SetScreenSaverRunning(bool running) = 0;
    // Arms (or re-arms) the window's timer 1 with the period; 0 stops it.
    virtual void SetTimer(int milliseconds) = 0;
    // Queues a close request for the window; it reaches OnClose later.
    virtual void PostClose() = 0;
    // Takes the window off the screen at once; it is destroyed later.
    virtual void HideWindow() = 0;
    // From now on the process ends by itself once milliseconds have passed, whatever it is
    // doing then, as if its window had been destroyed.
    virtual void EndProcessWithin(int milliseconds) = 0;
    // Destroys the window, which ends the event loop and the process.
    virtual void DestroyWindow() = 0;
    // The media graph's work (the first file's build, and each tick's position read, rewind or
    // change of file) runs on the window's thread, where a graph that hangs would freeze the
    // saver's input. With a watch given, the work starts: the platform looks from aside, about
    // ten times a second, and when a HungWorkJudge says so gives the desktop back (the saver flag
    // cleared, the pointer put back) and ends the process.
    // nullptr: the work is over. Nothing to watch where the graph runs in another process.
    virtual void WatchHungWork(const HungWorkWatch* watch) = 0;
    // Milliseconds on a clock that only goes forward at the pace of real time (never set by the
    // user or the network, and going on while the window's thread is held up), from any origin.
    virtual std::int64_t MonotonicMs() = 0;
};

// The system's screen-saver password check.
class IScreenSaverPassword {
  public:
    virtual ~IScreenSaverPassword() = default;
    // False when the system has no password check at all.
    virtual bool IsAvailable() = 0;
    // Asks for the password over the window; true when the saver may close.
    virtual bool Verify(WindowHandle window) = 0;
    // Whether a check may be there, answered without loading it (where IsAvailable loads a
    // library, this looks for its file).
    virtual bool MayBeAvailable() = 0;
};

inline constexpr int kSaverTickMs = 50;
// How long a close that comes during the media graph's work (a file's load, where events run
// meanwhile) waits for it: a load that ends by then starts its picture before the prompt opens,
// which would keep it waiting for as long as the prompt is open; a longer one, hanging perhaps,
// holds up the prompt no further.
inline constexpr int kCloseWaitsForWorkMs = 500;
inline constexpr int kTicksPerSecond = 1000 / kSaverTickMs;
class CSaverWnd : public CSaverPlayback, private IPlaybackHost {
  public:
    CSaverWnd(ISaverPlatform& platform, IScreenSaverPassword& password, IMediaService& media,
              CProfile& profile, IRandom& random, IFolderReader& folders);

    bool CreateSaverWindow();
    // Tells the system a saver runs, saves the pointer and reads the dismissal settings, then
    // starts playback.
    void StartSaver();
    void StartTimer() override;
    void StopTimer() override;
    void RequestClose() override;
    bool CheckPassword(WindowHandle window);

    // Messages.
    void OnTimer(int id);
    void OnClose();
    // Ends the saver at once without a password: the system's request to end it.
    void EndWithoutPassword();
    // Input watch.
    void OnMouseMove();
    void OnActivate(bool active);
    void OnKeyOrButtonDown();
    // The monitors or the screen's size changed: the area is measured again, the window moved
    // onto it and the picture placed in it anew.
    void OnDisplayChange();
    // True when the system command is swallowed.
    bool OnSysCommand(std::uintptr_t command);

    Rect m_rcDesktop;
    // Dismissal settings read at the start, and the state the close gives back.
    int m_nPasswordDelay = 0;
    int m_nMouseSensitivity = 0;
    bool m_bPrevSaverRunning = false;
    Point m_ptSavedCursor;
    bool m_bStopOnClose = true;
    bool m_bIgnoreInput = true;
    Point m_ptLastCursor;
    // The ticks handled, caught up with the monotonic clock: a tick the thread was too busy to
    // take still counts.
    std::int64_t m_nTicks = 0;
    TickTrace m_tickTrace;

  private:
    void OnCreate();
    // The area from the monitors and the settings; the window is moved onto it.
    void MeasureArea();
    void MovementCheck();
    // Moves the cursor out of the way, onto the last pixel of the area the window covers.
    void ParkCursor();
    // The close's end: the desktop given back, then the graph and the window torn down.
    void Finish();
    void TearDown();
    // The ticks the monotonic clock has counted since the saver started.
    std::int64_t ClockTicks() const;
    bool PasswordDue() const;
    // Runs the media graph's work under the platform's watch, unless a password may be asked:
    // ending the process then would open the saver without it. A close that comes meanwhile
    // waits for the work's end, or until the work is overdue (kCloseWaitsForWorkMs).
    template <typename Work>
    void Watched(Work work);
    bool WorkOverdue() const;

    // IPlaybackHost
    WindowHandle OwnWindow() override { return m_platform.Handle(); }
    bool SetScreenSaverRunning(bool running) override {
        m_bPrevSaverRunning = m_platform.SetScreenSaverRunning(running);
        return m_bPrevSaverRunning;
    }
    void PostQuitMessage(int) override { m_platform.DestroyWindow(); }

    ISaverPlatform& m_platform;
    IScreenSaverPassword& m_password;
    bool m_bCheckingPassword = false;
    std::optional<bool> m_bPasswordMayBeAsked;  // asked once the password is due
    std::optional<std::int64_t> m_nStartMs;     // the monotonic clock at the start
    bool m_bStarting = false;  // the first file's load, with ticks and input going on
    bool m_bInWork = false;    // the graph's work runs (see Watched)
    std::int64_t m_nWorkStartMs = 0;
    bool m_bCloseHeld = false;  // a close waits for the work (see kCloseWaitsForWorkMs)
    bool m_bClosed = false;     // the close was accepted: nothing more but the teardown
};

}  // namespace zelm
