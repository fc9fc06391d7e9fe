#include "platform/win32/Win32Registry.h"

#include <cstring>

#include "platform/win32/Win32Api.h"

namespace zelm {

namespace {

// The root handle and the sub-key of a whole key path; a null root for a root we do not serve.
struct KeyPath {
    HKEY root = nullptr;
    std::string subKey;
};

// Only the part before the first backslash is compared, in folded case:
// "HKEY_Current_User\Software\RQZ" gives HKEY_CURRENT_USER and "Software\RQZ". A path with no
// backslash is all root and leaves subKey empty.
KeyPath SplitKeyPath(const std::string& keyPath) {
    const std::size_t slash = keyPath.find('\\');
    const std::string root = FoldCase(keyPath.substr(0, slash));
    KeyPath split;
    if (root == "hkey_current_user")
        split.root = HKEY_CURRENT_USER;
    else if (root == "hkey_local_machine")
        split.root = HKEY_LOCAL_MACHINE;
    else if (root == "hkey_classes_root")
        split.root = HKEY_CLASSES_ROOT;
    if (slash != std::string::npos)
        split.subKey = keyPath.substr(slash + 1);
    return split;
}

// The system's own single-byte code page, through which the narrow calls converted strings
// before the program's text became UTF-8. Values whose bytes are not text are kept in that
// form, so each byte is one character and values stored by earlier builds read back as they
// were. Where that code page takes more than a byte a character, Western European's stands in.
UINT LegacySingleByteCodePage() {
    DWORD codePage = 0;
    if (GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                       reinterpret_cast<LPWSTR>(&codePage), sizeof codePage / sizeof(wchar_t)) == 0)
        codePage = 0;
    CPINFO info = {};
    if (codePage == 0 || codePage == CP_UTF8 || !GetCPInfo(codePage, &info) ||
        info.MaxCharSize != 1)
        return 1252;
    return codePage;
}

// A value's type and data through query (the narrow or the wide call). The value may grow
// between the size's read and the data's: ask again with the new size.
template <typename Query>
std::optional<RegValue> ReadValue(const Query& query) {
    DWORD type = 0;
    DWORD size = 0;
    LONG rc = query(&type, nullptr, &size);
    for (int attempt = 0; rc == ERROR_SUCCESS && attempt < 4; ++attempt) {
        std::string bytes(size, '\0');
        DWORD got = size;
        rc = query(&type, reinterpret_cast<BYTE*>(bytes.data()), &got);
        if (rc == ERROR_SUCCESS) {
            bytes.resize(got);
            return RegValue{static_cast<std::uint32_t>(type), std::move(bytes)};
        }
        if (rc == ERROR_MORE_DATA) {
            size = got;
            rc = ERROR_SUCCESS;
        }
    }
    return std::nullopt;
}

// Reads through read(key) from the key at keyPath; nothing when the key cannot be opened.
template <typename Read>
std::optional<RegValue> ReadFromKey(const std::string& keyPath, const Read& read) {
    const KeyPath path = SplitKeyPath(keyPath);
    HKEY key = nullptr;
    if (!path.root ||
        RegOpenKeyExA(path.root, path.subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::nullopt;
    std::optional<RegValue> value = read(key);
    RegCloseKey(key);
    return value;
}

// Writes through write(key) to the key at keyPath, created where missing.
template <typename Write>
bool WriteToKey(const std::string& keyPath, const Write& write) {
    const KeyPath path = SplitKeyPath(keyPath);
    HKEY key = nullptr;
    if (!path.root ||
        RegCreateKeyExA(path.root, path.subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    const bool ok = write(key) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
}

}  // namespace

std::optional<RegValue> Win32RegistryStore::GetValue(const std::string& keyPath,
                                                     const std::string& name) {
    return ReadFromKey(keyPath, [&](HKEY key) {
        return ReadValue([&](DWORD* type, BYTE* data, DWORD* size) {
            return RegQueryValueExA(key, name.c_str(), nullptr, type, data, size);
        });
    });
}

bool Win32RegistryStore::SetValue(const std::string& keyPath, const std::string& name,
                                  const RegValue& value) {
    const bool ok = WriteToKey(keyPath, [&](HKEY key) {
        return RegSetValueExA(key, name.c_str(), 0, value.type,
                              reinterpret_cast<const BYTE*>(value.bytes.data()),
                              static_cast<DWORD>(value.bytes.size()));
    });
    if (!ok && m_batchDepth > 0)
        m_batchFailed = true;
    return ok;
}

std::optional<RegValue> Win32RegistryStore::GetValueBytewise(const std::string& keyPath,
                                                             const std::string& name) {
    std::optional<RegValue> value = ReadFromKey(keyPath, [&](HKEY key) {
        return ReadValue([&](DWORD* type, BYTE* data, DWORD* size) {
            return RegQueryValueExW(key, Widen(name).c_str(), nullptr, type, data, size);
        });
    });
    if (!value || value->type != REG_SZ)
        return value;
    // Each character back to its byte; a character the code page lacks (a value someone else
    // wrote) becomes that code page's default character.
    std::wstring wide(value->bytes.size() / sizeof(wchar_t), L'\0');
    std::memcpy(wide.data(), value->bytes.data(), wide.size() * sizeof(wchar_t));
    std::string bytes(wide.size(), '\0');
    const int length = WideCharToMultiByte(LegacySingleByteCodePage(), 0, wide.data(),
                                           static_cast<int>(wide.size()), bytes.data(),
                                           static_cast<int>(bytes.size()), nullptr, nullptr);
    bytes.resize(static_cast<std::size_t>(length > 0 ? length : 0));
    return RegValue{value->type, std::move(bytes)};
}

bool Win32RegistryStore::SetValueBytewise(const std::string& keyPath, const std::string& name,
                                          const RegValue& value) {
    if (value.type != REG_SZ)
        return SetValue(keyPath, name, value);
    std::wstring wide(value.bytes.size(), L'\0');
    const int length = MultiByteToWideChar(LegacySingleByteCodePage(), 0, value.bytes.data(),
                                           static_cast<int>(value.bytes.size()), wide.data(),
                                           static_cast<int>(wide.size()));
    const bool ok = WriteToKey(keyPath, [&](HKEY key) {
        return RegSetValueExW(key, Widen(name).c_str(), 0, REG_SZ,
                              reinterpret_cast<const BYTE*>(wide.data()),
                              static_cast<DWORD>(length > 0 ? length : 0) * sizeof(wchar_t));
    });
    if (!ok && m_batchDepth > 0)
        m_batchFailed = true;
    return ok;
}

void Win32RegistryStore::BeginBatch() {
    if (m_batchDepth++ == 0)
        m_batchFailed = false;
}

// Batches nest by count, and only the outermost BeginBatch clears the failure flag. A failed write
// in an inner batch therefore makes both the inner and the outer EndBatch return false.
bool Win32RegistryStore::EndBatch() {
    if (m_batchDepth > 0)
        --m_batchDepth;
    return !m_batchFailed;
}

}  // namespace zelm
