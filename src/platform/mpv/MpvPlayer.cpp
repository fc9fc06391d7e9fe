#include "platform/mpv/MpvPlayer.h"

#include <dirent.h>
#include <unistd.h>

#include <cstring>

#include "platform/posix/Log.h"

namespace zelm {

namespace {

// Hardware decoders live behind a render node (VA-API, VDPAU, DRM) or NVIDIA's device; without
// either, probing them costs every file's decoder its start for nothing.
bool HasVideoDecoderDevice() {
    if (access("/dev/nvidiactl", F_OK) == 0)
        return true;
    DIR* dri = opendir("/dev/dri");
    bool found = false;
    while (dirent* entry = dri && !found ? readdir(dri) : nullptr)
        found = std::strncmp(entry->d_name, "renderD", 7) == 0;
    if (dri)
        closedir(dri);
    return found;
}

}  // namespace

MpvOptions MpvPlayerOptions(bool withoutSound) {
    MpvOptions options = {
        {"vo", "gpu"},
        {"gpu-sw", "yes"},  // a software renderer is fine: Xvfb, virtual machines
        {"hwdec", HasVideoDecoderDevice() ? "auto-safe" : "no"},
        // A saver plays local files as they are: no web-video hook, no search of the file's
        // folder for subtitles or sound tracks. Cover art, found beside music or inside it,
        // still shows.
        {"ytdl", "no"},
        {"sub-auto", "no"},
        {"audio-file-auto", "no"},
        // The video output (window, GL context) is made now, while nothing waits for it,
        // and kept from file to file.
        {"force-window", "yes"},
        {"idle", "yes"},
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
        {"pause", "yes"},      // nothing plays before Run
    };
    // Muted, no sound device is opened; a null output keeps the file's timing.
    if (withoutSound)
        options.emplace_back("ao", "null");
    return options;
}

bool MpvPlayer::Create(const MpvSettings& settings, bool withoutSound) {
    if (!window.Create())
        return false;
    mpv = mpv_create();
    if (!mpv)
        return false;
    MpvOptions options = MpvPlayerOptions(withoutSound);
    options.emplace_back("wid", std::to_string(window.Handle()));
    options.insert(options.end(), settings.extraOptions.begin(), settings.extraOptions.end());
    // A player without one of its options could take input or draw elsewhere: none at all.
    for (const auto& [name, value] : options) {
        if (!SetOption(name.c_str(), value))
            return false;
    }
    // Not "video-latency-hacks": in a window of ours it draws the first picture before the
    // sound starts, unseen, and the next one comes a frame later (40 ms at 25 fps).
    if (mpv_initialize(mpv) < 0)
        return false;
    // What playback asks for comes with the events, so that answers never wait for the
    // core; the changes also wake the event handling, which tells of a file's end at once.
    mpv_observe_property(mpv, 0, "eof-reached", MPV_FORMAT_FLAG);
    mpv_observe_property(mpv, 0, "idle-active", MPV_FORMAT_FLAG);
    mpv_observe_property(mpv, 0, "time-pos", MPV_FORMAT_DOUBLE);
    mpv_observe_property(mpv, 0, "duration", MPV_FORMAT_DOUBLE);
    mpv_set_wakeup_callback(mpv, &MpvPlayer::Wakeup, &m_wakeup);
    return true;
}

void MpvPlayer::Wakeup(void* context) {
    // Called on one of mpv's threads: only the poster may be touched.
    auto* target = static_cast<WakeupTarget*>(context);
    target->service->DrainLater(target->id);
}

bool MpvPlayer::SetOption(const char* name, const std::string& value) {
    const int rc = mpv_set_option_string(mpv, name, value.c_str());
    if (rc < 0)
        LogLine("the player refused its option %s (%s)", name, mpv_error_string(rc));
    return rc >= 0;
}

}  // namespace zelm
