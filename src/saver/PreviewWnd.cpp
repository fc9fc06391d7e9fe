#include "saver/PreviewWnd.h"

#include <utility>

namespace zelm {

CPreviewWnd::CPreviewWnd(IPreviewPlatform& platform, IMediaService& media, CProfile& profile,
                         IRandom& random, IFolderReader& folders)
    : CPreviewPlayback({media, profile, random, *this, folders}), m_platform(platform) {}

bool CPreviewWnd::CreatePreview(WindowHandle parent) {
    if (!m_platform.GetClientRect(parent, m_rcPreview))
        m_rcPreview = {};
    return m_platform.CreateChildWindow(parent, m_rcPreview, *this);
}

void CPreviewWnd::StartTimer() {
    if (m_bTimerSet)
        StopTimer();
    m_platform.SetTimer(kPreviewTickMs);
    m_bTimerSet = true;
}

void CPreviewWnd::StopTimer() {
    if (m_bTimerSet)
        m_platform.KillTimer();
    m_bTimerSet = false;
}

void CPreviewWnd::OnTimer(int id) {
    m_tickTrace.Tick();
    CPreviewPlayback::OnTimer(id);
    if (m_bCloseHeld && !Loading())
        DestroyWindow();
}

void CPreviewWnd::OnClose() {
    if (Loading()) {
        BoundTheEnd();
        m_bCloseHeld = true;
        return;
    }
    DestroyWindow();
}

// Every way out of the preview passes the graph's stop and release, where a graph can hang
// (DirectShow with sound, whose window went with the parent): the end is bounded first.
void CPreviewWnd::BoundTheEnd() {
    if (!std::exchange(m_bEndBounded, true))
        m_platform.EndProcessWithin(kCloseBoundMs);
}

void CPreviewWnd::DestroyWindow() {
    BoundTheEnd();
    StopTimer();
    EndPreviewPlayback();
    m_platform.DestroyWindow();
    m_platform.ExitProcess(0);
}

}  // namespace zelm
