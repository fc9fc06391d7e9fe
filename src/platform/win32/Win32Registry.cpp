/*
 * Reads and writes single registry values, opening and closing the key within each call. Both
 * directions first split the path into a predefined root and a sub-key, and an unserved root fails
 * before any registry call. Between BeginBatch and EndBatch a failed write is also noted in
 * m_batchFailed; nothing is held back or undone.
 */
#include "platform/win32/Win32Registry.h"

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

}  // namespace

std::optional<RegValue> Win32RegistryStore::GetValue(const std::string& keyPath,
                                                     const std::string& name) {
    const KeyPath path = SplitKeyPath(keyPath);
    if (!path.root)
        return std::nullopt;
    HKEY key = nullptr;
    if (RegOpenKeyExA(path.root, path.subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::nullopt;
    std::optional<RegValue> value;
    DWORD type = 0;
    DWORD size = 0;
    LONG rc = RegQueryValueExA(key, name.c_str(), nullptr, &type, nullptr, &size);
    // The value may grow between the two calls: ask again with the new size.
    for (int attempt = 0; rc == ERROR_SUCCESS && attempt < 4; ++attempt) {
        // If 10 bytes were reported and the value has since grown to 20, this read returns
        // ERROR_MORE_DATA with got at 20, and the next round allocates 20. After four such rounds
        // the result stays empty.
        std::string bytes(size, '\0');
        DWORD got = size;
        rc = RegQueryValueExA(key, name.c_str(), nullptr, &type,
                              reinterpret_cast<BYTE*>(bytes.data()), &got);
        if (rc == ERROR_SUCCESS) {
            bytes.resize(got);
            value = RegValue{static_cast<std::uint32_t>(type), std::move(bytes)};
            break;
        }
        if (rc == ERROR_MORE_DATA) {
            size = got;
            rc = ERROR_SUCCESS;
        }
    }
    RegCloseKey(key);
    return value;
}

// Missing keys on the path are created. The bytes are stored exactly as given; no terminating null
// is added for string types.
bool Win32RegistryStore::SetValue(const std::string& keyPath, const std::string& name,
                                  const RegValue& value) {
    const KeyPath path = SplitKeyPath(keyPath);
    bool ok = false;
    HKEY key = nullptr;
    if (path.root &&
        RegCreateKeyExA(path.root, path.subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_WRITE, nullptr, &key, nullptr) == ERROR_SUCCESS) {
        ok = RegSetValueExA(key, name.c_str(), 0, value.type,
                            reinterpret_cast<const BYTE*>(value.bytes.data()),
                            static_cast<DWORD>(value.bytes.size())) == ERROR_SUCCESS;
        RegCloseKey(key);
    }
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
