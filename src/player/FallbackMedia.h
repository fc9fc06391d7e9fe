// A media-graph service made of two: each file is built by the first, and by the second when the
// first cannot build it, or builds it without its picture. On Windows the first is DirectShow,
// which plays anything a codec pack adds, and the second Media Foundation, which reads what a
// stock system has (MP4, MKV) and DirectShow there does not.
#pragma once

#include <set>
#include <string>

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
    // second's, and its queries hand out that graph's interfaces. For each file:
    // - the first builds it, unless its type (the name's extension, in any case) is one the
    //   first could not build and the second could, earlier in this service's life: the first
    //   has no reader for it, and asking again only costs time. Such a file goes to the second,
    //   and to the first only when the second cannot build it;
    // - a file the first builds only in part (RenderedInPart) goes to the second, which is
    //   taken when it builds the file with a picture (a video size); otherwise the first builds
    //   the part again, better than nothing;
    // - one graph at a time: each one that is not taken is released before the next one opens
    //   the file.
    IGraphBuilder* CreateFilterGraph() override;
    void KeepPictureForNextFile() override;
    void PlayWithoutSound() override;

  private:
    IMediaService& m_first;
    IMediaService& m_second;
    std::set<std::string> m_secondsTypes;  // lower-case extensions, without the dot
};

}  // namespace zelm
