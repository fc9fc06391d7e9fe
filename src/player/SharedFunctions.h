// The player state that the saver and the preview share: the graph of the current file with
// its five control interfaces, the flags of its life cycle, and the sound level.
#pragma once

#include <string>

#include "player/FolderMedia.h"
#include "player/GraphInterfaces.h"
#include "player/PlaybackHost.h"
#include "settings/Profile.h"

namespace zelm {

// The one timer of each screen-saver window.
inline constexpr int kPlaybackTimerId = 1;

struct PlaybackServices {
    IMediaService& media;
    CProfile& profile;
    IRandom& random;
    IPlaybackHost& host;
    IFolderReader& folders;
};

// The graph's interfaces are the base's members (m_pGraphBuilder and the five).
class CSharedFunctions : public GraphInterfaces {
  public:
    explicit CSharedFunctions(PlaybackServices services);
    // A graph still held when playback goes is released with it.
    virtual ~CSharedFunctions() { ReleaseGraph(); }
    CSharedFunctions(const CSharedFunctions&) = delete;
    CSharedFunctions& operator=(const CSharedFunctions&) = delete;

    // Builds the graph for one file. On failure nothing is released: the caller releases.
    bool BuildGraph(const std::string& path);
    // Releases every interface held, once; a second call does nothing.
    void ReleaseGraph();
    // Sets m_lVolume from "Volume" and "Mute", repairing an out-of-range "Volume".
    void LoadVolume();

    bool m_bComInitialized = false;
    bool m_bTimerSet = false;
    bool m_bPlaying = false;
    bool m_bOpened = false;
    Rect m_rcPreview;
    int m_bRandom = 0;
    long m_lVolume = 0;

  protected:
    // True when the current file has played to its end. A position that is not a number
    // never counts as the end.
    bool FileHasEnded();

    PlaybackServices m_services;
    CFolderPlay m_folders;  // the play list's folders and the pass through the one playing
};

}  // namespace zelm
