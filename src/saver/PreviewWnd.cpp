#include "saver/PreviewWnd.h"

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

void CPreviewWnd::DestroyWindow() {
    m_platform.EndProcessWithin(kCloseBoundMs);
    StopTimer();
    EndPreviewPlayback();
    m_platform.DestroyWindow();
    m_platform.ExitProcess(0);
}

}  // namespace zelm
