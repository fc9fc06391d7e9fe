/*
 * Reads the fixed part of a module's version resource and joins its four 16-bit numbers as plain
 * decimals; ModuleVersion finds the running program's path and hands it to FileVersionDigits, and
 * a failure at any step gives an empty string.
 */
#include "platform/win32/ModuleVersion.h"

#include "platform/win32/Win32Api.h"

#include <vector>

namespace zelm {

std::string FileVersionDigits(const std::string& path) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
    if (size == 0)
        return {};
    std::vector<char> data(size);
    if (!GetFileVersionInfoA(path.c_str(), 0, size, data.data()))
        return {};
    void* found = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(data.data(), "\\", &found, &length) || !found ||
        length < sizeof(VS_FIXEDFILEINFO)) {
        return {};
    }
    const auto* info = static_cast<const VS_FIXEDFILEINFO*>(found);
    if (info->dwSignature != VS_FFI_SIGNATURE)
        return {};
    // Each half packs two numbers, high word first: 0x00020001 in the MS half gives "21".
    return std::to_string(HIWORD(info->dwFileVersionMS)) +
           std::to_string(LOWORD(info->dwFileVersionMS)) +
           std::to_string(HIWORD(info->dwFileVersionLS)) +
           std::to_string(LOWORD(info->dwFileVersionLS));
}

std::string ModuleVersion() {
    // Long enough for any path the system hands out; a cut name would name another file.
    std::vector<char> path(32768);
    const DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    // A return equal to the buffer's size means the path was cut.
    if (length == 0 || length >= path.size())
        return {};
    return FileVersionDigits(std::string(path.data(), length));
}

}  // namespace zelm
