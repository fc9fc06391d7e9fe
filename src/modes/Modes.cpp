/*
 * Carries out start-up's requests for the saver, the preview and the dialog with parts made by the
 * program's factories. Each window mode is built in the same order: the parts, the logic made from
 * them, the connection between the two, then the window. The saver and the preview stay owned
 * here, so later start and timer calls reach them, or do nothing when no parts were made. The
 * dialog lives within a single call. Run comes last and turns start-up's result into the process's
 * exit code.
 */
#include "modes/Modes.h"

#include <utility>

#include "update/DialogUpdateCheck.h"

namespace zelm {

// The parts first, the window logic from them; on the way out the parts let go of the window
// (the player ends before the window it draws into), then the logic goes, then the parts.
struct CModes::SaverMode {
    SaverMode(std::unique_ptr<ISaverParts> made, CProfile& profile, IRandom& random)
        : parts(std::move(made)),
          saver(parts->Platform(), parts->Password(), parts->Media(), profile, random,
                parts->Folders()) {}
    // The body runs before any member is destroyed, so Disconnect still finds a live saver. It
    // also runs when Connect returned false.
    ~SaverMode() { parts->Disconnect(); }
    SaverMode(const SaverMode&) = delete;
    SaverMode& operator=(const SaverMode&) = delete;
    // Must stay declared before saver: members are initialised in this order and destroyed in
    // reverse, and saver's initialiser dereferences parts.
    std::unique_ptr<ISaverParts> parts;
    CSaverWnd saver;
};

struct CModes::PreviewMode {
    PreviewMode(std::unique_ptr<IPreviewParts> made, CProfile& profile, IRandom& random)
        : parts(std::move(made)),
          preview(parts->Platform(), parts->Media(), profile, random, parts->Folders()) {}
    ~PreviewMode() { parts->Disconnect(); }
    PreviewMode(const PreviewMode&) = delete;
    PreviewMode& operator=(const PreviewMode&) = delete;
    std::unique_ptr<IPreviewParts> parts;
    CPreviewWnd preview;
};

CModes::CModes(CProfile& profile, IMessageBox& messages, ModeAddresses addresses,
               ModeFactories factories)
    : m_profile(profile),
      m_messages(messages),
      m_addresses(std::move(addresses)),
      m_factories(std::move(factories)) {}

// Defined here because the unique_ptr members need SaverMode and PreviewMode as complete types to
// delete them.
CModes::~CModes() = default;

WindowHandle CModes::GetForegroundWindow() {
    return m_factories.foregroundWindow ? m_factories.foregroundWindow() : 0;
}

void CModes::RunConfigDialog(WindowHandle owner) {
    if (!m_factories.dialog)
        return;
    const std::unique_ptr<IDialogParts> parts = m_factories.dialog();
    if (!parts) {
        // This method returns nothing, so the flag is what tells Run of the failure.
        m_modeUnavailable = true;
        return;
    }
    // The update check and its proxy credentials live as long as the dialog is open.
    const UpdateAddresses addresses = UpdateAddressesFor(m_profile, m_addresses.update);
    const std::string ownVersion = parts->OwnVersion();
    CDialogUpdateCheck update({parts->Http(), parts->Network(), m_messages, parts->Shell(),
                               parts->Protection(), parts->ProxyDialog()},
                              m_profile.Store(), addresses, ownVersion);
    // A distribution's build has no update check to run.
    std::function<void()> checkForUpdate;
    // The lambda holds a reference to the local update, which is valid because RunView returns
    // only once the dialog has closed.
    if (!m_addresses.config.distributionBuild)
        checkForUpdate = [&update] { update.OnCheckForUpdate(); };
    parts->RunView({m_profile, m_messages, parts->Shell(), parts->LinkPlatform(),
                    m_addresses.config, addresses.downloadPage, ownVersion, checkForUpdate},
                   owner);
}

bool CModes::CreateSaverWindow() {
    std::unique_ptr<ISaverParts> parts = m_factories.saver ? m_factories.saver() : nullptr;
    // Unlike a failed Connect, this leaves m_modeUnavailable unset, so Run goes by start-up's
    // result.
    if (!parts)
        return false;
    m_saver = std::make_unique<SaverMode>(std::move(parts), m_profile, m_random);
    if (!m_saver->parts->Connect(m_saver->saver)) {
        m_modeUnavailable = true;
        return false;
    }
    return m_saver->saver.CreateSaverWindow();
}

void CModes::StartSaver() {
    if (!m_saver)
        return;
    m_saver->saver.StartSaver();
    if (m_saver->saver.NothingToPlay())
        m_saver->parts->NothingToPlay();
}

void CModes::StartSaverTimer() {
    if (m_saver)
        m_saver->saver.StartTimer();
}

bool CModes::CreatePreview(WindowHandle parent) {
    std::unique_ptr<IPreviewParts> parts = m_factories.preview ? m_factories.preview() : nullptr;
    if (!parts)
        return false;
    m_preview = std::make_unique<PreviewMode>(std::move(parts), m_profile, m_random);
    m_preview->parts->Connect(m_preview->preview);
    return m_preview->preview.CreatePreview(parent);
}

void CModes::StartPreviewTimer() {
    if (m_preview)
        m_preview->preview.StartTimer();
}

int CModes::Run(const StartupResult& started) {
    // Tested first, so that 2 wins over whatever start-up returned.
    if (m_modeUnavailable)
        return kModeUnavailableExit;
    const AfterStartup next = WhatFollows(started);
    if (next.destroyPreview && m_preview)
        m_preview->preview.DestroyWindow();  // ends the process with 0
    if (!next.runEventLoop)
        return next.exitCode;
    if (m_saver) {
        // The optional keeps an exit code of 0 apart from "still running": an ended saver holding
        // 0 returns here without entering the event loop.
        if (const std::optional<int> ended = m_saver->parts->EndedDuringStartup())
            return *ended;
    }
    return m_factories.runEventLoop ? m_factories.runEventLoop() : 0;
}

}  // namespace zelm
