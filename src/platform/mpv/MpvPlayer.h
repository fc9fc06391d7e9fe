// One libmpv player and the window it draws into, kept by the media service from graph to
// graph (see MpvMedia.h).
#pragma once

#include <mpv/client.h>

#include <cstdint>
#include <string>

#include "platform/mpv/MpvMedia.h"
#include "platform/x11/VideoWindow.h"

namespace zelm {

// One libmpv player and the window it draws into.
class MpvPlayer {
  public:
    MpvPlayer(MpvMediaService& service, std::uint64_t id) : m_wakeup{&service, id} {}
    ~MpvPlayer() {
        // The player goes first: it draws into our window and must not outlive it.
        if (mpv)
            mpv_terminate_destroy(mpv);
    }
    MpvPlayer(const MpvPlayer&) = delete;
    MpvPlayer& operator=(const MpvPlayer&) = delete;

    // Makes the window and the player with its options, without a sound output when told;
    // false when either fails.
    bool Create(const MpvSettings& settings, bool withoutSound);

    std::uint64_t Id() const { return m_wakeup.id; }
    // Handed to the player's core without waiting for it: a core busy opening a decoder or
    // its video output would hold every answer to zelm meanwhile. Applied in the order given.
    void Set(const char* name, const char* value) {
        mpv_set_property_async(mpv, 0, name, MPV_FORMAT_STRING, &value);
    }
    void Set(const char* name, double value) {
        mpv_set_property_async(mpv, 0, name, MPV_FORMAT_DOUBLE, &value);
    }
    void Command(const char* const* command) {
        mpv_command_async(mpv, 0, const_cast<const char**>(command));
    }

    // Hides the window and takes it out of its owner, now.
    void Detach() {
        window.SetOwner(0);
        detachDue = false;
    }

    X11VideoWindow window;  // declared before the player: it must outlive it
    mpv_handle* mpv = nullptr;
    // The last graph's picture was kept on screen: its hide and detach wait for the next
    // file's picture or its failure.
    bool detachDue = false;

  private:
    struct WakeupTarget {
        MpvMediaService* service;
        std::uint64_t id;
    };

    static void Wakeup(void* context);
    bool SetOption(const char* name, const std::string& value);

    WakeupTarget m_wakeup;
};

}  // namespace zelm
