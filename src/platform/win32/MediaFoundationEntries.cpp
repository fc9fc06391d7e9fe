// Finds Media Foundation's entries in the system folder's libraries, once.
#include "platform/win32/MediaFoundationEntries.h"

#include <optional>

namespace zelm {

namespace {

template <typename Function>
void Find(HMODULE library, const char* name, Function& entry) {
    entry = library ? reinterpret_cast<Function>(
                          reinterpret_cast<void (*)()>(GetProcAddress(library, name)))
                    : nullptr;
}

}  // namespace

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

}  // namespace zelm
