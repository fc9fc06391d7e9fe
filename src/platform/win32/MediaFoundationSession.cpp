// The Media Foundation graph's session: the file's source, read with a bounded wait; the
// topology from its streams to the renderers; the services (display, volume, clock) taken from
// the session once it is connected; and letting all of it go.
#include "platform/win32/MediaFoundationGraph.h"

#include "platform/win32/MediaFoundationShape.h"

#include <atomic>
#include <limits>
#include <mutex>

namespace zelm {

namespace {

// Asks the topology loader to offer every output type of a source, not only its first: without
// it a source that hands out decoded pictures in a type the renderer does not take cannot be
// connected (MF_E_TOPO_CODEC_NOT_FOUND). Not in mingw-w64's headers.
const GUID kTopologyEnumerateSourceTypes = {
    0x6248c36d, 0x5d0b, 0x4f40, {0xa0, 0xbb, 0xb0, 0xb3, 0x05, 0xf7, 0x76, 0x98}};

// Tells when a source resolver has finished: it calls Invoke on one of its own threads.
class ResolveDone final : public IMFAsyncCallback {
  public:
    IMFAsyncResult* Result() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_result;
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (id != IID_IUnknown && id != IID_IMFAsyncCallback) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = static_cast<IMFAsyncCallback*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE GetParameters(DWORD*, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(IMFAsyncResult* result) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_result) {
            result->AddRef();
            m_result = result;
        }
        return S_OK;
    }

  private:
    ~ResolveDone() {
        if (m_result)
            m_result->Release();
    }

    std::atomic<ULONG> m_references{1};
    std::mutex m_mutex;
    IMFAsyncResult* m_result = nullptr;
};

}  // namespace

// The session for the file, its renderers connected; without sound when the sound cannot
// be played (no audio device) but the picture can.
bool MediaFoundationGraph::Open() {
    bool sound = true;
    bool connected = Connect(sound);
    // Without sound only when the file was read: a read that failed or ran out of time would
    // do the same again.
    if (!connected && sound && m_source) {
        // A session that failed a topology is not asked to take another.
        m_run.EndSession();
        LetGo();
        sound = false;
        connected = Connect(sound);
    }
    if (connected)
        TakeServices();
    return connected;
}

bool MediaFoundationGraph::Connect(bool& sound) {
    m_connected = m_failed = false;
    return OpenSource(m_path) && StartSession(sound) &&
           Await([this] { return m_connected || m_failed; }, kBuildTimeoutMs) && !m_failed;
}

// Lets this file's source and the services go, and the run's session, which stays the run's.
void MediaFoundationGraph::LetGo() {
    ReleaseAndClear(m_display);
    ReleaseAndClear(m_volume);
    ReleaseAndClear(m_clock);
    if (m_source)
        m_source->Shutdown();
    ReleaseAndClear(m_presentation);
    ReleaseAndClear(m_source);
    m_session = nullptr;
}

// The file's source, read on Media Foundation's threads while this one waits, bounded.
bool MediaFoundationGraph::OpenSource(const std::string& path) {
    IMFSourceResolver* resolver = nullptr;
    if (FAILED(m_mf.createSourceResolver(&resolver)))
        return false;
    auto* done = new ResolveDone;
    IUnknown* cancel = nullptr;
    IUnknown* object = nullptr;
    if (SUCCEEDED(resolver->BeginCreateObjectFromURL(Widen(path).c_str(),
                                                     MF_RESOLUTION_MEDIASOURCE | MF_RESOLUTION_READ,
                                                     nullptr, &cancel, done, nullptr))) {
        if (Await([done] { return done->Result() != nullptr; }, kReadTimeoutMs)) {
            MF_OBJECT_TYPE type = MF_OBJECT_INVALID;
            if (FAILED(resolver->EndCreateObjectFromURL(done->Result(), &type, &object)))
                object = nullptr;
        } else if (cancel) {
            resolver->CancelObjectCreation(cancel);
        }
    }
    ReleaseAndClear(cancel);
    done->Release();
    resolver->Release();
    if (!object)
        return false;
    const HRESULT queried =
        object->QueryInterface(IID_IMFMediaSource, reinterpret_cast<void**>(&m_source));
    object->Release();
    if (FAILED(queried) || FAILED(m_source->CreatePresentationDescriptor(&m_presentation)))
        return false;
    UINT64 duration = 0;
    m_duration = SUCCEEDED(m_presentation->GetUINT64(MF_PD_DURATION, &duration))
                     ? static_cast<double>(duration) / k100nsPerSecond
                     : std::numeric_limits<double>::infinity();
    return true;
}

