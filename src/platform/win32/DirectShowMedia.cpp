#include "platform/win32/DirectShowMedia.h"

#include "platform/win32/ComSupport.h"
#include "platform/win32/Win32Api.h"
// DirectShow's interfaces share their names with the seam's; these are the global ones.
#include <control.h>
#include <dshow.h>

#include <string>

#include "player/VideoShape.h"

namespace zelm {

namespace {

OAHWND ToOaHwnd(WindowHandle handle) {
    return static_cast<OAHWND>(handle);
}

// One graph: the filter graph manager and the control interfaces it offers, all behind the
// seam's interfaces. Every reference handed out is counted; the last Release frees the graph.
class DirectShowGraph final : public zelm::IGraphBuilder,
                              public zelm::IBasicVideo,
                              public zelm::IVideoWindow,
                              public zelm::IBasicAudio,
                              public zelm::IMediaControl,
                              public zelm::IMediaPosition {
  public:
    // Takes over the reference that CoCreateInstance returned, so there is no AddRef here.
    explicit DirectShowGraph(::IGraphBuilder* graph) : m_graph(graph) {}
    // Interfaces that were never queried are still null and are skipped; the graph they came from
    // goes last.
    ~DirectShowGraph() {
        ReleaseAndClear(m_video);
        ReleaseAndClear(m_window);
        ReleaseAndClear(m_audio);
        ReleaseAndClear(m_control);
        ReleaseAndClear(m_position);
        ReleaseAndClear(m_graph);
    }

    void Release() override {
        // Creation counts as one, so after two successful queries the count is 3 and the third
        // Release deletes the object.
        if (--m_references == 0)
            delete this;
    }

    bool RenderFile(const std::string& path) override {
        if (path.empty())
            return false;
        const HRESULT result = m_graph->RenderFile(Widen(path).c_str(), nullptr);
        // Success codes both: a stream, the picture in practice, has no decoder here.
        m_inPart = result == VFW_S_PARTIAL_RENDER || result == VFW_S_VIDEO_NOT_RENDERED;
        return SUCCEEDED(result);
    }
    bool RenderedInPart() override { return m_inPart; }
    zelm::IBasicVideo* QueryBasicVideo() override {
        return Query(IID_IBasicVideo, m_video) ? this : nullptr;
    }
    zelm::IVideoWindow* QueryVideoWindow() override {
        return Query(IID_IVideoWindow, m_window) ? this : nullptr;
    }
    zelm::IBasicAudio* QueryBasicAudio() override {
        return Query(IID_IBasicAudio, m_audio) ? this : nullptr;
    }
    zelm::IMediaControl* QueryMediaControl() override {
        return Query(IID_IMediaControl, m_control) ? this : nullptr;
    }
    zelm::IMediaPosition* QueryMediaPosition() override {
        return Query(IID_IMediaPosition, m_position) ? this : nullptr;
    }

    // The size seen: the renderer stretches the picture to the box it is given, so a frame of
    // non-square pixels is placed at the picture aspect its decoder gives (a renderer that
    // knows none gives the frame's own, or fails).
    void GetVideoSize(long& width, long& height) override {
        long w = 0, h = 0;
        if (FAILED(m_video->GetVideoSize(&w, &h)))
            return;
        // Asked once: the ping-pong motion asks for the size at every tick.
        if (!m_aspectRead) {
            m_aspectRead = true;
            ::IBasicVideo2* video = nullptr;
            if (SUCCEEDED(
                    m_graph->QueryInterface(IID_IBasicVideo2, reinterpret_cast<void**>(&video)))) {
                if (FAILED(video->GetPreferredAspectRatio(&m_aspectX, &m_aspectY)))
                    m_aspectX = m_aspectY = 0;
                video->Release();
            }
        }
        const VideoSize seen = SeenSize(ShapeOfPictureAspect(w, h, m_aspectX, m_aspectY), true);
        width = seen.width;
        height = seen.height;
    }

    void put_Owner(WindowHandle owner) override { m_window->put_Owner(ToOaHwnd(owner)); }
    void put_MessageDrain(WindowHandle drain) override {
        m_window->put_MessageDrain(ToOaHwnd(drain));
    }
    void put_WindowStyle(long style) override { m_window->put_WindowStyle(style); }
    void SetWindowPosition(long left, long top, long width, long height) override {
        m_window->SetWindowPosition(left, top, width, height);
    }
    // Automation booleans use -1 for true, hence OATRUE rather than a plain conversion from bool.
    void put_Visible(bool visible) override { m_window->put_Visible(visible ? OATRUE : OAFALSE); }
    void HideCursor(bool hide) override { m_window->HideCursor(hide ? OATRUE : OAFALSE); }

    // DirectShow counts in hundredths of a decibel: 0 is full volume, -10000 is silence.
    void put_Volume(long attenuation) override { m_audio->put_Volume(attenuation); }

    void Run() override { m_control->Run(); }
    void Stop() override { m_control->Stop(); }

    double get_CurrentPosition() override {
        REFTIME position = 0;
        m_position->get_CurrentPosition(&position);
        return position;
    }
    double get_StopTime() override {
        REFTIME stop = 0;
        m_position->get_StopTime(&stop);
        return stop;
    }
    void put_CurrentPosition(double seconds) override { m_position->put_CurrentPosition(seconds); }

  private:
    // Takes the graph's interface once; each successful query is one more reference of ours.
    template <typename Interface>
    bool Query(REFIID id, Interface*& held) {
        // A pointer already held skips the COM call but still adds a reference below. A failure
        // leaves the count alone and the slot null, so a later query tries again.
        if (!held && FAILED(m_graph->QueryInterface(id, reinterpret_cast<void**>(&held)))) {
            held = nullptr;
            return false;
        }
        ++m_references;
        return true;
    }

    int m_references = 1;
    bool m_inPart = false;
    bool m_aspectRead = false;
    long m_aspectX = 0, m_aspectY = 0;  // the picture aspect its renderer gives; 0 for none
    ::IGraphBuilder* m_graph;
    ::IBasicVideo* m_video = nullptr;
    ::IVideoWindow* m_window = nullptr;
    ::IBasicAudio* m_audio = nullptr;
    ::IMediaControl* m_control = nullptr;
    ::IMediaPosition* m_position = nullptr;
};

}  // namespace

zelm::IGraphBuilder* DirectShowMediaService::CreateFilterGraph() {
    ::IGraphBuilder* graph = nullptr;
    if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                reinterpret_cast<void**>(&graph)))) {
        return nullptr;
    }
    // The new object's count of one belongs to the caller.
    return new DirectShowGraph(graph);
}

}  // namespace zelm
