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

#include <string>

namespace zelm {

// The full path of a file in the system folder; empty when the folder cannot be read.
inline std::string SystemFilePath(const char* fileName) {
    char folder[MAX_PATH];
    const UINT length = GetSystemDirectoryA(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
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
