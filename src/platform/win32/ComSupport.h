// What the COM media adapters share: COM around each graph and a release that empties its
// holder. Paths are widened for the engines with Widen (Win32Api.h).
#pragma once

#include "platform/win32/Win32Api.h"
#include "player/MediaGraph.h"

namespace zelm {

// A media service on COM: COM is started on the thread for each graph and stopped after it.
class ComMediaService : public IMediaService {
  public:
    void CoInitialize() override { ::CoInitialize(nullptr); }
    void CoUninitialize() override { ::CoUninitialize(); }
};

template <typename T>
void ReleaseAndClear(T*& pointer) {
    if (pointer)
        pointer->Release();
    pointer = nullptr;
}

}  // namespace zelm
