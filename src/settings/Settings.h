// Every value of the "Config" section: its name, and the default that each reader assumes
// when the value is missing. Readers differ on purpose (the dialog starts a fresh install at
// attenuation 1000, the players at 5000), so each reader has its own table.
#pragma once

#include <string>

#include "settings/Profile.h"

namespace zelm {

inline constexpr char kAppName[] = "Zelm";
inline constexpr char kRegistryCompany[] = "RQZ";
inline constexpr char kConfigSection[] = "Config";

namespace value {
inline constexpr char kNumFiles[] = "NumFiles";
inline constexpr char kNumFilesPreview[] = "Numfiles";  // the preview's spelling of "NumFiles"
inline constexpr char kVolume[] = "Volume";
inline constexpr char kMute[] = "Mute";
inline constexpr char kRandom[] = "Random";
inline constexpr char kMultiMonitors[] = "MMonitors";
inline constexpr char kNumMonitors[] = "NumMonitors";
inline constexpr char kPasswordDelay[] = "PasswordDelay";
inline constexpr char kMouseSensitivity[] = "MouseSensitivity";
inline constexpr char kVideoSize[] = "VideoSize";
inline constexpr char kVideoSizeNum[] = "VideoSizeNum";
inline constexpr char kMaintainAspect[] = "MaintainAspect";
inline constexpr char kLastDirectory[] = "Last Directory";
}  // namespace value

// Defaults of the readers that run when the saver or the preview starts.
struct PlayerDefaults {
    static constexpr int kNumFiles = 1;
    static constexpr int kVolume = 5000;
    static constexpr int kMute = 0;
    static constexpr int kRandom = 0;
    static constexpr int kMultiMonitors = 0;
    static constexpr int kPasswordDelay = 10;
    static constexpr int kMouseSensitivity = 25;
    static constexpr int kVideoSize = 1;
    static constexpr int kMaintainAspect = 1;
};

// Defaults of the configuration dialog's readers.
struct DialogDefaults {
    static constexpr int kVolume = 1000;
    static constexpr int kMute = 0;
    static constexpr int kRandom = 0;
    static constexpr int kMultiMonitors = 0;
    static constexpr int kPasswordDelay = 10;
    static constexpr int kMouseSensitivity = 25;
    static constexpr int kVideoSize = 1;
    static constexpr int kVideoSizeNum = 7;
    static constexpr int kMaintainAspect = 1;
    static constexpr char kLastDirectory[] = "\\";  // the root folder of the current drive
};

// The value every reader stores back when "Volume" is out of range.
inline constexpr int kRepairedVolume = 1000;
inline constexpr int kMaxVolume = 7000;
inline constexpr int kMuteAttenuation = 10000;

// Play-list entries have indexes 0 to 999; readers form no value name past that.
inline constexpr int kMaxListEntries = 1000;

// "FileName" followed by the index in decimal.
std::string FileNameKey(int index);

// Reads "Volume" with the reader's default; a value below 0 or above 7000 is replaced by
// 1000, which is also written back at once.
int RepairVolume(CProfile& profile, int readerDefault);

// Records how many monitors there are; with fewer than two the multi-monitor option is cleared.
void RecordMonitors(CProfile& profile, int monitorCount);

// Convenience for the readers: a "Config" integer read as the signed value readers keep.
int ReadConfigInt(const CProfile& profile, const char* name, int readerDefault);

}  // namespace zelm
