// What the COM media adapters share: COM around each graph, paths as wide text (the program's
// own text is in the ANSI code page) and a release that empties its holder.
#pragma once

#include <string>

#include "platform/win32/Win32Api.h"
#include "player/MediaGraph.h"

namespace zelm {

// A media service on COM: COM is started on the thread for each graph and stopped after it.
class ComMediaService : public IMediaService {
  public:
    void CoInitialize() override { ::CoInitialize(nullptr); }
    void CoUninitialize() override { ::CoUninitialize(); }
};

inline std::wstring Widen(const std::string& text) {
    const int size = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 1), L'\0');
    if (size > 0)
        MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), size);
    return wide;
}

template <typename T>
void ReleaseAndClear(T*& pointer) {
    if (pointer)
        pointer->Release();
    pointer = nullptr;
}

}  // namespace zelm
