#include "player/FallbackMedia.h"

#include <utility>

namespace zelm {

namespace {

// Stands for the graph until RenderFile has chosen one. Its queries hand out the chosen graph's
// own interfaces, so that every later call goes straight to it; this object holds the chosen
// graph's builder until its own last reference goes.
class FallbackGraph final : public IGraphBuilder {
  public:
    FallbackGraph(IMediaService& first, IMediaService& second) : m_first(first), m_second(second) {}

    void Release() override {
        if (--m_references > 0)
            return;
        if (m_chosen)
            m_chosen->Release();
        delete this;
    }

    bool RenderFile(const std::string& path) override {
        if (m_chosen)
            return false;  // one file a graph
        for (IMediaService* service : {&m_first, &m_second}) {
            IGraphBuilder* graph = service->CreateFilterGraph();
            if (!graph)
                continue;
            if (graph->RenderFile(path)) {
                m_chosen = graph;
                return true;
            }
            // Gone before the next one opens the same file.
            graph->Release();
        }
        return false;
    }

    IBasicVideo* QueryBasicVideo() override {
        return m_chosen ? m_chosen->QueryBasicVideo() : nullptr;
    }
    IVideoWindow* QueryVideoWindow() override {
        return m_chosen ? m_chosen->QueryVideoWindow() : nullptr;
    }
    IBasicAudio* QueryBasicAudio() override {
        return m_chosen ? m_chosen->QueryBasicAudio() : nullptr;
    }
    IMediaControl* QueryMediaControl() override {
        return m_chosen ? m_chosen->QueryMediaControl() : nullptr;
    }
    IMediaPosition* QueryMediaPosition() override {
        return m_chosen ? m_chosen->QueryMediaPosition() : nullptr;
    }

  private:
    IMediaService& m_first;
    IMediaService& m_second;
    IGraphBuilder* m_chosen = nullptr;
    int m_references = 1;
};

}  // namespace

void FallbackMediaService::CoInitialize() {
    m_first.CoInitialize();
    m_second.CoInitialize();
}

void FallbackMediaService::CoUninitialize() {
    m_second.CoUninitialize();
    m_first.CoUninitialize();
}

IGraphBuilder* FallbackMediaService::CreateFilterGraph() {
    return new FallbackGraph(m_first, m_second);
}

void FallbackMediaService::KeepPictureForNextFile() {
    m_first.KeepPictureForNextFile();
    m_second.KeepPictureForNextFile();
}

}  // namespace zelm
