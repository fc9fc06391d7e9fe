// The readers' side of the "Config" section: the names and defaults in settings/ConfigTable.h,
// read through the application profile, and the two repairs readers make.
#pragma once

#include <string>

#include "settings/ConfigTable.h"
#include "settings/Profile.h"

namespace zelm {

inline constexpr char kAppName[] = "Zelm";
inline constexpr char kRegistryCompany[] = "RQZ";
inline constexpr char kConfigSection[] = "Config";

// Play-list entries have indexes 0 to 999; readers form no value name past that.
inline constexpr int kMaxListEntries = 1000;

// "FileName" followed by the index in decimal.
std::string FileNameKey(int index);

// A "Config" integer read as the signed value readers keep.
int ReadConfigInt(const CProfile& profile, const char* name, int readerDefault);
// The same with the name and default that the table gives one reader.
int ReadConfigInt(const CProfile& profile, IntRead read);
std::string ReadConfigString(const CProfile& profile, TextRead read);
// Play-list entry `index`, with the reader's default for a missing one.
std::string ReadListEntry(const CProfile& profile, int index, Reader reader);

// Reads "Volume" with the reader's default; a value outside its range (0 to 7000) is replaced
// by 1000, which is also written back at once.
int RepairVolume(CProfile& profile, Reader reader);

// Records how many monitors there are; with fewer than two the multi-monitor option is cleared.
void RecordMonitors(CProfile& profile, int monitorCount);

}  // namespace zelm
