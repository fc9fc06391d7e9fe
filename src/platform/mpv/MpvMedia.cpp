#include "platform/mpv/MpvMedia.h"

#include <mpv/client.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

#include "platform/mpv/MpvPlayer.h"
#include "platform/posix/Log.h"
#include "player/VideoShape.h"
#include "player/WholeGraph.h"

namespace zelm {

namespace {

// mpv's volume is cubic: gain = (volume / 100)^3. An attenuation of A hundredths of a decibel
// is a gain of 10^(-A / 2000), so volume = 100 * 10^(-A / 6000).
double MpvVolumeFor(long attenuation) {
    return 100.0 * std::pow(10.0, static_cast<double>(attenuation) / 6000.0);
}

}  // namespace

class MpvGraph final : public WholeGraph {
  public:
    MpvGraph(MpvMediaService& service, std::unique_ptr<MpvPlayer> player, int loadTimeoutMs)
        : m_service(service),
          m_player(std::move(player)),
          m_mpv(m_player->mpv),
          m_loadTimeoutMs(loadTimeoutMs) {
        m_service.m_users[m_player->Id()] = this;
    }
    ~MpvGraph() override {
        m_service.m_users.erase(m_player->Id());
        m_service.GiveBack(std::move(m_player), !m_stuck);
    }

    // IGraphBuilder
    bool RenderFile(const std::string& path) override {
        if (path.empty())
            return Failed();
        DrainEvents();  // what the previous file still had to say is not about this one
        mpv_set_property_string(m_mpv, "pause", "yes");  // nothing plays before Run
        m_state = {};
        const char* command[] = {"loadfile", path.c_str(), "replace", nullptr};
        if (mpv_command(m_mpv, command) < 0)
            return Failed();
        m_path = path;
        m_unloaded = false;
        m_endReported = false;
        m_loaded = WaitForLoad();
        if (m_stuck && m_service.m_settings.onLoadStuck)
            m_service.m_settings.onLoadStuck();
        return m_loaded || Failed();
    }

    // IBasicVideo
    void GetVideoSize(long& width, long& height) override {
        if (m_width > 0 || ReadSize()) {
            width = static_cast<long>(m_width);
            height = static_cast<long>(m_height);
        }
    }

    // IVideoWindow
    void put_Owner(WindowHandle owner) override {
        if (!owner && KeepPicture())
            return;
        // A kept picture already in this owner stays as it is until Run shows the new one.
        if (owner && m_player->detachDue && owner == m_player->window.Owner())
            return;
        m_player->detachDue = false;
        m_player->window.SetOwner(owner);
    }
    void put_MessageDrain(WindowHandle) override {
        // Input over the picture reaches the owner anyway: neither our window nor mpv's
        // selects it, so X hands it on to the parent.
    }
    void put_WindowStyle(long style) override {
        if (style & kWsVisible)
            Show();
    }
    void SetWindowPosition(long left, long top, long width, long height) override {
        m_player->window.SetPosition(left, top, width, height);
    }
    void put_Visible(bool visible) override {
        if (visible) {
            Show();
        } else if (!KeepPicture()) {
            m_player->window.Show(false);
        }
    }
    void HideCursor(bool hide) override {
        m_player->window.HideCursor(hide);
        m_player->Set("cursor-autohide", hide ? "always" : "no");
    }

    // IBasicAudio
    void put_Volume(long attenuation) override {
        const bool silent = attenuation <= kSilentVolume;
        m_player->Set("mute", silent ? "yes" : "no");
        m_player->Set("volume", silent ? 0.0 : MpvVolumeFor(std::min(0L, attenuation)));
    }

    // IMediaControl
    void Run() override {
        // The video window shows itself when the graph runs.
        m_player->window.FitPlayerWindow();
        if (m_player->window.Owner())
            Show();
        m_player->Set("pause", "no");
    }
    void Stop() override { m_player->Set("pause", "yes"); }

    // IMediaPosition
    double get_CurrentPosition() override {
        DrainEvents();
        if (Ended())
            return get_StopTime();
        return m_state.position;
    }
    double get_StopTime() override {
        if (!m_state.durationKnown) {
            // Not reported yet (just after the load): asked once.
            m_state.durationKnown =
                mpv_get_property(m_mpv, "duration", MPV_FORMAT_DOUBLE, &m_state.duration) >= 0;
        }
        if (m_state.durationKnown)
            return m_state.duration;
        // Without a known length a file ends only when playback reaches its end.
        return Ended() ? 0.0 : std::numeric_limits<double>::infinity();
    }
    void put_CurrentPosition(double seconds) override {
        m_endReported = false;
        // Until the player reports from the new place, this is where it is.
        m_state.eofReached = false;
        m_state.position = seconds;
        if (m_unloaded) {
            // Playback of this file stopped for good (it failed after loading): start it anew.
            m_unloaded = false;
            const char* command[] = {"loadfile", m_path.c_str(), "replace", nullptr};
            m_player->Command(command);
            return;
        }
        const std::string target = std::to_string(seconds);
        const char* command[] = {"seek", target.c_str(), "absolute+exact", nullptr};
        m_player->Command(command);
    }

