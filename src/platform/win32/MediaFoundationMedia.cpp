#include "platform/win32/MediaFoundationMedia.h"

#include "platform/win32/ComSupport.h"
#include "platform/win32/Win32Api.h"
// After <windows.h>: the Media Foundation headers need its types.
#include <evr.h>
#include <mfapi.h>
#include <mferror.h>
#include <mfidl.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>

namespace zelm {

namespace {

// Asks the topology loader to offer every output type of a source, not only its first: without
// it a source that hands out decoded pictures in a type the renderer does not take cannot be
// connected (MF_E_TOPO_CODEC_NOT_FOUND). Not in mingw-w64's headers.
const GUID kTopologyEnumerateSourceTypes = {
    0x6248c36d, 0x5d0b, 0x4f40, {0xa0, 0xbb, 0xb0, 0xb3, 0x05, 0xf7, 0x76, 0x98}};

// How long a build may take to read the file's header, and to connect its decoders and
// renderers; how long a session may take to answer a stop or a close before it counts as stuck.
// Wine 8's video renderer can deadlock when the clock stops (often at a file's first end): told
// to stop, it waits for its drawing thread, which waits for a lock it holds. The session then
// never answers again, its shutdown would wait for ever, and no file can be read in the process
// after it. Every wait on the session is therefore bounded.
constexpr DWORD kReadTimeoutMs = 10000;
constexpr DWORD kBuildTimeoutMs = 30000;
constexpr DWORD kAnswerTimeoutMs = 2000;

constexpr double k100nsPerSecond = 1e7;

// The entries of mfplat.dll and mf.dll this adapter uses, found once.
struct MediaFoundationEntries {
    decltype(&::MFStartup) startup = nullptr;
    decltype(&::MFShutdown) shutdown = nullptr;
    decltype(&::MFCreateSourceResolver) createSourceResolver = nullptr;
    decltype(&::MFCreateMediaSession) createMediaSession = nullptr;
    decltype(&::MFCreateTopology) createTopology = nullptr;
    decltype(&::MFCreateTopologyNode) createTopologyNode = nullptr;
    decltype(&::MFCreateVideoRendererActivate) createVideoRendererActivate = nullptr;
    decltype(&::MFCreateAudioRendererActivate) createAudioRendererActivate = nullptr;
    decltype(&::MFGetService) getService = nullptr;

