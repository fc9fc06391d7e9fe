/*
 * Hosts the preview in a child of a given parent window and turns that window's messages into
 * calls on a CPreviewWnd. The window carries a bare pointer to its platform object in its user
 * data, which WindowProc reads back for each message, so the object must outlive the window or
 * call DestroyWindow first. The window handle is cleared on both ways to destruction, by the
 * parent or by the logic, and Handle then gives 0.
 */
#include "platform/win32/Win32PreviewWindow.h"

#include <cstdint>

#include "platform/win32/Win32Services.h"

namespace zelm {

namespace {
constexpr char kPreviewClass[] = "ZelmPreviewWindow";

HWND ToHwnd(WindowHandle handle) {
    return reinterpret_cast<HWND>(static_cast<std::intptr_t>(handle));
}
}  // namespace

bool Win32PreviewPlatform::GetClientRect(WindowHandle parent, Rect& rect) {
    RECT client{};
    // A parent handle that is stale or 0 fails here, and rect keeps its old value.
    if (!IsWindow(ToHwnd(parent)) || !::GetClientRect(ToHwnd(parent), &client))
        return false;
    rect = {client.left, client.top, client.right, client.bottom};
    return true;
}

bool Win32PreviewPlatform::CreateChildWindow(WindowHandle parent, const Rect& rect,
                                             CPreviewWnd& window) {
    // Set before the window is created, because CreateWindowExA already sends messages that
    // WindowProc passes on.
    m_preview = &window;
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA windowClass{};
    windowClass.style = CS_SAVEBITS;
    windowClass.lpfnWndProc = &Win32PreviewPlatform::WindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kPreviewClass;
    // The class stays registered for the process, so a second preview finds it there and goes on.
    if (!RegisterClassA(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return false;
    // Right and bottom serve as width and height, which holds for a rect starting at 0,0 as
    // GetClientRect gives: 0,0,152,112 makes a window of 152 by 112.
    m_window = CreateWindowExA(0, kPreviewClass, "", WS_CHILD | WS_VISIBLE, rect.left, rect.top,
                               rect.right, rect.bottom, ToHwnd(parent), nullptr, instance, this);
    return m_window != nullptr;
}

LRESULT CALLBACK Win32PreviewPlatform::WindowProc(HWND window, UINT message, WPARAM wParam,
                                                  LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<Win32PreviewPlatform*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    // Messages that come before WM_NCCREATE, or after DestroyWindow has cleared the user data,
    // find no object and get the default handling.
    if (self && self->m_preview) {
        switch (message) {
            case WM_TIMER:
                self->m_preview->OnTimer(static_cast<int>(wParam));
                return 0;
            case WM_CLOSE:
                self->m_preview->OnClose();  // ends the process
                return 0;
            case WM_ERASEBKGND:
                return TRUE;  // nothing of its own: the parent's picture shows until a file plays
            case WM_DESTROY:
                // Gone with its parent (the logic's own destruction lets go of the window
                // first): the end of the process releases the player.
                self->m_window = nullptr;
                self->m_preview->OnDestroyed();
                return 0;
            default:
                break;
        }
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

WindowHandle Win32PreviewPlatform::Handle() {
    return static_cast<WindowHandle>(reinterpret_cast<std::intptr_t>(m_window));
}

// The timer id is fixed, so a further call replaces the running timer's interval and adds no
// second timer.
void Win32PreviewPlatform::SetTimer(int milliseconds) {
    ::SetTimer(m_window, kPlaybackTimerId, static_cast<UINT>(milliseconds), nullptr);
}

void Win32PreviewPlatform::KillTimer() {
    ::KillTimer(m_window, kPlaybackTimerId);
}

void Win32PreviewPlatform::DestroyWindow() {
    if (m_window) {
        // The member is cleared before the system call, so a nested or repeated call does nothing.
        HWND window = m_window;
        m_window = nullptr;
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);  // no message reaches the logic any more
        ::DestroyWindow(window);
    }
}

void Win32PreviewPlatform::EndProcessWithin(int milliseconds) {
    zelm::EndProcessWithin(milliseconds);
}

void Win32PreviewPlatform::ExitProcess(int exitCode) {
    ::ExitProcess(static_cast<UINT>(exitCode));
}

void Win32PreviewPlatform::PostQuitMessage(int exitCode) {
    ::PostQuitMessage(exitCode);
}

}  // namespace zelm
