// The media graph on Windows: DirectShow itself. The seam has DirectShow's shape, so each entry
// goes to the interface of the same name; this adapter only converts types (paths to wide
// text, window handles, booleans) and counts references.
#pragma once

#include "platform/win32/ComSupport.h"

namespace zelm {

class DirectShowMediaService : public ComMediaService {
  public:
    IGraphBuilder* CreateFilterGraph() override;
};

}  // namespace zelm
