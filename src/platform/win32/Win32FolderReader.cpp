#include "platform/win32/Win32FolderReader.h"

#include "base/MediaTypes.h"
#include "platform/win32/ComSupport.h"
#include "platform/win32/Win32Api.h"

namespace zelm {

namespace {

// The folder's volume serial and file index, read through a handle that follows links.
std::optional<FolderIdentity> IdentityOf(const std::wstring& path) {
    HANDLE handle = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    const BOOL read = GetFileInformationByHandle(handle, &info);
    CloseHandle(handle);
    if (!read || !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::nullopt;
    return FolderIdentity{
        info.dwVolumeSerialNumber,
        (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

std::wstring Child(const std::wstring& folder, const wchar_t* name) {
    std::wstring path = folder;
    if (!path.empty() && path.back() != L'\\' && path.back() != L'/')
        path += L'\\';
    return path + name;
}

}  // namespace

std::optional<FolderIdentity> Win32FolderReader::FolderAt(const std::string& path) {
    if (path.empty())
        return std::nullopt;
    return IdentityOf(Widen(path).c_str());
}

bool Win32FolderReader::FileAt(const std::string& path) {
    if (path.empty())
        return false;
    const DWORD attributes = GetFileAttributesW(Widen(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES)
        return !(attributes & FILE_ATTRIBUTE_DIRECTORY);
    // Only a name that is not there is missing: a file whose attributes cannot be read (held
    // open without sharing, not for us to look at, or no file of the system's kind) is left to
    // the media engine to try.
    switch (GetLastError()) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
            return false;
        default:
            return true;
    }
}

bool Win32FolderReader::ReadFolder(const std::string& path, std::size_t limit,
                                   std::vector<FolderEntry>& entries) {
    entries.clear();
    const std::wstring folder = Widen(path).c_str();
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW(Child(folder, L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND;  // a folder with nothing in it
    do {
        const std::wstring_view name = found.cFileName;
        if (name == L"." || name == L"..")
            continue;
        FolderEntry entry;
        std::optional<std::string> narrowed = Narrow(found.cFileName);
        if (!narrowed)
            continue;
        entry.name = std::move(*narrowed);
        entry.hidden = (found.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0;
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            entry.kind = FolderEntryKind::kFile;
        } else if (!entry.hidden) {
            // A link or junction to a folder is followed: its identity is its target's.
            if (const auto identity = IdentityOf(Child(folder, found.cFileName))) {
                entry.kind = FolderEntryKind::kFolder;
                entry.identity = *identity;
            }
        }
        entries.push_back(std::move(entry));
    } while (entries.size() < limit && FindNextFileW(search, &found));
    FindClose(search);
    return true;
}

std::string_view Win32FolderReader::MediaPattern() {
    return kWindowsMediaFilterPattern;
}

}  // namespace zelm
