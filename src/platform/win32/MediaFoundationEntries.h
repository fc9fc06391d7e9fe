// The entries of Media Foundation's libraries (mfplat.dll, mf.dll) that the media graph uses,
// looked up from the system folder once for the whole process.
#pragma once

#include "platform/win32/Win32Api.h"
// After <windows.h>: the Media Foundation headers need its types.
#include <evr.h>
#include <mfapi.h>
#include <mfidl.h>

namespace zelm {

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

// Every entry, or null when a library or one of its entries is missing (the "N" editions).
// Looked up at the first call; later calls give the same answer.
const MediaFoundationEntries* Entries();

}  // namespace zelm
