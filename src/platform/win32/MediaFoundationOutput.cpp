// Where the Media Foundation graph's picture goes (the hidden window, then the owner, at the
// place it is given) and how loud its sound is.
#include "platform/win32/MediaFoundationGraph.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace zelm {

namespace {

HWND ToHwnd(WindowHandle handle) {
    return reinterpret_cast<HWND>(static_cast<std::intptr_t>(handle));
}

}  // namespace

HWND MakeHiddenWindow() {
    static const char* const className = [] {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "ZelmHiddenVideo";
        RegisterClassA(&windowClass);
        return windowClass.lpszClassName;
    }();
    return CreateWindowExA(WS_EX_TOOLWINDOW, className, "", WS_POPUP, 0, 0,
                           GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), nullptr,
                           nullptr, GetModuleHandleA(nullptr), nullptr);
}

// The size the picture is seen at. The enhanced video renderer turns no picture (its
// documentation names no turn; Media Foundation documents turning only in the Video Processor
// MFT), so a turned clip is seen on its side; it stretches the picture to the box it is given,
// so non-square pixels are seen at their shape once the box has it.
void MediaFoundationGraph::GetVideoSize(long& width, long& height) {
    const VideoSize seen = SeenSize(m_shape, false);
    if (seen.width > 0 && seen.height > 0) {
        width = seen.width;
        height = seen.height;
    } else if (m_videoSize.cx > 0 && m_videoSize.cy > 0) {
        width = m_videoSize.cx;
        height = m_videoSize.cy;
    }
}

void MediaFoundationGraph::put_Owner(WindowHandle owner) {
    m_owner = ToHwnd(owner);
    ShowPicture();
}

void MediaFoundationGraph::SetWindowPosition(long left, long top, long width, long height) {
    m_picture = {left, top, left + width, top + height};
    m_placed = true;
    ShowPicture();
}

void MediaFoundationGraph::put_Visible(bool visible) {
    m_visible = visible;
    ShowPicture();
}

// The renderer moves from the hidden window to the owner once, before the file plays:
// moving it while it plays can hang wine's renderer for good. So an owner given later is
// not taken, and a picture hidden (or left without an owner, or without a size) once the
// file plays is painted over by the owner, where a paused graph draws nothing more.
void MediaFoundationGraph::ShowPicture() {
    if (!m_display)
        return;
    if (m_owner && m_target != m_owner && !m_started) {
        m_display->SetVideoWindow(m_owner);
        m_target = m_owner;
    }
    const bool hasArea =
        !m_placed || (m_picture.right > m_picture.left && m_picture.bottom > m_picture.top);
    if (m_target == m_hiddenWindow)
        return;
    if (m_target != m_owner || !m_visible || !hasArea) {
        InvalidateRect(m_target, nullptr, TRUE);
        return;
    }
    RECT box = m_picture;
    if (!m_placed)
        GetClientRect(m_owner, &box);
    m_display->SetVideoPosition(nullptr, &box);
}

void MediaFoundationGraph::put_Volume(long attenuation) {
    m_attenuation = attenuation;
    if (!m_volume)
        return;
    if (attenuation <= kSilentVolume) {
        m_volume->SetMute(TRUE);
        return;
    }
    // Hundredths of a decibel below full level, as an amplitude.
    const double level = std::pow(10.0, static_cast<double>(std::min(attenuation, 0L)) / 2000.0);
    m_volume->SetMasterVolume(static_cast<float>(level));
    m_volume->SetMute(FALSE);
}

bool MediaFoundationGraph::ReadVolume(float& amplitude, bool& muted) {
    BOOL mute = FALSE;
    if (!m_volume || FAILED(m_volume->GetMasterVolume(&amplitude)) ||
        FAILED(m_volume->GetMute(&mute))) {
        return false;
    }
    muted = mute != FALSE;
    return true;
}

}  // namespace zelm
