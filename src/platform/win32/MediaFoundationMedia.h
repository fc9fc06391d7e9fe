// The media graph on Media Foundation: a Media Session playing one file, for what DirectShow
// cannot read on a stock Windows (MP4, MOV, MKV and others). It answers the seam's
// DirectShow-shaped entries with the session, its presentation clock and the enhanced video
// renderer's display control.
//
// The picture is drawn into the owner window itself, at the position given in its client
// coordinates; the graph has no window of its own to style, so the window style, the message
// drain and the pointer over the picture are the owner's own business. Until the owner is
// given (and while the picture is hidden) the renderer draws into a hidden window of the graph.
//
// Media Foundation's libraries are looked up when the first graph is made, in the system folder
// only: a Windows without them (the "N" editions) still runs the module, with DirectShow alone.
#pragma once

#include <memory>

#include "platform/win32/ComSupport.h"

namespace zelm {

class MediaFoundationRun;

// The graphs it makes share one session, so that the service outlives them; its end closes
// the session and ends Media Foundation.
class MediaFoundationMediaService : public ComMediaService {
  public:
    MediaFoundationMediaService();
    ~MediaFoundationMediaService() override;
    // Null when Media Foundation is missing or does not start.
    IGraphBuilder* CreateFilterGraph() override;

  private:
    std::unique_ptr<MediaFoundationRun> m_run;
};

// What the session made of the last put_Volume, read back from its audio renderer: the
// amplitude (1 is full level) and the mute. False when audio is not a Media Foundation graph's
// or its file has no sound.
bool ReadMediaFoundationVolume(IBasicAudio& audio, float& amplitude, bool& muted);

}  // namespace zelm