// The first video stream to the renderer, the first sound stream (when asked, and there is
// one: sound says so afterwards) to the speakers; the rest are left out.
bool MediaFoundationGraph::StartSession(bool& sound) {
    m_shape = {};
    IMFTopology* topology = nullptr;
    m_session = m_run.Session();
    if (!m_session || FAILED(m_mf.createTopology(&topology)))
        return false;
    m_reused = m_run.SessionStartedBefore();
    // What the last file's topology still said is not this file's.
    for (IMFMediaEvent* event = nullptr;
         SUCCEEDED(m_session->GetEvent(MF_EVENT_FLAG_NO_WAIT, &event)) && event; event = nullptr) {
        event->Release();
    }
    topology->SetUINT32(kTopologyEnumerateSourceTypes, TRUE);
    const bool withSound = sound;
    bool video = false;
    sound = false;
    DWORD streams = 0;
    m_presentation->GetStreamDescriptorCount(&streams);
    for (DWORD i = 0; i < streams; ++i) {
        BOOL selected = FALSE;
        IMFStreamDescriptor* stream = nullptr;
        if (FAILED(m_presentation->GetStreamDescriptorByIndex(i, &selected, &stream)))
            continue;
        GUID major = GUID_NULL;
        IMFMediaTypeHandler* handler = nullptr;
        if (SUCCEEDED(stream->GetMediaTypeHandler(&handler))) {
            handler->GetMajorType(&major);
            handler->Release();
        }
        IMFActivate* renderer = nullptr;
        if (selected && major == MFMediaType_Video && !video) {
            video = SUCCEEDED(m_mf.createVideoRendererActivate(m_hiddenWindow, &renderer));
            m_shape = video ? ReadVideoShape(*stream) : VideoShape{};
        } else if (selected && major == MFMediaType_Audio && withSound && !sound) {
            sound = SUCCEEDED(m_mf.createAudioRendererActivate(&renderer));
        }
        if (renderer)
            AddBranch(*topology, *stream, *renderer);
        else if (selected)
            m_presentation->DeselectStream(i);
        if (renderer)
            renderer->Release();
        stream->Release();
    }
    const bool set = (video || sound) && SUCCEEDED(m_session->SetTopology(0, topology));
    topology->Release();
    return set;
}

void MediaFoundationGraph::AddBranch(IMFTopology& topology, IMFStreamDescriptor& stream,
                                     IMFActivate& renderer) {
    IMFTopologyNode* source = nullptr;
    IMFTopologyNode* output = nullptr;
    if (SUCCEEDED(m_mf.createTopologyNode(MF_TOPOLOGY_SOURCESTREAM_NODE, &source)) &&
        SUCCEEDED(m_mf.createTopologyNode(MF_TOPOLOGY_OUTPUT_NODE, &output))) {
        source->SetUnknown(MF_TOPONODE_SOURCE, m_source);
        source->SetUnknown(MF_TOPONODE_PRESENTATION_DESCRIPTOR, m_presentation);
        source->SetUnknown(MF_TOPONODE_STREAM_DESCRIPTOR, &stream);
        output->SetObject(&renderer);
        topology.AddNode(source);
        topology.AddNode(output);
        source->ConnectOutput(0, output, 0);
    }
    ReleaseAndClear(source);
    ReleaseAndClear(output);
}

void MediaFoundationGraph::TakeServices() {
    if (SUCCEEDED(m_mf.getService(m_session, MR_VIDEO_RENDER_SERVICE,
                                  __uuidof(IMFVideoDisplayControl),
                                  reinterpret_cast<void**>(&m_display)))) {
        // The picture fills the box it is given: playback keeps the aspect if asked.
        m_display->SetAspectRatioMode(MFVideoARMode_None);
        SIZE aspect{};
        m_display->GetNativeVideoSize(&m_videoSize, &aspect);
    } else {
        m_display = nullptr;
    }
    if (FAILED(m_mf.getService(m_session, MR_POLICY_VOLUME_SERVICE, IID_IMFSimpleAudioVolume,
                               reinterpret_cast<void**>(&m_volume)))) {
        m_volume = nullptr;
    }
    IMFClock* clock = nullptr;
    if (SUCCEEDED(m_session->GetClock(&clock))) {
        if (FAILED(clock->QueryInterface(IID_IMFPresentationClock,
                                         reinterpret_cast<void**>(&m_clock)))) {
            m_clock = nullptr;
        }
        clock->Release();
    }
}

}  // namespace zelm
