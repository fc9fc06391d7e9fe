/*
 * Runs the saver's window on one thread while a second thread stands by to end the process if the
 * first hangs. Window messages enter a static procedure, which finds the platform object in the
 * window's user data; input is first reported to the saver, then the message gets its window
 * handling. The saver answers through the platform methods, which move, time, hide or destroy that
 * same window. The hang watch shares its judge between the two threads under one lock. The
 * password library is loaded by the availability question and released by the verification after
 * it.
 */
#include "platform/win32/Win32SaverWindow.h"

#include <cstdint>

#include "platform/win32/Win32Services.h"

namespace zelm {

namespace {
constexpr char kSaverClass[] = "ZelmSaverWindow";
}  // namespace

namespace {
std::uint32_t LastInputTime() {
    LASTINPUTINFO input{sizeof input, 0};
    GetLastInputInfo(&input);
    return input.dwTime;
}
Point CursorNow() {
    POINT cursor{};
    ::GetCursorPos(&cursor);
    return {cursor.x, cursor.y};
}
}  // namespace

HungWorkWatcher::~HungWorkWatcher() {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_going = true;
        m_judge.reset();
    }
    // The thread takes the lock only for a look, which never waits: it ends within one.
    if (m_thread) {
        SetEvent(m_wake);
        // The lock is already released: the thread needs it for its last look, and holding it here
        // would deadlock.
        WaitForSingleObject(m_thread, INFINITE);
        CloseHandle(m_thread);
    }
    if (m_wake)
        CloseHandle(m_wake);
}

// Starts watching a piece of work, or stops when given null. The old judge is dropped first, so no
// work inherits another's start time or input. The event and thread are made for the first watch
// and then kept; between works the thread goes on waking and finds no judge.
void HungWorkWatcher::Watch(const HungWorkWatch* watch) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_judge.reset();
    if (!watch)
        return;
    // The first look is taken here, before the work starts, so that input from the work's start
    // counts however late the watch's thread gets its turn; the later ones are the thread's.
    m_judge.emplace(*watch, GetTickCount());
    m_judge->Look(GetTickCount(), LastInputTime(), CursorNow());
    if (!m_wake)
        m_wake = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (!m_thread && m_wake)
        m_thread = CreateThread(nullptr, 0, &HungWorkWatcher::Run, this, 0, nullptr);
    if (m_wake)
        SetEvent(m_wake);
}

DWORD WINAPI HungWorkWatcher::Run(void* self) {
    auto* watcher = static_cast<HungWorkWatcher*>(self);
    do
        WaitForSingleObject(watcher->m_wake, 100);
    while (watcher->Look());
    return 0;
}

// True keeps the thread looping, also when no work is watched. The lock is held until the process
// ends, so the window's thread cannot withdraw the watch between the verdict and the end.
bool HungWorkWatcher::Look() {
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_going)
        return false;
    if (!m_judge || !m_judge->Look(GetTickCount(), LastInputTime(), CursorNow()))
        return true;
    // The window's thread is stuck: what the close would give back is given from here, and
    // the window goes with the process.
    BOOL previous = FALSE;
    // Both calls must precede TerminateProcess, after which nothing in this process runs. They go
    // to the system and not through the window, so the stuck thread is not needed.
    SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, FALSE, &previous, 0);
    const Point saved = m_judge->Watch().savedCursor;
    ::SetCursorPos(saved.x, saved.y);
    TerminateProcess(GetCurrentProcess(), 0);
    return false;
}

bool Win32SaverPlatform::CreateTopmostWindow(CSaverWnd& window) {
    // Stored before creation, because CreateWindowExA already sends messages to WindowProc before
    // it returns, and the saver may be called from them. The saver is not owned and must outlive
    // the window.
    m_saver = &window;
    HINSTANCE instance = GetModuleHandleA(nullptr);
    // Style 0, no cursor, no background, no icon: the window erases itself black.
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = &Win32SaverPlatform::WindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kSaverClass;
    if (!RegisterClassA(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return false;
    // The logic sizes the window once it exists; until then it covers nothing.
    m_window =
        CreateWindowExA(WS_EX_TOPMOST, kSaverClass, "", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0,
                        0, 0, 0, nullptr, nullptr, instance, this);
    return m_window != nullptr;
}

LRESULT CALLBACK Win32SaverPlatform::WindowProc(HWND window, UINT message, WPARAM wParam,
                                                LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        auto* creator = static_cast<Win32SaverPlatform*>(create->lpCreateParams);
        creator->m_window = window;
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creator));
    }
    auto* self = reinterpret_cast<Win32SaverPlatform*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (!self || !self->m_saver)
        return DefWindowProcA(window, message, wParam, lParam);
    return self->Handle(window, message, wParam, lParam);
}

