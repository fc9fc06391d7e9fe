// <windows.h> for this program's code. Its macros that share a name with the program's own
// (the profile operations, the guard's icon) are taken back, so that every file sees the same
// names whatever it includes first; the system's functions are called by their "A" names.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#undef GetProfileInt
#undef GetProfileString
#undef WriteProfileString
#undef LoadIcon

#include <optional>
#include <string>
#include <string_view>

namespace zelm {

// The program's 8-bit text is UTF-8 (the module's manifest sets the code page), where one
// character of the system's wide text takes up to three bytes: a byte buffer for N characters
// holds N times this.
inline constexpr int kBytesPerChar = 3;

// The program's text as the system's wide text, for the wide calls and the media engines.
inline std::wstring Widen(const std::string& text) {
    const int size = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 1), L'\0');
    if (size > 0)
        MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), size);
    return wide;
}

// Wide text in the program's own code page; nothing for text that code page cannot hold (no
// engine could open such a name again). Checked by the way back, since the UTF-8 code page
// takes neither the best-fit flag nor the lossy mark.
inline std::optional<std::string> Narrow(const wchar_t* wide) {
    const int size = WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return std::nullopt;
    std::string text(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide, -1, text.data(), size, nullptr, nullptr);
    text.resize(static_cast<std::size_t>(size - 1));
    if (Widen(text).c_str() != std::wstring_view(wide))
        return std::nullopt;
    return text;
}

// The full path of a file in the system folder; empty when the folder cannot be read.
inline std::string SystemFilePath(const char* fileName) {
    char folder[MAX_PATH * kBytesPerChar];
    const UINT length = GetSystemDirectoryA(folder, sizeof folder);
    if (length == 0 || length >= sizeof folder)
        return {};
    return std::string(folder, length) + "\\" + fileName;
}

// An optional library of the system, loaded from the system folder only: a file of the same
// name in any other folder of the search path (the program's, the current one, PATH) is never
// taken. Its own dependencies are looked for beside it first. Null when it is not there.
inline HMODULE LoadSystemLibrary(const char* fileName) {
    const std::string path = SystemFilePath(fileName);
    if (path.empty())
        return nullptr;
    return LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

}  // namespace zelm
