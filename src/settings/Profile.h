// The application profile: section-and-entry access to the program's own key, as the
// application object offers it to every part of the program.
#pragma once

#include <cstdint>
#include <string>

#include "settings/RegistryStore.h"

namespace zelm {

inline constexpr char kCurrentUserRoot[] = "HKEY_CURRENT_USER";

class CProfile {
  public:
    CProfile(IRegistryStore& store, std::string appName);

    // Every later access goes to HKEY_CURRENT_USER\Software\<company>\<application name>.
    void SetRegistryKey(const std::string& company);

    // The stored 32-bit value, or the default when it is missing or larger than 32 bits.
    std::uint32_t GetProfileInt(const std::string& section, const std::string& entry,
                                std::uint32_t defaultValue) const;
    bool WriteProfileInt(const std::string& section, const std::string& entry, std::int32_t value);
    // The stored text (an empty text included), or the default only when the value is missing.
    std::string GetProfileString(const std::string& section, const std::string& entry,
                                 const std::string& defaultValue) const;
    bool WriteProfileString(const std::string& section, const std::string& entry,
                            const std::string& text);

    IRegistryStore& Store() const { return m_store; }
    std::string SectionPath(const std::string& section) const;

  private:
    IRegistryStore& m_store;
    std::string m_appName;
    std::string m_company;
};

}  // namespace zelm
