#include "saver/SaverWnd.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "settings/Settings.h"

namespace zelm {

CSaverWnd::CSaverWnd(ISaverPlatform& platform, IScreenSaverPassword& password, IMediaService& media,
                     CProfile& profile, IRandom& random, IFolderReader& folders)
    : CSaverPlayback({media, profile, random, *this, folders}),
      m_platform(platform),
      m_password(password) {}

bool CSaverWnd::CreateSaverWindow() {
    const bool created = m_platform.CreateTopmostWindow(*this);
    if (created)
        OnCreate();
    m_platform.ShowCursor(false);
    return created;
}

template <typename Work>
void CSaverWnd::Watched(Work work) {
    // A tick handled inside the work (an event loop run while a load waits) is part of it.
    if (m_bInWork) {
        work();
        return;
    }
    m_bInWork = true;
    m_nWorkStartMs = m_platform.MonotonicMs();
    // Once due, the answer stands for the run: the check's file does not come and go.
    if (PasswordDue() && !m_bPasswordMayBeAsked)
        m_bPasswordMayBeAsked = m_password.MayBeAvailable();
    if (PasswordDue() && *m_bPasswordMayBeAsked) {
        work();
    } else {
        const HungWorkWatch watch{m_ptSavedCursor, m_nMouseSensitivity};
        m_platform.WatchHungWork(&watch);
        work();
        m_platform.WatchHungWork(nullptr);
    }
    m_bInWork = false;
    // A close accepted during the work (a message sent while a graph call waited) lets go of
    // the graph only now that its call has returned.
    if (m_bClosed) {
        TearDown();
        return;
    }
    if (std::exchange(m_bCloseHeld, false))
        m_platform.PostClose();
}

bool CSaverWnd::WorkOverdue() const {
    return m_platform.MonotonicMs() - m_nWorkStartMs >= kCloseWaitsForWorkMs;
}

void CSaverWnd::StartSaver() {
    SetScreenSaverRunning(true);
    m_ptSavedCursor = m_platform.GetCursorPos();
    m_nPasswordDelay =
        ReadConfigInt(m_services.profile, {Setting::kPasswordDelay, Reader::kPlayer});
    m_nMouseSensitivity =
        ReadConfigInt(m_services.profile, {Setting::kMouseSensitivity, Reader::kPlayer});
    m_nStartMs = m_platform.MonotonicMs();
    // Before the watch of the first file's work begins: the watch holds no movement of the
    // saver's own against it.
    ParkCursor();
    // The first file's load may take long (a share that stopped answering): where events run
    // meanwhile, the ticks already count and input already closes.
    StartTimer();
    m_bStarting = true;
    Watched([this] { CSaverPlayback::StartSaver(); });
    m_bStarting = false;
}

bool HungWorkJudge::Look(std::uint32_t nowMs, std::uint32_t lastInput, Point cursor) {
    const bool first = !m_looked;
    m_looked = true;
    const bool inputSince = lastInput != m_lastInput;
    const int dx = std::abs(cursor.x - m_lastCursor.x);
    const int dy = std::abs(cursor.y - m_lastCursor.y);
    m_lastInput = lastInput;
    m_lastCursor = cursor;
    const bool moved = dx > m_watch.mouseSensitivity || dy > m_watch.mouseSensitivity;
    if (!first && (moved || (inputSince && dx == 0 && dy == 0)))
        m_inputSeen = true;
    return m_inputSeen && nowMs - m_startMs >= static_cast<std::uint32_t>(kHungWorkMs);
}

void CSaverWnd::OnCreate() {
    MeasureArea();
    m_nPosX = 0;
    m_nPosY = 0;
}

void CSaverWnd::OnDisplayChange() {
    MeasureArea();
    if (m_bPlaying && m_pVideoWindow)
        PlaceVideo();
}

void CSaverWnd::MeasureArea() {
    m_rcDesktop = m_platform.DesktopClipBox();
    m_nDesktopWidth = m_rcDesktop.right - m_rcDesktop.left;
    m_nDesktopHeight = m_rcDesktop.bottom - m_rcDesktop.top;
    if (ReadConfigInt(m_services.profile, {Setting::kMultiMonitors, Reader::kPlayer})) {
        m_nAreaLeft = m_rcDesktop.left;
        m_nAreaTop = m_rcDesktop.top;
        m_nAreaWidth = m_nDesktopWidth;
        m_nAreaHeight = m_nDesktopHeight;
    } else {
        const Point origin = m_platform.ScreenOrigin();
        m_nAreaLeft = origin.x;
        m_nAreaTop = origin.y;
        m_nAreaWidth = m_platform.ScreenWidth();
        m_nAreaHeight = m_platform.ScreenHeight();
    }
    m_platform.MoveWindow(m_nAreaLeft, m_nAreaTop, m_nAreaWidth, m_nAreaHeight);
}

void CSaverWnd::StartTimer() {
    if (m_bTimerSet)
        StopTimer();
    m_platform.SetTimer(kSaverTickMs);
    m_bTimerSet = true;
}

// The timer keeps running: ticks go on being counted through file changes.
void CSaverWnd::StopTimer() {
    m_bTimerSet = false;
}

// Playback's close, on a file that cannot be opened: the first one leaves the saver up, black,
// until input ends it.
void CSaverWnd::RequestClose() {
    if (!m_bStarting)
        m_platform.PostClose();
}

void CSaverWnd::OnTimer(int id) {
    if (id != kPlaybackTimerId || m_bClosed)
        return;
    m_nTicks = std::max(m_nTicks + 1, ClockTicks());
    m_tickTrace.Tick();
    m_bIgnoreInput = false;
    // With nothing to play, the tick that lets input count is the last: nothing else waits for
    // one (the password's delay is read from the clock when input comes).
    if (NothingToPlay()) {
        m_platform.SetTimer(0);
        return;
    }
    Watched([this, id] { CSaverPlayback::OnTimer(id); });
    // A tick inside the graph's work: a close held for it waits no longer once it is overdue.
    if (m_bCloseHeld && WorkOverdue()) {
        m_bCloseHeld = false;
        OnClose();
    }
}

void CSaverWnd::MovementCheck() {
    const Point now = m_platform.GetCursorPos();
    const int dx = std::abs(now.x - m_ptLastCursor.x);
    const int dy = std::abs(now.y - m_ptLastCursor.y);
    if ((dx > m_nMouseSensitivity || dy > m_nMouseSensitivity) && !m_bIgnoreInput)
        m_platform.PostClose();
    m_ptLastCursor = now;
}

void CSaverWnd::OnMouseMove() {
    MovementCheck();
}

void CSaverWnd::OnActivate(bool active) {
    if (!active)
        MovementCheck();
}

void CSaverWnd::OnKeyOrButtonDown() {
    if (!m_bIgnoreInput)
        m_platform.PostClose();
}

bool CSaverWnd::OnSysCommand(std::uintptr_t command) {
    return command == kScScreenSave || command == kScClose;
}

// The last pixel inside the area: one further lies on another monitor where one adjoins, and
// the cursor would show there.
void CSaverWnd::ParkCursor() {
    m_platform.SetCursorPos({m_nAreaLeft + m_nAreaWidth - 1, m_nAreaTop + m_nAreaHeight - 1});
}

void CSaverWnd::OnClose() {
    if (m_bClosed)
        return;
    if (m_bIgnoreInput || m_bCheckingPassword) {
        ParkCursor();
        return;
    }
    if (m_bInWork && !WorkOverdue()) {
        m_bCloseHeld = true;
        return;
    }
    m_bIgnoreInput = true;
    m_bCheckingPassword = true;
    const bool ok = CheckPassword(m_hOwner);
    m_bCheckingPassword = false;
    if (!ok) {
        m_bIgnoreInput = false;
        return;
    }
    Finish();
}

void CSaverWnd::EndWithoutPassword() {
    m_bIgnoreInput = true;
    Finish();
}

void CSaverWnd::Finish() {
    m_bClosed = true;
    SetScreenSaverRunning(false);
    m_platform.ShowCursor(true);
    m_platform.SetCursorPos(m_ptSavedCursor);
    // A media graph can hang in its stop or release (a third-party filter, a renderer that
    // deadlocks), and hiding the window can wait on the graph's own window: the end is bounded
    // first, the desktop is back before the graph is touched, and the process ends anyway once
    // the bound has passed.
    m_platform.EndProcessWithin(kCloseBoundMs);
    m_platform.HideWindow();
    // Inside the graph's work the graph is in a call of its own: it goes once that returns.
    if (!m_bInWork)
        TearDown();
}

void CSaverWnd::TearDown() {
    if (m_bStopOnClose) {
        m_bStopOnClose = false;
        StopPlayback();
    }
    m_platform.DestroyWindow();
}

std::int64_t CSaverWnd::ClockTicks() const {
    return m_nStartMs ? (m_platform.MonotonicMs() - *m_nStartMs) / kSaverTickMs : 0;
}

bool CSaverWnd::PasswordDue() const {
    const std::int64_t ticks = std::max(m_nTicks, ClockTicks());
    return ticks / kTicksPerSecond >= static_cast<std::int64_t>(m_nPasswordDelay);
}

bool CSaverWnd::CheckPassword(WindowHandle window) {
    if (!PasswordDue())
        return true;
    if (!m_password.IsAvailable())
        return true;
    m_platform.ShowCursor(true);
    const bool ok = m_password.Verify(window);
    m_platform.ShowCursor(false);
    return ok;
}

}  // namespace zelm
