/*
 * Opens addresses through the shell and asks for proxy credentials in a modal dialog. The link
 * fallback takes two steps: the registry gives the command for web pages, which is then built into
 * a command line with the address and run. The dialog procedure gets pointers to the caller's
 * strings at start-up and writes to them while the user types, so the strings change before the
 * box is closed.
 */
#include "platform/win32/Win32Shell.h"

#include "config/DialogTemplate.h"
#include "platform/win32/Win32Api.h"

#include <shellapi.h>

namespace zelm {

namespace {

// A registry default value of at most the size the key may hold, read as text.
std::optional<std::string> ClassesRootDefault(const std::string& subKey) {
    char value[520 * kBytesPerChar] = {};
    // In bytes, including the terminating null; a longer value makes the call fail and counts as
    // absent.
    LONG size = sizeof value;
    if (RegQueryValueA(HKEY_CLASSES_ROOT, subKey.c_str(), value, &size) != ERROR_SUCCESS)
        return std::nullopt;
    return std::string(value);
}

struct ProxyEntries {
    std::string* username;
    std::string* password;
};

// Both edits into both entries, so they always hold what is typed, whichever way it ends.
void PullEntries(HWND dialog, const ProxyEntries& entries) {
    char text[512 * kBytesPerChar];
    GetDlgItemTextA(dialog, kCtlProxyPassword, text, sizeof text);
    *entries.password = text;
    GetDlgItemTextA(dialog, kCtlProxyUsername, text, sizeof text);
    *entries.username = text;
    // The buffer held the password; a plain memset of memory no longer read could be optimized
    // away.
    SecureZeroMemory(text, sizeof text);
}

INT_PTR CALLBACK ProxyProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        SetWindowTextA(dialog, ProxyDialogTemplate().caption);
        return TRUE;
    }
    const auto* entries =
        reinterpret_cast<const ProxyEntries*>(GetWindowLongPtrA(dialog, DWLP_USER));
    // Messages sent before WM_INITDIALOG find no entries stored yet and get the default handling.
    if (!entries || message != WM_COMMAND)
        return FALSE;
    const int id = LOWORD(wParam);
    const int notification = HIWORD(wParam);
    if ((id == kCtlProxyUsername || id == kCtlProxyPassword) &&
        (notification == EN_CHANGE || notification == EN_KILLFOCUS)) {
        PullEntries(dialog, *entries);
    } else if (id == IDOK) {
        EndDialog(dialog, 0);
    } else if (id == IDCANCEL) {
        EndDialog(dialog, 1);
    }
    return TRUE;
}

}  // namespace

void Win32Shell::Open(const std::string& target) {
    ShellExecuteA(nullptr, "open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

int Win32LinkPlatform::ShellOpen(const std::string& address) {
    return static_cast<int>(reinterpret_cast<std::intptr_t>(
        ShellExecuteA(nullptr, "open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL)));
}

std::optional<std::string> Win32LinkPlatform::WebPageCommand() {
    const auto fileClass = ClassesRootDefault(".htm");
    if (!fileClass || fileClass->empty())
        return std::nullopt;
    // With "htmlfile" as the default of ".htm", this reads "htmlfile\shell\open\command".
    return ClassesRootDefault(*fileClass + "\\shell\\open\\command");
}

std::optional<int> Win32LinkPlatform::RunWebPageCommand(const std::string& command,
                                                        const std::string& address) {
    return static_cast<int>(WinExec(WebPageCommandLine(command, address).c_str(), SW_SHOW));
}

void Win32LinkPlatform::Beep() {
    MessageBeep(MB_OK);
}

int Win32ProxyDialog::Show(std::string& usernameEntry, std::string& passwordEntry) {
    ProxyEntries entries{&usernameEntry, &passwordEntry};
    const INT_PTR result =
        DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kProxyDialogId),
                        GetActiveWindow(), ProxyProc, reinterpret_cast<LPARAM>(&entries));
    // OK ends the box with 0; Cancel gives 1 and a creation failure reported as -1 joins it, so
    // both come back as 1.
    return result == 0 ? 0 : 1;
}

}  // namespace zelm
