// Which play-list entry plays next: the saver's first and next file and the preview's file,
// in list order or at random. An entry may name a folder, which stands for its media files
// (player/FolderMedia.h), read again each time the folder comes up.
#pragma once

#include <string>

#include "player/FolderMedia.h"
#include "player/PlaybackHost.h"
#include "settings/Profile.h"

namespace zelm {

// The saver's place in the list; only the next-file rule moves it.
extern int s_nListPosition;

// Each returns the chosen path. An empty path means nothing can play: the list's entries are
// all empty, or the chosen folder holds no media file. Counts below 0 count as 0, and entries
// past index 999, which no value name can hold, read as empty.
// A list without folders plays as a plain list. With a folder, list order plays its files one
// per turn in name order before the next entry, and random order draws among all files of all
// entries (an empty folder counting as one file that cannot be opened).
std::string ChooseFirstEntry(const CProfile& profile, IRandom& random, CFolderPlay& folders,
                             int numFiles, bool randomOrder);
std::string ChooseNextEntry(const CProfile& profile, IRandom& random, CFolderPlay& folders,
                            int numFiles, bool randomOrder);
std::string ChoosePreviewEntry(const CProfile& profile, IRandom& random, CFolderPlay& folders,
                               int numFiles, bool randomOrder);

// Whether anything of the first numFiles entries may play: a file that is there, or a folder
// with a media file in it. A file that is there may still fail to open; a list for which this is
// false plays nothing at all (empty entries, missing files, empty folders).
bool ListMayPlay(const CProfile& profile, CFolderPlay& folders, int numFiles);

// Whether the entry names a folder. A list of one entry that is a folder plays on through its
// files where a list of one file rewinds.
bool EntryIsFolder(const CProfile& profile, CFolderPlay& folders, int index);

}  // namespace zelm