    void DrainEvents() {
        while (true) {
            mpv_event* event = mpv_wait_event(m_mpv, 0);
            if (event->event_id == MPV_EVENT_NONE)
                break;
            Handle(*event);
        }
        if (!m_endReported && m_loaded && Ended()) {
            m_endReported = true;
            if (m_service.m_settings.onFileEnded)
                m_service.m_settings.onFileEnded();
        }
    }

  private:
    // The hide and detach that end this graph wait when the service keeps its picture.
    bool KeepPicture() {
        if (!m_service.KeepsPicture())
            return false;
        m_player->detachDue = true;
        return true;
    }

    void Show() {
        m_player->detachDue = false;
        m_service.PictureReplaced();
        m_player->window.Show(true);
    }

    // A failed build takes down a picture kept for it.
    bool Failed() {
        if (m_player->detachDue)
            m_player->Detach();
        m_service.PictureReplaced();
        return false;
    }

    void Handle(const mpv_event& event) {
        if (event.event_id == MPV_EVENT_PROPERTY_CHANGE) {
            Observe(*static_cast<const mpv_event_property*>(event.data));
        } else if (event.event_id == MPV_EVENT_START_FILE) {
            m_entry = static_cast<const mpv_event_start_file*>(event.data)->playlist_entry_id;
        } else if (event.event_id == MPV_EVENT_FILE_LOADED) {
            m_unloaded = false;
        } else if (event.event_id == MPV_EVENT_END_FILE) {
            const auto* end = static_cast<const mpv_event_end_file*>(event.data);
            // Only the end of our own entry counts, and a file replaced by a new loadfile is
            // not the end of playback.
            if (end->playlist_entry_id == m_entry && end->reason != MPV_END_FILE_REASON_REDIRECT &&
                end->reason != MPV_END_FILE_REASON_STOP) {
                m_unloaded = true;
            }
        }
    }

    void Observe(const mpv_event_property& property) {
        const bool known = property.format != MPV_FORMAT_NONE && property.data;
        const auto flag = [&] { return known && *static_cast<const int*>(property.data) != 0; };
        const auto number = [&] { return *static_cast<const double*>(property.data); };
        const std::string_view name = property.name;
        if (name == "eof-reached") {
            m_state.eofReached = flag();
        } else if (name == "idle-active") {
            m_state.idle = flag();
        } else if (name == "time-pos" && known) {
            m_state.position = number();
        } else if (name == "duration") {
            m_state.durationKnown = known;
            if (known)
                m_state.duration = number();
        }
    }

    // The picture's size as it is seen, from the stream's stored size, pixel shape and turn:
    // the demuxer's view once the file is loaded, the decoder's once a frame is out. libmpv's
    // own display sizes come only with the first frame, and its video-params/dw and dh leave
    // the turn out.
    bool ReadSize(bool decoded = true) {
        const std::string from = decoded ? "video-params/" : "current-tracks/video/demux-";
        const auto integer = [&](const std::string& name) {
            std::int64_t value = 0;
            return mpv_get_property(m_mpv, name.c_str(), MPV_FORMAT_INT64, &value) >= 0 ? value : 0;
        };
        // A stream that names neither shape nor turn has square pixels and stands as stored.
        double aspect = 1.0;
        if (mpv_get_property(m_mpv, (from + "par").c_str(), MPV_FORMAT_DOUBLE, &aspect) < 0)
            aspect = 1.0;
        VideoShape shape = ShapeOfPixelAspect(static_cast<long>(integer(from + "w")),
                                              static_cast<long>(integer(from + "h")), aspect);
        if (shape.width <= 0 || shape.height <= 0)
            return false;
        shape.rotation = static_cast<std::uint32_t>(
            integer(decoded ? "video-params/rotate" : "current-tracks/video/demux-rotation"));
        const VideoSize seen = SeenSize(shape, true);  // libmpv turns the picture itself
        m_width = seen.width;
        m_height = seen.height;
        return true;
    }

