// Which play-list entry plays next: the saver's first and next file and the preview's file,
// in list order or at random.
#pragma once

#include <string>

#include "player/PlaybackHost.h"
#include "settings/Profile.h"

namespace zelm {

// The saver's place in the list; only the next-file rule moves it.
extern int s_nListPosition;

// Each returns the chosen entry's path. An empty path means no entry can play: the list's
// entries are all empty. Counts below 0 count as 0, and entries past index 999, which no
// value name can hold, read as empty.
std::string ChooseFirstEntry(const CProfile& profile, IRandom& random, int numFiles,
                             bool randomOrder);
std::string ChooseNextEntry(const CProfile& profile, IRandom& random, int numFiles,
                            bool randomOrder);
std::string ChoosePreviewEntry(const CProfile& profile, IRandom& random, int numFiles,
                               bool randomOrder);

}  // namespace zelm