// Input cases break out of the first switch and go on to the second, which settles the return
// value; a refused WM_NCACTIVATE is the one early exit. A key press thus reaches the saver and
// then DefWindowProcA as well.
LRESULT Win32SaverPlatform::Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    CSaverWnd& saver = *m_saver;
    // The input watch sees every message first.
    switch (message) {
        case WM_MOUSEMOVE:
            saver.OnMouseMove();
            break;
        case WM_ACTIVATE:
        case WM_ACTIVATEAPP:
            saver.OnActivate(wParam != 0);
            break;
        case WM_SETCURSOR:
            SetCursor(nullptr);
            break;
        case WM_NCACTIVATE:
            if (wParam == 0)
                return FALSE;  // the saver never shows itself inactive
            break;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
            saver.OnKeyOrButtonDown();
            break;
        default:
            break;
    }
    // Then the window's own handling.
    switch (message) {
        case WM_TIMER:
            saver.OnTimer(static_cast<int>(wParam));
            return 0;
        // Returning 0 keeps WM_CLOSE from DefWindowProcA, which would destroy the window even when
        // the saver refuses to close.
        case WM_CLOSE:
            saver.OnClose();  // destroys the window when the close is accepted
            return 0;
        case WM_SYSCOMMAND:
            if (saver.OnSysCommand(wParam))
                return 0;
            break;
        case WM_ERASEBKGND: {
            const HDC dc = reinterpret_cast<HDC>(wParam);
            RECT box{};
            GetClipBox(dc, &box);
            FillRect(dc, &box, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
            return TRUE;
        }
        case WM_DESTROY:
            m_window = nullptr;
            PostQuitMessage(0);
            return 0;
        default:
            break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

WindowHandle Win32SaverPlatform::Handle() {
    return static_cast<WindowHandle>(reinterpret_cast<std::intptr_t>(m_window));
}

Rect Win32SaverPlatform::DesktopClipBox() {
    HDC screen = GetDC(nullptr);
    RECT box{};
    GetClipBox(screen, &box);
    ReleaseDC(nullptr, screen);
    return {box.left, box.top, box.right, box.bottom};
}

int Win32SaverPlatform::ScreenWidth() {
    return GetSystemMetrics(SM_CXSCREEN);
}

int Win32SaverPlatform::ScreenHeight() {
    return GetSystemMetrics(SM_CYSCREEN);
}

void Win32SaverPlatform::MoveWindow(int left, int top, int width, int height) {
    // Without SWP_NOZORDER the null second argument would mean HWND_TOP and change the window's
    // place in the stack.
    SetWindowPos(m_window, nullptr, left, top, width, height, SWP_NOZORDER);
}

// Steps the system's display counter by one and sets no state, so two hides need two shows before
// the cursor appears again.
void Win32SaverPlatform::ShowCursor(bool show) {
    ::ShowCursor(show ? TRUE : FALSE);
}

Point Win32SaverPlatform::GetCursorPos() {
    POINT p{};
    ::GetCursorPos(&p);
    return {p.x, p.y};
}

void Win32SaverPlatform::SetCursorPos(Point position) {
    ::SetCursorPos(position.x, position.y);
}

bool Win32SaverPlatform::SetScreenSaverRunning(bool running) {
    BOOL previous = FALSE;
    SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, running ? TRUE : FALSE, &previous, 0);
    return previous != FALSE;
}

void Win32SaverPlatform::SetTimer(int milliseconds) {
    if (milliseconds == 0)
        ::KillTimer(m_window, kPlaybackTimerId);
    else
        ::SetTimer(m_window, kPlaybackTimerId, static_cast<UINT>(milliseconds), nullptr);
}

// Posted, so the caller finishes first and the close arrives later through the message loop.
void Win32SaverPlatform::PostClose() {
    PostMessageA(m_window, WM_CLOSE, 0, 0);
}

void Win32SaverPlatform::HideWindow() {
    if (m_window)
        ShowWindow(m_window, SW_HIDE);
}

void Win32SaverPlatform::EndProcessWithin(int milliseconds) {
    zelm::EndProcessWithin(milliseconds);
}

void Win32SaverPlatform::DestroyWindow() {
    if (m_window)
        ::DestroyWindow(m_window);
}

// The system's uptime, which goes on while the window's thread is held up in a graph's work.
std::int64_t Win32SaverPlatform::MonotonicMs() {
    return static_cast<std::int64_t>(GetTickCount64());
}

PasswordCpl::~PasswordCpl() {
    if (m_library)
        FreeLibrary(m_library);
}

bool PasswordCpl::IsAvailable() {
    if (!m_library)
        m_library = LoadSystemLibrary("PASSWORD.CPL");
    return m_library != nullptr;
}

bool PasswordCpl::MayBeAvailable() {
    const std::string path = SystemFilePath("PASSWORD.CPL");
    return !path.empty() && GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Asks at most once per load: the library is freed afterwards, and the next IsAvailable loads it
// again. With no library loaded the answer is true without a question, so IsAvailable has to come
// first.
bool PasswordCpl::Verify(WindowHandle window) {
    using VerifyScreenSavePwd = BOOL(WINAPI*)(HWND);
    bool ok = true;  // a library without the entry asks nothing
    if (m_library) {
        void* entry = reinterpret_cast<void*>(GetProcAddress(m_library, "VerifyScreenSavePwd"));
        if (auto verify = reinterpret_cast<VerifyScreenSavePwd>(entry)) {
            ok = verify(reinterpret_cast<HWND>(static_cast<std::intptr_t>(window))) != FALSE;
        }
        FreeLibrary(m_library);
        m_library = nullptr;
    }
    return ok;
}

}  // namespace zelm
