/*
 * Maps section-and-entry reads and writes onto an IRegistryStore held by reference. Each access
 * builds its key path through SectionPath, so a change of company takes effect at once. Call
 * SetRegistryKey first: until then m_company is empty, JoinKeyPath drops the empty component, and
 * accesses go to a path without the company.
 */
#include "settings/Profile.h"

namespace zelm {

CProfile::CProfile(IRegistryStore& store, std::string appName)
    : m_store(store), m_appName(std::move(appName)) {}

void CProfile::SetRegistryKey(const std::string& company) {
    m_company = company;
}

std::string CProfile::SectionPath(const std::string& section) const {
    return JoinKeyPath(kCurrentUserRoot,
                       "Software\\" + m_company + "\\" + m_appName + "\\" + section);
}

std::uint32_t CProfile::GetProfileInt(const std::string& section, const std::string& entry,
                                      std::uint32_t defaultValue) const {
    auto value = m_store.GetValue(SectionPath(section), entry);
    // The value is read into a 32-bit buffer: anything longer does not fit and counts as
    // missing, anything shorter fills its low bytes. The type is not looked at.
    if (!value || value->bytes.size() > 4)
        return defaultValue;
    std::uint32_t result = 0;
    // Runs from the highest byte down because the data is little-endian: bytes e8 03 give 0x03,
    // then 0x03e8, which is 1000. A value with no bytes gives 0, not the default.
    for (std::size_t i = value->bytes.size(); i-- > 0;) {
        result = (result << 8) | static_cast<unsigned char>(value->bytes[i]);
    }
    return result;
}

bool CProfile::WriteProfileInt(const std::string& section, const std::string& entry,
                               std::int32_t value) {
    return m_store.SetValue(SectionPath(section), entry,
                            RegValue::Dword(static_cast<std::uint32_t>(value)));
}

std::string CProfile::GetProfileString(const std::string& section, const std::string& entry,
                                       const std::string& defaultValue) const {
    auto value = m_store.GetValue(SectionPath(section), entry);
    if (!value)
        return defaultValue;
    // Without a NUL in the bytes, find returns npos and substr keeps them all.
    return value->bytes.substr(0, value->bytes.find('\0'));
}

bool CProfile::WriteProfileString(const std::string& section, const std::string& entry,
                                  const std::string& text) {
    return m_store.SetValue(SectionPath(section), entry, RegValue::String(text));
}

}  // namespace zelm
