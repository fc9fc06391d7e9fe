// A stand-in for the display settings' little monitor picture: a plain window that hosts the
// preview, for the tests that run the Windows module under wine.
//   PreviewHost <module> <close-file>  starts "<module> /p <hwnd>", reports "child" once the
//                                      preview's window is inside ours, destroys its window
//                                      once close-file exists, and reports the preview's exit
//                                      code ("exit N"; a preview still there after a minute is
//                                      ended, and reported as "exit 259").
//   PreviewHost --in-process           plays the preview inside its own window, in this process.
//   PreviewHost --owner <module> X Y   stands at X, Y as the display settings do, starts
//                                      "<module> /c:<hwnd>" and reports its exit code once it ends.
// The window stands at 100, 100 unless told, with a client area of 320 x 240, and is printed as
// "hwnd N".
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/win32/DirectShowMedia.h"
#include "platform/win32/Win32FolderReader.h"
#include "platform/win32/Win32PreviewWindow.h"
#include "platform/win32/Win32Registry.h"
#include "saver/PreviewWnd.h"
#include "settings/Settings.h"

#include "platform/win32/Win32Api.h"

namespace {

constexpr UINT_PTR kPollTimer = 7;

struct Host {
    HWND window = nullptr;
    std::string closeFile;
    PROCESS_INFORMATION child{};
    bool reportedChild = false;
};
Host g_host;

void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER && wParam == kPollTimer) {
        if (!g_host.reportedChild && FindWindowExA(window, nullptr, "ZelmPreviewWindow", nullptr)) {
            g_host.reportedChild = true;
            Say("child");
        }
        if (GetFileAttributesA(g_host.closeFile.c_str()) != INVALID_FILE_ATTRIBUTES)
            DestroyWindow(window);
        return 0;
    }
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND MakeHostWindow(int x = 100, int y = 100) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = HostProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszClassName = "ZelmPreviewHost";
    RegisterClassA(&windowClass);
    RECT frame{0, 0, 320, 240};
    const DWORD style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN;
    AdjustWindowRect(&frame, style, FALSE);
    HWND window =
        CreateWindowExA(0, "ZelmPreviewHost", "Preview host", style, x, y, frame.right - frame.left,
                        frame.bottom - frame.top, nullptr, nullptr, windowClass.hInstance, nullptr);
    UpdateWindow(window);
    Say("hwnd " + std::to_string(reinterpret_cast<std::intptr_t>(window)));
    return window;
}

// Starts the module with these arguments after its quoted path.
bool StartModule(const std::string& module, const std::string& arguments) {
    std::string command = "\"" + module + "\" " + arguments;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &g_host.child)) {
        Say("cannot start the module");
        return false;
    }
    return true;
}

int RunLoop() {
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace zelm;
    if (argc == 2 && std::string(argv[1]) == "--in-process") {
        g_host.closeFile = "";  // never closes by itself
        g_host.window = MakeHostWindow();
        Win32RegistryStore store;
        CProfile profile(store, kAppName);
        profile.SetRegistryKey(kRegistryCompany);
        Win32PreviewPlatform platform;
        DirectShowMediaService media;
        CLibraryRandom random;
        Win32FolderReader folders;
        CPreviewWnd preview(platform, media, profile, random, folders);
        if (!preview.CreatePreview(reinterpret_cast<std::intptr_t>(g_host.window)))
            return 2;
        preview.StartTimer();
        return RunLoop();
    }
    if (argc == 5 && std::string(argv[1]) == "--owner") {
        g_host.window = MakeHostWindow(std::atoi(argv[3]), std::atoi(argv[4]));
        const std::string handle = std::to_string(reinterpret_cast<std::intptr_t>(g_host.window));
        if (!StartModule(argv[2], "/c:" + handle))
            return 3;
        // The dialog's owner goes on answering its messages until the dialog's process ends.
        while (MsgWaitForMultipleObjects(1, &g_host.child.hProcess, FALSE, INFINITE, QS_ALLINPUT) !=
               WAIT_OBJECT_0) {
            MSG message;
            while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&message);
        }
        DWORD code = STILL_ACTIVE;
        GetExitCodeProcess(g_host.child.hProcess, &code);
        Say("exit " + std::to_string(code));
        return 0;
    }
    if (argc != 3)
        return 2;
    g_host.closeFile = argv[2];
    g_host.window = MakeHostWindow();
    SetTimer(g_host.window, kPollTimer, 50, nullptr);
    if (!StartModule(argv[1],
                     "/p " + std::to_string(reinterpret_cast<std::intptr_t>(g_host.window))))
        return 3;
    RunLoop();
    // Our window is gone: the preview must end by itself.
    DWORD code = STILL_ACTIVE;
    if (WaitForSingleObject(g_host.child.hProcess, 60000) == WAIT_OBJECT_0)
        GetExitCodeProcess(g_host.child.hProcess, &code);
    else
        TerminateProcess(g_host.child.hProcess, STILL_ACTIVE);  // so that it holds nothing after
    Say("exit " + std::to_string(code));
    return 0;
}
