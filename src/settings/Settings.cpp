/*
 * Forms play-list entry names and reads or updates settings through a CProfile.
 */
#include "settings/Settings.h"

namespace zelm {

std::string FileNameKey(int index) {
    return "FileName" + std::to_string(index);
}

int ReadConfigInt(const CProfile& profile, const char* name, int readerDefault) {
    return static_cast<int>(
        profile.GetProfileInt(kConfigSection, name, static_cast<std::uint32_t>(readerDefault)));
}

int RepairVolume(CProfile& profile, int readerDefault) {
    int volume = ReadConfigInt(profile, value::kVolume, readerDefault);
    // A stored value of 0x80000000 or more arrives as a negative int, so the lower bound catches
    // it too.
    if (volume < 0 || volume > kMaxVolume) {
        volume = kRepairedVolume;
        profile.WriteProfileInt(kConfigSection, value::kVolume, volume);
    }
    return volume;
}

void RecordMonitors(CProfile& profile, int monitorCount) {
    // Holds the writes below until the function returns, so that they reach the backing store
    // together.
    RegistryBatch batch(profile.Store());
    if (monitorCount < 2)
        profile.WriteProfileInt(kConfigSection, value::kMultiMonitors, 0);
    profile.WriteProfileInt(kConfigSection, value::kNumMonitors, monitorCount);
}

}  // namespace zelm