    bool Complete() const {
        return startup && shutdown && createSourceResolver && createMediaSession &&
               createTopology && createTopologyNode && createVideoRendererActivate &&
               createAudioRendererActivate && getService;
    }
};

template <typename Function>
void Find(HMODULE library, const char* name, Function& entry) {
    entry = library ? reinterpret_cast<Function>(
                          reinterpret_cast<void (*)()>(GetProcAddress(library, name)))
                    : nullptr;
}

const MediaFoundationEntries* Entries() {
    static const std::optional<MediaFoundationEntries> entries =
        []() -> std::optional<MediaFoundationEntries> {
        const HMODULE platform = LoadSystemLibrary("mfplat.dll");
        const HMODULE session = LoadSystemLibrary("mf.dll");
        MediaFoundationEntries found;
        Find(platform, "MFStartup", found.startup);
        Find(platform, "MFShutdown", found.shutdown);
        Find(platform, "MFCreateSourceResolver", found.createSourceResolver);
        Find(session, "MFCreateMediaSession", found.createMediaSession);
        Find(session, "MFCreateTopology", found.createTopology);
        Find(session, "MFCreateTopologyNode", found.createTopologyNode);
        Find(session, "MFCreateVideoRendererActivate", found.createVideoRendererActivate);
        Find(session, "MFCreateAudioRendererActivate", found.createAudioRendererActivate);
        Find(session, "MFGetService", found.getService);
        if (!found.Complete())
            return std::nullopt;
        return found;
    }();
    return entries ? &*entries : nullptr;
}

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

// The hidden window the renderer draws into while the picture has nowhere to go.
HWND MakeHiddenWindow() {
    static const char* const className = [] {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "ZelmHiddenVideo";
        RegisterClassA(&windowClass);
        return windowClass.lpszClassName;
    }();
    return CreateWindowExA(WS_EX_TOOLWINDOW, className, "", WS_POPUP, 0, 0,
                           GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), nullptr,
                           nullptr, GetModuleHandleA(nullptr), nullptr);
}

HWND ToHwnd(WindowHandle handle) {
    return reinterpret_cast<HWND>(static_cast<std::intptr_t>(handle));
}

// One file in one session. The session's events are taken on this thread, whenever playback
// asks something of the graph (each tick asks for the position): no thread of ours ever
// touches the graph.
class MediaFoundationGraph final : public zelm::IGraphBuilder,
                                   public zelm::IBasicVideo,
                                   public zelm::IVideoWindow,
                                   public zelm::IBasicAudio,
                                   public zelm::IMediaControl,
                                   public zelm::IMediaPosition {
  public:
    explicit MediaFoundationGraph(const MediaFoundationEntries& mf) : m_mf(mf) {}
    ~MediaFoundationGraph() {
        const bool closed = m_session && SUCCEEDED(m_session->Close()) &&
                            Await([this] { return m_closed; }, kAnswerTimeoutMs);
        if (closed)
            m_session->Shutdown();
        else if (m_session)
            NoteStuck();
        LetGo();
        if (m_hiddenWindow)
            DestroyWindow(m_hiddenWindow);
        // Media Foundation's shutdown waits for the work on its threads to end, which a stuck
        // session's never does: after one, Media Foundation is left running.
        if (!m_stuck)
            m_mf.shutdown();
    }

    void Release() override {
        if (--m_references == 0)
            delete this;
    }

    bool RenderFile(const std::string& path) override {
        if (path.empty() || m_session)
            return false;
        m_path = path;
        m_hiddenWindow = MakeHiddenWindow();
        m_target = m_hiddenWindow;
        return m_hiddenWindow && Open();
    }
    zelm::IBasicVideo* QueryBasicVideo() override { return Reference(this); }
    zelm::IVideoWindow* QueryVideoWindow() override { return Reference(this); }
    zelm::IBasicAudio* QueryBasicAudio() override { return Reference(this); }
    zelm::IMediaControl* QueryMediaControl() override { return Reference(this); }
    zelm::IMediaPosition* QueryMediaPosition() override { return Reference(this); }

    void GetVideoSize(long& width, long& height) override {
        if (m_videoSize.cx > 0 && m_videoSize.cy > 0) {
            width = m_videoSize.cx;
            height = m_videoSize.cy;
        }
    }

    void put_Owner(WindowHandle owner) override {
        m_owner = ToHwnd(owner);
        ShowPicture();
    }
    // Input over the picture is the owner's own: there is no window in between.
    void put_MessageDrain(WindowHandle) override {}
    // No window of the graph's own to style: the picture shows once the session runs.
    void put_WindowStyle(long) override {}
    void SetWindowPosition(long left, long top, long width, long height) override {
        m_picture = {left, top, left + width, top + height};
        m_placed = true;
        ShowPicture();
    }
    void put_Visible(bool visible) override {
        m_visible = visible;
        ShowPicture();
    }
    // The pointer over the picture is the owner's, shown or hidden by the owner.
    void HideCursor(bool) override {}

    void put_Volume(long attenuation) override {
        m_attenuation = attenuation;
        if (!m_volume)
            return;
        if (attenuation <= kSilentVolume) {
            m_volume->SetMute(TRUE);
            return;
        }
        // Hundredths of a decibel below full level, as an amplitude.
        const double level =
            std::pow(10.0, static_cast<double>(std::min(attenuation, 0L)) / 2000.0);
        m_volume->SetMasterVolume(static_cast<float>(level));
        m_volume->SetMute(FALSE);
    }

    void Run() override {
        HandleEvents();
        if (m_failed || m_running)
            return;
        m_running = true;
        // While a stop is under way, its answer starts playback.
        if (!m_stopping)
            StartAtNext();
    }
    void Stop() override {
        HandleEvents();
        if (m_running && m_started && !m_stopping && !m_stopped && !m_failed)
            m_session->Pause();
        m_running = false;
    }

    double get_CurrentPosition() override {
        HandleEvents();
        if (m_stopping && GetTickCount64() - m_stopSince > kAnswerTimeoutMs)
            Reopen();
        if (m_ended || m_failed)
            return m_duration;
        MFTIME time = 0;
        if (m_stopping || m_stopped || m_starting || !m_clock || FAILED(m_clock->GetTime(&time)))
            return m_position;
        m_position = static_cast<double>(time) / k100nsPerSecond;
        // Some sources never say that they ended: their clock runs on past the length.
        if (m_running && m_position >= m_duration) {
            m_ended = true;
            return m_duration;
        }
        return m_position;
    }
    double get_StopTime() override { return m_duration; }
    // The session takes a new start only once it has stopped (a start right after a stop can
    // be lost, and the session with it): the start waits for the stop's event. A session that
    // has reached the end of its file stops by itself: then it is not asked to stop again.
    void put_CurrentPosition(double seconds) override {
        HandleEvents();
        if (m_failed)
            return;
        m_ended = false;
        m_position = seconds;
        m_nextStart = seconds;
        if (!m_started || m_stopping)
            return;
        if (m_stopped) {
            if (m_running)
                StartAtNext();
            return;
        }
        if (SUCCEEDED(m_session->Stop()))
            AwaitStop();
    }

    bool ReadVolume(float& amplitude, bool& muted) {
        BOOL mute = FALSE;
        if (!m_volume || FAILED(m_volume->GetMasterVolume(&amplitude)) ||
            FAILED(m_volume->GetMute(&mute))) {
            return false;
        }
        muted = mute != FALSE;
        return true;
    }

  private:
    template <typename Interface>
    Interface* Reference(Interface* self) {
        ++m_references;
        return self;
    }

    // The session for the file, its renderers connected; without sound when the sound cannot
    // be played (no audio device) but the picture can.
    bool Open() {
        bool sound = true;
        bool connected = Connect(sound);
        if (!connected && sound) {
            LetGo();
            sound = false;
            connected = Connect(sound);
        }
        if (connected)
            TakeServices();
        return connected;
    }
    bool Connect(bool& sound) {
        m_connected = m_failed = m_closed = false;
        return OpenSource(m_path) && StartSession(sound) &&
               Await([this] { return m_connected || m_failed; }, kBuildTimeoutMs) && !m_failed;
    }

    // A session that does not answer is let go and the file opened again, where it was to
    // start, in the same window at the same level.
    void Reopen() {
        NoteStuck();
        LetGo();
        m_stopping = m_stopped = m_starting = m_started = false;
        m_target = m_hiddenWindow;
        if (!Open()) {
            m_failed = true;
            return;
        }
        ShowPicture();
        if (m_attenuation)
            put_Volume(*m_attenuation);
        if (m_running && !m_ended)
            StartAtNext();
    }

    // Lets the session and its source go without waiting for either: a session that has
    // closed was shut down before; one that has not may never answer, and its shutdown would
    // wait for it.
    void LetGo() {
        ReleaseAndClear(m_display);
        ReleaseAndClear(m_volume);
        ReleaseAndClear(m_clock);
        if (m_source)
            m_source->Shutdown();
        ReleaseAndClear(m_presentation);
        ReleaseAndClear(m_source);
        ReleaseAndClear(m_session);
    }

    // The file's source, read on Media Foundation's threads while this one waits, bounded.
    bool OpenSource(const std::string& path) {
        IMFSourceResolver* resolver = nullptr;
        if (FAILED(m_mf.createSourceResolver(&resolver)))
            return false;
        auto* done = new ResolveDone;
        IUnknown* cancel = nullptr;
        IUnknown* object = nullptr;
        if (SUCCEEDED(resolver->BeginCreateObjectFromURL(
                Widen(path).c_str(), MF_RESOLUTION_MEDIASOURCE | MF_RESOLUTION_READ, nullptr,
                &cancel, done, nullptr))) {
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
    bool StartSession(bool& sound) {
        IMFTopology* topology = nullptr;
        if (FAILED(m_mf.createMediaSession(nullptr, &m_session)) ||
            FAILED(m_mf.createTopology(&topology))) {
            return false;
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
            if (selected && major == MFMediaType_Video && !video)
                video = SUCCEEDED(m_mf.createVideoRendererActivate(m_hiddenWindow, &renderer));
            else if (selected && major == MFMediaType_Audio && withSound && !sound)
                sound = SUCCEEDED(m_mf.createAudioRendererActivate(&renderer));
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

    void AddBranch(IMFTopology& topology, IMFStreamDescriptor& stream, IMFActivate& renderer) {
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

    void TakeServices() {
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

    // The renderer moves from the hidden window to the owner once, before the file plays:
    // moving it while it plays can hang wine's renderer for good. So an owner given later is
    // not taken, and a picture hidden (or left without an owner, or without a size) once the
    // file plays is painted over by the owner, where a paused graph draws nothing more.
    void ShowPicture() {
        if (!m_display)
            return;
        if (m_owner && m_target != m_owner && !m_started) {
            m_display->SetVideoWindow(m_owner);
            m_target = m_owner;
        }
        const bool hasArea =
            !m_placed || (m_picture.right > m_picture.left && m_picture.bottom > m_picture.top);
        if (m_target == m_hiddenWindow)
            return;
        if (m_target != m_owner || !m_visible || !hasArea) {
            InvalidateRect(m_target, nullptr, TRUE);
            return;
        }
        RECT box = m_picture;
        if (!m_placed)
            GetClientRect(m_owner, &box);
        m_display->SetVideoPosition(nullptr, &box);
    }

    // Starts where put_CurrentPosition asked, else where the file stands.
    void StartAtNext() {
        PROPVARIANT start;
        PropVariantInit(&start);
        if (m_nextStart) {
            start.vt = VT_I8;
            start.hVal.QuadPart = static_cast<LONGLONG>(*m_nextStart * k100nsPerSecond);
            m_nextStart.reset();
        }
        m_starting = SUCCEEDED(m_session->Start(&GUID_NULL, &start));
        m_started = m_started || m_starting;
        m_stopped = m_stopped && !m_starting;
    }

    // A witness for the tests under wine, whose renderer can deadlock when the clock stops: when
    // the environment names a file in ZELM_MEDIA_TRACE, each session that did not answer adds
    // a line to it, so that a test can tell that from a fault of ours. Without the variable
    // (any normal run) nothing is written.
    void NoteStuck() {
        m_stuck = true;
        const char* path = std::getenv("ZELM_MEDIA_TRACE");
        if (!path)
            return;
        if (std::FILE* file = std::fopen(path, "ab")) {
            std::fputs("a session did not answer\n", file);
            std::fclose(file);
        }
    }

    void AwaitStop() {
        m_stopping = true;
        m_stopSince = GetTickCount64();
    }

    // Takes every event the session has queued, without waiting.
    void HandleEvents() {
        if (!m_session)
            return;
        for (;;) {
            IMFMediaEvent* event = nullptr;
            if (FAILED(m_session->GetEvent(MF_EVENT_FLAG_NO_WAIT, &event)) || !event)
                return;
            MediaEventType type = MEUnknown;
            HRESULT status = S_OK;
            UINT32 topologyStatus = 0;
            event->GetType(&type);
            event->GetStatus(&status);
            if (type == MESessionTopologyStatus)
                event->GetUINT32(MF_EVENT_TOPOLOGY_STATUS, &topologyStatus);
            event->Release();
            if (FAILED(status)) {
                // A file that cannot go on counts as ended, so that playback moves on.
                m_failed = true;
                continue;
            }
            switch (type) {
                case MESessionTopologyStatus:
                    if (topologyStatus == MF_TOPOSTATUS_READY)
                        m_connected = true;
                    break;
                case MESessionStarted:
                    m_starting = false;
                    break;
                case MEEndOfPresentation:
                    // An end from before a new start is not the new start's end.
                    if (!m_stopping && !m_starting)
                        m_ended = true;
                    // The session now stops by itself and says so with MESessionEnded.
                    if (!m_stopping)
                        AwaitStop();
                    break;
                case MESessionStopped:
                case MESessionEnded:
                    m_stopping = false;
                    m_stopped = true;
                    if (m_running && m_nextStart)
                        StartAtNext();
                    else if (type == MESessionEnded && !m_starting)
                        m_ended = true;
                    break;
                case MESessionClosed:
                    m_closed = true;
                    break;
                default:
                    break;
            }
        }
    }

    // Handles events until done() or the time is out. Only messages that other threads send to
    // this thread's windows are delivered meanwhile (a renderer may send some); posted ones,
    // the ticks among them, wait.
    bool Await(const std::function<bool()>& done, DWORD timeoutMs) {
        const ULONGLONG end = GetTickCount64() + timeoutMs;
        for (;;) {
            HandleEvents();
            if (done())
                return true;
            if (GetTickCount64() >= end)
                return false;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_SENDMESSAGE);
            MSG message;
            PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        }
    }

    const MediaFoundationEntries& m_mf;
    int m_references = 1;
    std::string m_path;
    IMFMediaSource* m_source = nullptr;
    IMFPresentationDescriptor* m_presentation = nullptr;
    IMFMediaSession* m_session = nullptr;
    IMFVideoDisplayControl* m_display = nullptr;
    IMFSimpleAudioVolume* m_volume = nullptr;
    IMFPresentationClock* m_clock = nullptr;
    HWND m_hiddenWindow = nullptr;
    HWND m_target = nullptr;  // where the renderer draws now
    HWND m_owner = nullptr;
    RECT m_picture{};
    bool m_placed = false;
    bool m_visible = true;
    SIZE m_videoSize{};
    std::optional<long> m_attenuation;  // the last level asked for
    double m_duration = 0.0;
    double m_position = 0.0;            // the last known, or the one asked for
    std::optional<double> m_nextStart;  // where the next start goes; else on from here
    bool m_connected = false;
    bool m_running = false;   // playback wants the file playing
    bool m_started = false;   // the session has been started once
    bool m_starting = false;  // started, and the session has not yet said so
    bool m_stopping = false;  // stopping, and the session has not yet said that it stopped
    bool m_stopped = false;   // the session has stopped: a start may follow at once
    ULONGLONG m_stopSince = 0;
    bool m_ended = false;
    bool m_failed = false;
    bool m_closed = false;
    bool m_stuck = false;  // a session of this graph did not answer
};

}  // namespace

zelm::IGraphBuilder* MediaFoundationMediaService::CreateFilterGraph() {
    const MediaFoundationEntries* mf = Entries();
    if (!mf || FAILED(mf->startup(MF_VERSION, MFSTARTUP_FULL)))
        return nullptr;
    return new MediaFoundationGraph(*mf);
}

bool ReadMediaFoundationVolume(IBasicAudio& audio, float& amplitude, bool& muted) {
    auto* graph = dynamic_cast<MediaFoundationGraph*>(&audio);
    return graph && graph->ReadVolume(amplitude, muted);
}

}  // namespace zelm
