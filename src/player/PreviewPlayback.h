// The preview's playback: one file at a time filling the preview rectangle, no placement
// options, no input and no pointer handling.
#pragma once

#include "player/SharedFunctions.h"

namespace zelm {

class CPreviewPlayback : public CSharedFunctions {
  public:
    explicit CPreviewPlayback(PlaybackServices services) : CSharedFunctions(services) {}

    void StartPreviewFile(const Rect& rect);
    void EndPreviewPlayback();
    void OnTimer(int id);
    // The player says the current file has ended: move on now, not at the next tick.
    void OnFileEndNotice();
    // A file is being opened: the graph is in a call of its own.
    bool Loading() const { return m_bLoading; }

  private:
    bool m_bLoading = false;  // a file is being opened
};

}  // namespace zelm
