// The media graph on Windows: DirectShow itself. The seam has DirectShow's shape, so each entry
// goes to the interface of the same name; this adapter only converts types (paths to wide
// text, window handles, booleans) and counts references.
#pragma once

#include "player/MediaGraph.h"

namespace zelm {

class DirectShowMediaService : public IMediaService {
  public:
    void CoInitialize() override;
    void CoUninitialize() override;
    IGraphBuilder* CreateFilterGraph() override;
};

}  // namespace zelm
