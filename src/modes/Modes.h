// The modes that have windows (the saver, the preview and the configuration dialog), written once
// for every program. A program hands in factories that make the platform's share of a mode when
// start-up asks for it; the modes own what they make, tear it down in the order playback needs,
// and say how the process ends once start-up has returned.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/ZelmApp.h"
#include "config/ConfigServices.h"
#include "player/PlaybackHost.h"
#include "saver/PreviewWnd.h"
#include "saver/SaverWnd.h"
#include "update/UpdateCheck.h"

namespace zelm {

// The saver's share of the platform. The saver's window logic is made after these parts, from
// them, and goes before them.
class ISaverParts {
  public:
    virtual ~ISaverParts() = default;
    virtual ISaverPlatform& Platform() = 0;
    virtual IScreenSaverPassword& Password() = 0;
    virtual IMediaService& Media() = 0;
    // What the play list's folders are read with.
    virtual IFolderReader& Folders() = 0;
    // The saver's logic exists, its window not yet: route the platform's events to it (a file's
    // end, a termination signal). False when the saver cannot run (no display to show it on);
    // its window is then not made and the process ends with kModeUnavailableExit.
    virtual bool Connect(CSaverWnd& saver) = 0;
    // The saver's logic is about to go: whatever draws into its window goes first.
    virtual void Disconnect() = 0;
    // The exit code of a saver that ended while start-up still ran; none while it runs.
    virtual std::optional<int> EndedDuringStartup() = 0;
    // The saver's start found nothing in the play list that may play: the program says so where
    // its user will see it, with how to fill the list. A program with no such place does nothing.
    virtual void NothingToPlay() {}
};

// The preview's share of the platform, made before the preview's logic and gone after it.
class IPreviewParts {
  public:
    virtual ~IPreviewParts() = default;
    virtual IPreviewPlatform& Platform() = 0;
    virtual IMediaService& Media() = 0;
    virtual IFolderReader& Folders() = 0;
    // As the saver's: events routed to the preview before its window is made, and what draws
    // into the window ended before the preview's logic goes.
    virtual void Connect(CPreviewWnd& preview) = 0;
    virtual void Disconnect() = 0;
};

// The configuration dialog's services: made when the dialog opens, gone when it has closed.
class IDialogParts {
  public:
    virtual ~IDialogParts() = default;
    virtual IShell& Shell() = 0;
    virtual ILinkPlatform& LinkPlatform() = 0;
    virtual IHttpSession& Http() = 0;
    virtual INetworkState& Network() = 0;
    virtual IDataProtection& Protection() = 0;
    virtual IProxyDialog& ProxyDialog() = 0;
    // The program's own version as digits: "2100" for 2.1.0.0.
    virtual std::string OwnVersion() = 0;
    // Shows the dialog's view modally and returns when it has closed.
    virtual void RunView(const ConfigDialogServices& services, WindowHandle owner) = 0;
};

// What a program gives the modes. A factory that returns null (or is empty) says its mode cannot
// run in this process; for the dialog, an empty factory means the program has none and start-up's
// answer stands, a null one that it cannot be shown now (the process ends with 2).
struct ModeFactories {
    std::function<WindowHandle()> foregroundWindow;  // 0 when there is none
    std::function<std::unique_ptr<ISaverParts>()> saver;
    std::function<std::unique_ptr<IPreviewParts>()> preview;
    std::function<std::unique_ptr<IDialogParts>()> dialog;
    // The event loop for the mode's window; returns the process's exit code.
    std::function<int()> runEventLoop;
};

// The addresses the build gives the dialog and its update check.
struct ModeAddresses {
    UpdateAddresses update;  // the user's settings may replace each
    ConfigAddresses config;
};

// The exit code of a mode that cannot run in this session (no display to show it on).
inline constexpr int kModeUnavailableExit = 2;

class CModes : public IAppHost {
  public:
    CModes(CProfile& profile, IMessageBox& messages, ModeAddresses addresses,
           ModeFactories factories);
    ~CModes() override;
    CModes(const CModes&) = delete;
    CModes& operator=(const CModes&) = delete;

    WindowHandle GetForegroundWindow() override;
    void RunConfigDialog(WindowHandle owner) override;
    bool CreateSaverWindow() override;
    void StartSaver() override;
    void StartSaverTimer() override;
    bool CreatePreview(WindowHandle parent) override;
    void StartPreviewTimer() override;

    // What follows start-up: the event loop for the window it set up, or the end at once.
    // Returns the process's exit code.
    int Run(const StartupResult& started);

  private:
    struct SaverMode;
    struct PreviewMode;

    CProfile& m_profile;
    IMessageBox& m_messages;
    ModeAddresses m_addresses;
    ModeFactories m_factories;
    CLibraryRandom m_random;
    std::unique_ptr<SaverMode> m_saver;
    std::unique_ptr<PreviewMode> m_preview;
    bool m_modeUnavailable = false;  // the dialog's or the saver's: see kModeUnavailableExit
};

}  // namespace zelm
