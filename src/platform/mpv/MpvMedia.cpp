#include "platform/mpv/MpvMedia.h"

#include <mpv/client.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/posix/Log.h"
#include "platform/x11/VideoWindow.h"

namespace zelm {

namespace {

// mpv's volume is cubic: gain = (volume / 100)^3. An attenuation of A hundredths of a decibel
// is a gain of 10^(-A / 2000), so volume = 100 * 10^(-A / 6000).
double MpvVolumeFor(long attenuation) {
    return 100.0 * std::pow(10.0, static_cast<double>(attenuation) / 6000.0);
}

}  // namespace

class MpvGraph final : public IGraphBuilder,
                       public IBasicVideo,
                       public IVideoWindow,
                       public IBasicAudio,
                       public IMediaControl,
                       public IMediaPosition {
  public:
    MpvGraph(MpvMediaService& service, std::uint64_t id) : m_service(service), m_id(id) {}
    ~MpvGraph() {
        m_service.Forget(m_id);
        // The player goes first: it draws into our window and must not outlive it.
        if (m_mpv)
            mpv_terminate_destroy(m_mpv);
    }

    bool Create(const MpvSettings& settings) {
        m_loadTimeoutMs = settings.loadTimeoutMs;
        if (!m_window.Create())
            return false;

        m_mpv = mpv_create();
        if (!m_mpv)
            return false;
        const std::pair<const char*, std::string> options[] = {
            {"vo", "gpu"},
            {"gpu-sw", "yes"},  // a software renderer is fine: Xvfb, virtual machines
            {"hwdec", "auto-safe"},
            {"input-default-bindings", "no"},
            {"input-vo-keyboard", "no"},
            {"input-cursor", "no"},  // else mpv's window takes the pointer and keys
            {"osc", "no"},
            {"osd-level", "0"},
            {"keep-open", "yes"},
            {"keep-open-pause", "no"},
            {"config", "no"},
            {"terminal", "no"},
            {"stop-screensaver", "no"},
            {"cursor-autohide", "no"},
            {"keepaspect", "no"},  // the picture fills the window; the engine keeps the aspect
            {"wid", std::to_string(m_window.Handle())},
        };
        // A player without one of its options could take input or draw elsewhere: none at all.
        for (const auto& [name, value] : options) {
            if (!SetOption(name, value))
                return false;
        }
        for (const auto& [name, value] : settings.extraOptions) {
            if (!SetOption(name.c_str(), value))
                return false;
        }
        if (mpv_initialize(m_mpv) < 0)
            return false;
        mpv_set_wakeup_callback(m_mpv, &MpvGraph::Wakeup, this);
        return true;
    }

    // IGraphObject
    void Release() override {
        if (--m_references == 0)
            delete this;
    }

    // IGraphBuilder
    bool RenderFile(const std::string& path) override {
        if (path.empty())
            return false;
        Set("pause", "yes");  // nothing plays before Run
        const char* command[] = {"loadfile", path.c_str(), "replace", nullptr};
        if (mpv_command(m_mpv, command) < 0)
            return false;
        m_path = path;
        return WaitForLoad();
    }
    IBasicVideo* QueryBasicVideo() override { return AddRef<IBasicVideo>(); }
    IVideoWindow* QueryVideoWindow() override { return AddRef<IVideoWindow>(); }
    IBasicAudio* QueryBasicAudio() override { return AddRef<IBasicAudio>(); }
    IMediaControl* QueryMediaControl() override { return AddRef<IMediaControl>(); }
    IMediaPosition* QueryMediaPosition() override { return AddRef<IMediaPosition>(); }

    // IBasicVideo
    void GetVideoSize(long& width, long& height) override {
        std::int64_t w = 0, h = 0;
        if (mpv_get_property(m_mpv, "width", MPV_FORMAT_INT64, &w) >= 0 &&
            mpv_get_property(m_mpv, "height", MPV_FORMAT_INT64, &h) >= 0) {
            width = static_cast<long>(w);
            height = static_cast<long>(h);
        }
    }

    // IVideoWindow
    void put_Owner(WindowHandle owner) override { m_window.SetOwner(owner); }
    void put_MessageDrain(WindowHandle) override {
        // Input over the picture reaches the owner anyway: neither our window nor mpv's
        // selects it, so X hands it on to the parent.
    }
    void put_WindowStyle(long style) override {
        if (style & kWsVisible)
            m_window.Show(true);
    }
    void SetWindowPosition(long left, long top, long width, long height) override {
        m_window.SetPosition(left, top, width, height);
    }
    void put_Visible(bool visible) override { m_window.Show(visible); }
    void HideCursor(bool hide) override {
        m_window.HideCursor(hide);
        Set("cursor-autohide", hide ? "always" : "no");
    }

    // IBasicAudio
    void put_Volume(long attenuation) override {
        const bool silent = attenuation <= kSilentVolume;
        Set("mute", silent ? "yes" : "no");
        double volume = silent ? 0.0 : MpvVolumeFor(std::min(0L, attenuation));
        mpv_set_property(m_mpv, "volume", MPV_FORMAT_DOUBLE, &volume);
    }

    // IMediaControl
    void Run() override {
        // The video window shows itself when the graph runs.
        m_window.FitPlayerWindow();
        if (m_window.Owner())
            m_window.Show(true);
        Set("pause", "no");
    }
    void Stop() override { Set("pause", "yes"); }

    // IMediaPosition
    double get_CurrentPosition() override {
        DrainEvents();
        if (Ended())
            return get_StopTime();
        double position = 0.0;
        mpv_get_property(m_mpv, "time-pos", MPV_FORMAT_DOUBLE, &position);
        return position;
    }
    double get_StopTime() override {
        double duration = 0.0;
        if (mpv_get_property(m_mpv, "duration", MPV_FORMAT_DOUBLE, &duration) >= 0)
            return duration;
        // Without a known length a file ends only when playback reaches its end.
        return Ended() ? 0.0 : std::numeric_limits<double>::infinity();
    }
    void put_CurrentPosition(double seconds) override {
        if (m_unloaded) {
            // Playback of this file stopped for good (it failed after loading): start it anew.
            m_unloaded = false;
            const char* command[] = {"loadfile", m_path.c_str(), "replace", nullptr};
            mpv_command(m_mpv, command);
            return;
        }
        const std::string target = std::to_string(seconds);
        const char* command[] = {"seek", target.c_str(), "absolute+exact", nullptr};
        mpv_command(m_mpv, command);
    }

    static void Wakeup(void* context) {
        auto* graph = static_cast<MpvGraph*>(context);
        graph->m_service.DrainLater(graph->m_id);
    }

    void DrainEvents() {
        while (true) {
            mpv_event* event = mpv_wait_event(m_mpv, 0);
            if (event->event_id == MPV_EVENT_NONE)
                return;
            Handle(*event);
        }
    }

  private:
    template <typename T>
    T* AddRef() {
        ++m_references;
        return this;
    }

    void Set(const char* name, const char* value) { mpv_set_property_string(m_mpv, name, value); }

    bool SetOption(const char* name, const std::string& value) {
        const int rc = mpv_set_option_string(m_mpv, name, value.c_str());
        if (rc < 0)
            LogLine("the player refused its option %s (%s)", name, mpv_error_string(rc));
        return rc >= 0;
    }

    void Handle(const mpv_event& event) {
        if (event.event_id == MPV_EVENT_FILE_LOADED) {
            m_unloaded = false;
        } else if (event.event_id == MPV_EVENT_END_FILE) {
            const auto* end = static_cast<const mpv_event_end_file*>(event.data);
            // A file replaced by a new loadfile is not the end of playback.
            if (end->reason != MPV_END_FILE_REASON_REDIRECT &&
                end->reason != MPV_END_FILE_REASON_STOP) {
                m_unloaded = true;
            }
        }
    }

    bool HasVideo() {
        char* vid = mpv_get_property_string(m_mpv, "vid");
        const bool has = vid && std::strcmp(vid, "no") != 0;
        mpv_free(vid);
        return has;
    }

    bool WaitForLoad() {
        bool loaded = false;
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(m_loadTimeoutMs);
        while (true) {
            const double left =
                std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
            if (left <= 0) {
                LogLine("%s did not load within %d s", PrintableText(m_path).c_str(),
                        m_loadTimeoutMs / 1000);
                const char* stop[] = {"stop", nullptr};
                mpv_command(m_mpv, stop);
                return false;
            }
            mpv_event* event = mpv_wait_event(m_mpv, left);
            switch (event->event_id) {
                case MPV_EVENT_FILE_LOADED:
                    // A video's size is known once its first frame is decoded.
                    if (!HasVideo())
                        return true;
                    loaded = true;
                    break;
                case MPV_EVENT_VIDEO_RECONFIG:
                    if (loaded)
                        return true;
                    break;
                case MPV_EVENT_END_FILE: {
                    const auto* end = static_cast<const mpv_event_end_file*>(event->data);
                    if (end->reason == MPV_END_FILE_REASON_ERROR) {
                        LogLine("cannot play %s: %s", PrintableText(m_path).c_str(),
                                mpv_error_string(end->error));
                    }
                    return false;
                }
                case MPV_EVENT_SHUTDOWN:
                    return false;
                default:
                    break;
            }
        }
    }

    bool Ended() {
        if (m_unloaded)
            return true;
        int flag = 0;
        if (mpv_get_property(m_mpv, "eof-reached", MPV_FORMAT_FLAG, &flag) >= 0 && flag)
            return true;
        return mpv_get_property(m_mpv, "idle-active", MPV_FORMAT_FLAG, &flag) >= 0 && flag;
    }

    MpvMediaService& m_service;
    std::uint64_t m_id;
    int m_references = 1;
    int m_loadTimeoutMs = 10000;
    X11VideoWindow m_window;  // declared before the player: it must outlive it
    mpv_handle* m_mpv = nullptr;
    std::string m_path;
    bool m_unloaded = false;  // playback of the file ended for good (mpv unloaded it)
};

MpvMediaService::MpvMediaService(MpvSettings settings, UiPoster postToUi)
    : m_settings(std::move(settings)), m_postToUi(std::move(postToUi)) {}

MpvMediaService::~MpvMediaService() = default;

IGraphBuilder* MpvMediaService::CreateFilterGraph() {
    const std::uint64_t id = m_nextId++;
    auto* graph = new MpvGraph(*this, id);
    m_live[id] = graph;
    if (!graph->Create(m_settings)) {
        graph->Release();
        return nullptr;
    }
    ++m_graphsCreated;
    return graph;
}

void MpvMediaService::DrainLater(std::uint64_t id) {
    // Called on one of mpv's threads: only the poster may be touched here.
    if (!m_postToUi)
        return;
    m_postToUi([this, id] {
        auto it = m_live.find(id);
        if (it != m_live.end())
            it->second->DrainEvents();
    });
}

}  // namespace zelm
