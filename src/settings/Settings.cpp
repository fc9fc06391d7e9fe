/*
 * Reads "Config" values through the profile, pairing each name with a default, and makes two
 * corrections that write back. The plain readers take a const profile and store nothing; the
 * volume and monitor functions do write.
 */
#include "settings/Settings.h"

namespace zelm {

std::string FileNameKey(int index) {
    return NameOf(Setting::kFileName) + std::to_string(index);
}

int ReadConfigInt(const CProfile& profile, const char* name, int readerDefault) {
    // A negative default survives the unsigned call: -1 goes in as 0xFFFFFFFF and the outer cast
    // makes it -1 again.
    return static_cast<int>(
        profile.GetProfileInt(kConfigSection, name, static_cast<std::uint32_t>(readerDefault)));
}

int ReadConfigInt(const CProfile& profile, IntRead read) {
    return ReadConfigInt(profile, read.name, read.fallback);
}

std::string ReadConfigString(const CProfile& profile, TextRead read) {
    return profile.GetProfileString(kConfigSection, read.name, read.fallback);
}

std::string ReadListEntry(const CProfile& profile, int index, Reader reader) {
    return profile.GetProfileString(kConfigSection, FileNameKey(index),
                                    ConfigEntry(Setting::kFileName).Default(reader).text);
}

int RepairVolume(CProfile& profile, Reader reader) {
    const ConfigValue& entry = ConfigEntry(Setting::kVolume);
    int volume = ReadConfigInt(profile, entry.NameFor(reader), entry.Default(reader).number);
    // Both bounds are accepted: 7000 stays, 7001 becomes 1000.
    if (volume < entry.repair.low || volume > entry.repair.high) {
        volume = entry.repair.replacement;
        profile.WriteProfileInt(kConfigSection, entry.name, volume);
    }
    return volume;
}

void RecordMonitors(CProfile& profile, int monitorCount) {
    // Holds both writes until the scope ends, so the count and the cleared option reach the store
    // together.
    RegistryBatch batch(profile.Store());
    if (monitorCount < 2)
        profile.WriteProfileInt(kConfigSection, NameOf(Setting::kMultiMonitors), 0);
    profile.WriteProfileInt(kConfigSection, NameOf(Setting::kNumMonitors), monitorCount);
}

}  // namespace zelm
