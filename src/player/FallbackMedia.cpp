/*
 * Renders a file with the first of two media services and turns to the second when the first
 * builds no graph or only part of one. CreateFilterGraph hands out an empty graph; the choice is
 * made in its RenderFile, and until that succeeds its queries return null. Types that needed the
 * second service are remembered in a set the graphs share by reference, so the set and both
 * services must outlive them.
 */
#include "player/FallbackMedia.h"

#include <cctype>
#include <utility>

namespace zelm {

namespace {

// The file's type as its name says it: the lower-case extension, or nothing.
std::string TypeOf(const std::string& path) {
    const auto dot = path.rfind('.');
    const auto separator = path.find_last_of("/\\");
    // A dot in a folder's name does not count: "/clips.old/movie" has no type, while
    // "/clips/Movie.AVI" gives avi.
    if (dot == std::string::npos || (separator != std::string::npos && dot < separator))
        return {};
    std::string type = path.substr(dot + 1);
    for (char& c : type)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return type;
}

// The service's graph of the file, or null (nothing left open) when it cannot build it.
IGraphBuilder* Build(IMediaService& service, const std::string& path) {
    IGraphBuilder* graph = service.CreateFilterGraph();
    if (graph && !graph->RenderFile(path)) {
        graph->Release();
        graph = nullptr;
    }
    return graph;
}

bool HasPicture(IGraphBuilder& graph) {
    IBasicVideo* video = graph.QueryBasicVideo();
    if (!video)
        return false;
    long width = 0, height = 0;
    video->GetVideoSize(width, height);
    video->Release();
    return width > 0 && height > 0;
}

// Stands for the graph until RenderFile has chosen one. Its queries hand out the chosen graph's
// own interfaces, so that every later call goes straight to it; this object holds the chosen
// graph's builder until its own last reference goes.
class FallbackGraph final : public IGraphBuilder {
  public:
    FallbackGraph(IMediaService& first, IMediaService& second, std::set<std::string>& secondsTypes)
        : m_first(first), m_second(second), m_secondsTypes(secondsTypes) {}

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
        m_chosen = Choose(path);
        return m_chosen != nullptr;
    }
    bool RenderedInPart() override { return m_chosen && m_chosen->RenderedInPart(); }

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
    IGraphBuilder* Choose(const std::string& path) {
        const std::string type = TypeOf(path);
        // A remembered type changes the order only: once a .wmv has failed in the first service
        // and opened in the second, the next .wmv starts with the second and can still fall back
        // to the first.
        if (m_secondsTypes.count(type) != 0) {
            IGraphBuilder* graph = Build(m_second, path);
            return graph ? graph : Build(m_first, path);
        }
        IGraphBuilder* first = Build(m_first, path);
        if (first && !first->RenderedInPart())
            return first;
        const bool inPart = first != nullptr;
        // Let go before the second service builds, so that two graphs of the file are never open
        // together; the price is building this one anew below.
        if (first)
            first->Release();
        IGraphBuilder* second = Build(m_second, path);
        // A second graph without a picture is no gain over a partial first one.
        if (second && inPart && !HasPicture(*second)) {
            second->Release();
            second = nullptr;
        }
        // Remembered only after an outright failure: after a partial one, the first service may
        // still render other files of the type whole.
        if (second && !inPart && !type.empty())
            m_secondsTypes.insert(type);
        // When neither service could build the file, this returns null.
        if (second || !inPart)
            return second;
        return Build(m_first, path);
    }

    IMediaService& m_first;
    IMediaService& m_second;
    std::set<std::string>& m_secondsTypes;
    IGraphBuilder* m_chosen = nullptr;
    int m_references = 1;
};

}  // namespace

void FallbackMediaService::CoInitialize() {
    m_first.CoInitialize();
    m_second.CoInitialize();
}

void FallbackMediaService::CoUninitialize() {
    // Undone in the reverse order of CoInitialize.
    m_second.CoUninitialize();
    m_first.CoUninitialize();
}

IGraphBuilder* FallbackMediaService::CreateFilterGraph() {
    return new FallbackGraph(m_first, m_second, m_secondsTypes);
}

void FallbackMediaService::KeepPictureForNextFile() {
    // Which service will render the next file is not known until RenderFile, so both are told.
    m_first.KeepPictureForNextFile();
    m_second.KeepPictureForNextFile();
}

void FallbackMediaService::PlayWithoutSound() {
    m_first.PlayWithoutSound();
    m_second.PlayWithoutSound();
}

}  // namespace zelm
