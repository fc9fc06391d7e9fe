#include "platform/linux/MpvMedia.h"

#include <mpv/client.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>

// Xlib's macros clash with names in the headers above: it comes last.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace zelm {

namespace {

int IgnoreXError(Display*, XErrorEvent*) {
    return 0;
}

// Brackets our requests on the graph's own connection. A window can go away under us (an
// owner destroyed first, mpv replacing its window), and Xlib's default handler would end the
// whole process for that. mpv puts the default handler back whenever a player closes, so ours
// is set again each time, and the requests are synced while it is in place.
class XRequests {
  public:
    explicit XRequests(Display* display) : m_display(display) { XSetErrorHandler(IgnoreXError); }
    ~XRequests() { XSync(m_display, False); }
    XRequests(const XRequests&) = delete;
    XRequests& operator=(const XRequests&) = delete;

  private:
    Display* m_display;
};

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
        if (m_display) {
            XSetErrorHandler(IgnoreXError);
            if (m_blankCursor)
                XFreeCursor(m_display, m_blankCursor);
            if (m_window)
                XDestroyWindow(m_display, m_window);
            XCloseDisplay(m_display);
        }
    }

    bool Create(const MpvSettings& settings) {
        m_loadTimeoutMs = settings.loadTimeoutMs;
        m_display = XOpenDisplay(nullptr);
        if (!m_display)
            return false;
        XRequests requests(m_display);
        const int screen = DefaultScreen(m_display);
        XSetWindowAttributes attributes{};
        attributes.background_pixel = BlackPixel(m_display, screen);
        attributes.override_redirect = True;  // never managed while it is not anyone's child
        // No input is selected here: input over the picture goes on to the owner window.
        m_window = XCreateWindow(m_display, RootWindow(m_display, screen), 0, 0, 1, 1, 0,
                                 CopyFromParent, InputOutput, CopyFromParent,
                                 CWBackPixel | CWOverrideRedirect, &attributes);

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
            {"wid", std::to_string(m_window)},
        };
        for (const auto& [name, value] : options)
            mpv_set_option_string(m_mpv, name, value.c_str());
        for (const auto& [name, value] : settings.extraOptions) {
            mpv_set_option_string(m_mpv, name.c_str(), value.c_str());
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
    void put_Owner(WindowHandle owner) override {
        XRequests requests(m_display);
        m_owner = static_cast<Window>(owner);
        Window parent = owner ? m_owner : DefaultRootWindow(m_display);
        if (!owner)
            XUnmapWindow(m_display, m_window);
        XReparentWindow(m_display, m_window, parent, m_x, m_y);
    }
    void put_MessageDrain(WindowHandle) override {
        // Input over the picture reaches the owner anyway: neither our window nor mpv's
        // selects it, so X hands it on to the parent.
    }
    void put_WindowStyle(long style) override {
        if (style & kWsVisible)
            Show(true);
    }
    void SetWindowPosition(long left, long top, long width, long height) override {
        XRequests requests(m_display);
        m_x = static_cast<int>(left);
        m_y = static_cast<int>(top);
        // X has no empty windows: a picture of no size is one pixel, and black.
        m_width = static_cast<unsigned>(std::max(1L, width));
        m_height = static_cast<unsigned>(std::max(1L, height));
        XMoveResizeWindow(m_display, m_window, m_x, m_y, m_width, m_height);
        FitPlayerWindow();
    }
    void put_Visible(bool visible) override { Show(visible); }
    void HideCursor(bool hide) override {
        XRequests requests(m_display);
        if (hide) {
            XDefineCursor(m_display, m_window, BlankCursor());
        } else {
            XUndefineCursor(m_display, m_window);
        }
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
        {
            XRequests requests(m_display);
            FitPlayerWindow();
        }
        if (m_owner)
            Show(true);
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

    void Show(bool visible) {
        XRequests requests(m_display);
        if (visible) {
            XMapWindow(m_display, m_window);
        } else {
            XUnmapWindow(m_display, m_window);
        }
    }

    // mpv draws into a window of its own inside ours, sized from ours when it was made. It
    // follows our size and map state only once it watches our window, which can be after our
    // first resize or map: left alone, its window stays 1 x 1 or unmapped now and then.
    void FitPlayerWindow() {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(m_display, m_window, &root, &parent, &children, &count))
            return;
        for (unsigned i = 0; i < count; ++i) {
            XMoveResizeWindow(m_display, children[i], 0, 0, m_width, m_height);
            XMapWindow(m_display, children[i]);
        }
        if (children)
            XFree(children);
    }

    Cursor BlankCursor() {
        if (!m_blankCursor) {
            char none[1] = {0};
            Pixmap pixmap = XCreateBitmapFromData(m_display, m_window, none, 1, 1);
            XColor black{};
            m_blankCursor = XCreatePixmapCursor(m_display, pixmap, pixmap, &black, &black, 0, 0);
            XFreePixmap(m_display, pixmap);
        }
        return m_blankCursor;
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
                case MPV_EVENT_END_FILE:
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
    Display* m_display = nullptr;
    Window m_window = 0;
    Window m_owner = 0;
    Cursor m_blankCursor = 0;
    int m_x = 0;
    int m_y = 0;
    unsigned m_width = 1;
    unsigned m_height = 1;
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
