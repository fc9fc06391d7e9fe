/*
 * Thin wrappers over system calls for start-up, plus a timed end of the process. Handles and
 * pointers cross the interfaces as plain integers or void pointers, so callers need no Windows
 * header for them. Two pairs depend on order: the icon has to be loaded before the window class is
 * registered, and the password entry has to be found before the dialog is run.
 */
#include "platform/win32/Win32Services.h"

#include "platform/win32/Win32Api.h"

namespace zelm {

std::uintptr_t Win32InstancePlatform::ModuleInstance() {
    return reinterpret_cast<std::uintptr_t>(GetModuleHandleA(nullptr));
}

std::uintptr_t Win32InstancePlatform::LoadArrowCursor() {
    // From the module's own resources, which hold no arrow: null, as the guard name expects.
    return reinterpret_cast<std::uintptr_t>(
        LoadCursorA(GetModuleHandleA(nullptr), reinterpret_cast<LPCSTR>(IDC_ARROW)));
}

std::uintptr_t Win32InstancePlatform::LoadIcon(int iconId) {
    m_icon = reinterpret_cast<std::uintptr_t>(
        LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(iconId)));
    return m_icon;
}

IInstancePlatform::NamedMutex Win32InstancePlatform::CreateNamedMutex(const std::string& name) {
    HANDLE mutex = CreateMutexA(nullptr, FALSE, name.c_str());
    // Read straight after CreateMutexA, before another call can change it. An existing mutex still
    // yields a handle together with this error, so the handle alone cannot tell first from second;
    // a null handle reports false.
    const bool exists = GetLastError() == ERROR_ALREADY_EXISTS;
    return {reinterpret_cast<std::uintptr_t>(mutex), mutex && exists};
}

bool Win32InstancePlatform::RegisterWindowClass(const std::string& className) {
    WNDCLASSA windowClass{};
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hIcon = reinterpret_cast<HICON>(m_icon);
    windowClass.lpszClassName = className.c_str();
    return RegisterClassA(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

void* Win32LibraryLoader::Load(const std::string& fileName) {
    return reinterpret_cast<void*>(LoadSystemLibrary(fileName.c_str()));
}

void* Win32LibraryLoader::Find(void* library, const std::string& entry) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), entry.c_str()));
}

void Win32LibraryLoader::Free(void* library) {
    FreeLibrary(static_cast<HMODULE>(library));
}

IPasswordChange::Availability MprPasswordChange::Prepare() {
    HMODULE mpr = LoadSystemLibrary("MPR.DLL");
    if (!mpr)
        return Availability::ProviderMissing;
    // The library is not freed, since m_entry points into it and Run calls it later. Run makes no
    // check of its own, so it may follow only Ready.
    m_entry = reinterpret_cast<void*>(GetProcAddress(mpr, "PwdChangePasswordA"));
    return m_entry ? Availability::Ready : Availability::EntryMissing;
}

void MprPasswordChange::Run(WindowHandle parent) {
    using PwdChangePassword = DWORD(WINAPI*)(LPCSTR, HWND, DWORD, LPVOID);
    auto change = reinterpret_cast<PwdChangePassword>(m_entry);
    change("SCRSAVE", reinterpret_cast<HWND>(static_cast<std::intptr_t>(parent)), 0, nullptr);
}

int Win32MessageBox::Show(const std::string& text, const std::string& caption, unsigned style) {
    // The box belongs to the window in front of the user's eyes, as a framework box would.
    return MessageBoxA(GetActiveWindow(), text.c_str(), caption.c_str(), style);
}

namespace {
DWORD WINAPI EndProcessAfter(void* milliseconds) {
    Sleep(static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(milliseconds)));
    // Not ExitProcess: it would run the libraries' detach code, where the hang may sit.
    TerminateProcess(GetCurrentProcess(), 0);
    return 0;
}
}  // namespace

void EndProcessWithin(int milliseconds) {
    // The number itself travels in the pointer, so the new thread depends on no memory of the
    // caller, who may return at once.
    void* parameter = reinterpret_cast<void*>(static_cast<std::uintptr_t>(milliseconds));
    // Closing the handle does not stop the thread.
    if (HANDLE thread = CreateThread(nullptr, 0, &EndProcessAfter, parameter, 0, nullptr))
        CloseHandle(thread);
}

}  // namespace zelm
