/*
 * Joins root and sub-key into one path and hands each request to the store, keeping no copy of its
 * own. The string calls use the store's bytewise access, so scrambled bytes come back as they went
 * in. The raw-data pair uses the plain calls.
 */
#include "settings/UtilityClass.h"

#include <cstring>

namespace zelm {

void CUtilityClass::WriteRegistryString(const std::string& root, const std::string& subKey,
                                        const std::string& valueName, const std::string& text) {
    // The terminating NUL is stored too, so empty text becomes a one-byte value, not a missing
    // one.
    m_store.SetValueBytewise(JoinKeyPath(root, subKey), valueName, RegValue::String(text));
}

long CUtilityClass::ReadRegistryString(const std::string& root, const std::string& subKey,
                                       const std::string& valueName, char* buffer,
                                       std::size_t bufferSize) {
    // Cleared before the lookup, so the early returns below leave zeros.
    if (buffer && bufferSize)
        std::memset(buffer, 0, bufferSize);
    auto value = m_store.GetValueBytewise(JoinKeyPath(root, subKey), valueName);
    if (!value)
        return kRegFileNotFound;
    // The stored NUL counts: 259 characters fit a 260-byte buffer, 260 do not.
    if (value->bytes.size() > bufferSize)
        return kRegMoreData;
    if (!value->bytes.empty())
        std::memcpy(buffer, value->bytes.data(), value->bytes.size());
    return kRegOk;
}

std::optional<std::string> CUtilityClass::ReadRegistryText(const std::string& root,
                                                           const std::string& subKey,
                                                           const std::string& valueName,
                                                           std::size_t maxBytes) {
    auto value = m_store.GetValueBytewise(JoinKeyPath(root, subKey), valueName);
    if (!value || value->bytes.size() > maxBytes)
        return std::nullopt;
    // Without a zero byte, find gives npos and substr keeps everything.
    return value->bytes.substr(0, value->bytes.find('\0'));
}

void CUtilityClass::WriteRegistryData(const std::string& root, const std::string& subKey,
                                      const std::string& valueName, const std::string& bytes) {
    m_store.SetValue(JoinKeyPath(root, subKey), valueName, RegValue::Binary(bytes));
}

std::optional<RegValue> CUtilityClass::ReadRegistryValue(const std::string& root,
                                                         const std::string& subKey,
                                                         const std::string& valueName) {
    // The type comes along, letting ReadPassword tell protected data from the scrambled string.
    return m_store.GetValue(JoinKeyPath(root, subKey), valueName);
}

}  // namespace zelm
