// A media-graph service made of two: each file is built by the first, and by the second when the
// first cannot build it. On Windows the first is DirectShow, which plays anything a codec pack
// adds, and the second Media Foundation, which reads what a stock system has (MP4, MKV) and
// DirectShow there does not.
#pragma once

#include "player/MediaGraph.h"

namespace zelm {

class FallbackMediaService : public IMediaService {
  public:
    FallbackMediaService(IMediaService& first, IMediaService& second)
        : m_first(first), m_second(second) {}

    // Both services' brackets, the second inside the first.
    void CoInitialize() override;
    void CoUninitialize() override;
    // Never null: the graph's RenderFile makes the real graph, the first service's or the
    // second's, and its queries hand out that graph's interfaces.
    IGraphBuilder* CreateFilterGraph() override;
    void KeepPictureForNextFile() override;

  private:
    IMediaService& m_first;
    IMediaService& m_second;
};

}  // namespace zelm
