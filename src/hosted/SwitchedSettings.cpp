/*
 * Sits between a profile and the settings store: the profile reads through this object, which
 * answers switched settings from the options and passes other reads on.
 */
#include "hosted/SwitchedSettings.h"

#include "settings/Settings.h"

namespace zelm {

SwitchedSettings::SwitchedSettings(IRegistryStore& store, HostedOptions options)
    : m_store(store), m_options(options), m_profile(*this, kAppName) {
    m_profile.SetRegistryKey(kRegistryCompany);
    // Taken after the registry key is set, and folded once here for the comparison in GetValue.
    m_configPath = FoldCase(m_profile.SectionPath(kConfigSection));
}

std::optional<RegValue> SwitchedSettings::GetValue(const std::string& keyPath,
                                                   const std::string& name) {
    if (FoldCase(keyPath) == m_configPath) {
        const std::string folded = FoldCase(name);
        const std::pair<Setting, const std::optional<int>&> switched[] = {
            {Setting::kMute, m_options.mute},
            {Setting::kRandom, m_options.random},
            {Setting::kVideoSize, m_options.videoSize},
        };
        for (const auto& [setting, value] : switched) {
            // Tests whether the option is present, not its value: "--no-mute" holds 0 and still
            // overrides a stored 1.
            if (value && folded == FoldCase(NameOf(setting)))
                return RegValue::Dword(static_cast<std::uint32_t>(*value));
        }
    }
    return m_store.GetValue(keyPath, name);
}

}  // namespace zelm