    bool HasVideo() {
        char* vid = mpv_get_property_string(m_mpv, "vid");
        const bool has = vid && std::strcmp(vid, "no") != 0;
        mpv_free(vid);
        return has;
    }

    bool WaitForLoad() {
        bool loaded = false;
        bool started = false;  // events before our file's start belong to the previous one
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(m_loadTimeoutMs);
        while (true) {
            const double left =
                std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
            if (left <= 0) {
                LogLine("%s did not load within %d s", PrintableText(m_path).c_str(),
                        m_loadTimeoutMs / 1000);
                m_stuck = true;
                return false;
            }
            mpv_event* event = mpv_wait_event(m_mpv, left);
            switch (event->event_id) {
                case MPV_EVENT_START_FILE:
                    Handle(*event);
                    started = true;
                    break;
                case MPV_EVENT_FILE_LOADED:
                    if (!started)
                        break;
                    // The container's size is known as soon as the file is loaded, before
                    // the first frame is decoded: the window is placed before the player
                    // draws into it.
                    if (!HasVideo() || ReadSize(false))
                        return true;
                    loaded = true;  // a stream that names no size: its first frame will
                    break;
                case MPV_EVENT_VIDEO_RECONFIG:
                    if (loaded) {
                        ReadSize();
                        return true;
                    }
                    break;
                case MPV_EVENT_END_FILE: {
                    if (!started)
                        break;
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
                    Handle(*event);
                    break;
            }
        }
    }

    bool Ended() const { return m_unloaded || m_state.eofReached || m_state.idle; }

    MpvMediaService& m_service;
    std::unique_ptr<MpvPlayer> m_player;
    mpv_handle* m_mpv;
    int m_loadTimeoutMs;
    std::string m_path;
    std::int64_t m_entry = -1;  // the player's play-list entry of our file
    // What the player last reported of the file.
    struct Reported {
        bool eofReached = false;
        bool idle = false;
        double position = 0.0;
        double duration = 0.0;
        bool durationKnown = false;
    } m_state;
    std::int64_t m_width = 0;
    std::int64_t m_height = 0;
    bool m_unloaded = false;  // playback of the file ended for good (mpv unloaded it)
    bool m_loaded = false;
    bool m_endReported = false;
    bool m_stuck = false;  // a load that never ended: the player is not used again
};

MpvMediaService::MpvMediaService(MpvSettings settings, UiPoster postToUi)
    : m_settings(std::move(settings)), m_postToUi(std::move(postToUi)) {}

MpvMediaService::~MpvMediaService() = default;

std::unique_ptr<MpvPlayer> MpvMediaService::NewPlayer() {
    auto player = std::make_unique<MpvPlayer>(*this, m_nextId++);
    if (!player->Create(m_settings, m_withoutSound))
        return nullptr;
    ++m_playersCreated;
    return player;
}

void MpvMediaService::Prepare() {
    if (!m_spare)
        m_spare = NewPlayer();
}

void MpvMediaService::PlayWithoutSound() {
    if (m_withoutSound)
        return;
    m_withoutSound = true;
    // A player opens its sound output with its first file that has sound: the spare one has
    // played nothing yet, or keeps the null output it was made with. Players in use play at
    // silence until they go.
    if (m_spare)
        mpv_set_property_string(m_spare->mpv, "ao", "null");
}

IGraphBuilder* MpvMediaService::CreateFilterGraph() {
    std::unique_ptr<MpvPlayer> player = std::move(m_spare);
    if (!player)
        player = NewPlayer();
    if (!player)
        return nullptr;
    ++m_graphsCreated;
    return new MpvGraph(*this, std::move(player), m_settings.loadTimeoutMs);
}

void MpvMediaService::GiveBack(std::unique_ptr<MpvPlayer> player, bool sound) {
    // A player whose load never ended may be stuck: the next graph gets a new one.
    if (!sound || m_spare) {
        if (player->detachDue)
            m_keepPicture = false;
        return;
    }
    if (!player->detachDue)
        player->Detach();
    m_spare = std::move(player);
}

void MpvMediaService::DrainLater(std::uint64_t playerId) {
    // Called on one of mpv's threads: only the poster may be touched here.
    if (!m_postToUi)
        return;
    m_postToUi([this, playerId] {
        auto it = m_users.find(playerId);
        if (it != m_users.end()) {
            it->second->DrainEvents();
        } else if (m_spare && m_spare->Id() == playerId) {
            while (mpv_wait_event(m_spare->mpv, 0)->event_id != MPV_EVENT_NONE) {
            }
        }
    });
}

}  // namespace zelm
