// Zelm.scr on Windows: the one place where the Win32 services are made and handed in. The
// system starts it with a screen-saver command line; start-up picks the mode.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ZelmApp.h"
#include "main/BuildInfo.h"
#include "platform/win32/DirectShowMedia.h"
#include "platform/win32/DpapiProtection.h"
#include "platform/win32/MediaFoundationMedia.h"
#include "platform/win32/ModuleVersion.h"
#include "platform/win32/Win32ConfigDialog.h"
#include "platform/win32/Win32PreviewWindow.h"
#include "platform/win32/Win32Registry.h"
#include "platform/win32/Win32SaverWindow.h"
#include "platform/win32/Win32Services.h"
#include "platform/win32/Win32Shell.h"
#include "platform/win32/WinInetHttp.h"
#include "player/FallbackMedia.h"
#include "saver/PreviewWnd.h"
#include "saver/SaverWnd.h"
#include "settings/Settings.h"
#include "update/DialogUpdateCheck.h"

#include "platform/win32/Win32Api.h"

namespace zelm {
namespace {

// Each file through DirectShow, which plays whatever a codec pack adds, and through Media
// Foundation when DirectShow cannot build it: on a stock Windows, MP4, MOV and MKV.
struct MediaEngines {
    DirectShowMediaService directShow;
    MediaFoundationMediaService mediaFoundation;
    FallbackMediaService media{directShow, mediaFoundation};
};

struct SaverMode {
    SaverMode(CProfile& profile, IRandom& random)
        : saver(platform, password, engines.media, profile, random) {}
    Win32SaverPlatform platform;
    PasswordCpl password;
    MediaEngines engines;
    CSaverWnd saver;
};

struct PreviewMode {
    PreviewMode(CProfile& profile, IRandom& random)
        : preview(platform, engines.media, profile, random) {}
    Win32PreviewPlatform platform;
    MediaEngines engines;
    CPreviewWnd preview;
};

class Win32Modes : public IAppHost {
  public:
    Win32Modes(CProfile& profile, IMessageBox& messages)
        : m_profile(profile), m_messages(messages) {}

    WindowHandle GetForegroundWindow() override {
        return static_cast<WindowHandle>(reinterpret_cast<std::intptr_t>(::GetForegroundWindow()));
    }

    void RunConfigDialog(WindowHandle owner) override {
        Win32Shell shell;
        Win32LinkPlatform linkPlatform;
        // The update check and its proxy credentials, for as long as the dialog is open. The
        // version is the module's own version resource.
        const UpdateAddresses addresses = UpdateAddressesFor(
            m_profile, {build::kUpdateHost, build::kDownloadPage, build::kWebSite});
        const std::string ownVersion = ModuleVersion();
        WinInetHttpSession http;
        Win32NetworkState network;
        DpapiProtection protection;
        Win32ProxyDialog proxyDialog;
        CDialogUpdateCheck update({http, network, m_messages, shell, protection, proxyDialog},
                                  m_profile.Store(), addresses, ownVersion);
        RunWin32ConfigDialog(
            {m_profile, m_messages, shell, linkPlatform,
             ConfigAddresses{build::kDonationPage, build::kSupportMail}, addresses.downloadPage,
             ownVersion, [&] { update.OnCheckForUpdate(); }},
            owner);
    }

    bool CreateSaverWindow() override {
        m_saver.emplace(m_profile, m_random);
        return m_saver->saver.CreateSaverWindow();
    }
    void StartSaver() override { m_saver->saver.StartSaver(); }
    void StartSaverTimer() override { m_saver->saver.StartTimer(); }

    bool CreatePreview(WindowHandle parent) override {
        m_preview.emplace(m_profile, m_random);
        return m_preview->preview.CreatePreview(parent);
    }
    void StartPreviewTimer() override {
        if (m_preview)
            m_preview->preview.StartTimer();
    }

    // The event loop for the window start-up set up, with the system-command filter.
    int Run(const StartupResult& started) {
        const AfterStartup next = WhatFollows(started);
        if (next.destroyPreview && m_preview)
            m_preview->preview.DestroyWindow();  // ends the process with 0
        if (!next.runEventLoop)
            return next.exitCode;
        MSG message;
        while (GetMessageA(&message, nullptr, 0, 0) > 0) {
            if (FilterSystemCommand(message.message, static_cast<std::uintptr_t>(message.wParam)))
                continue;
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        return static_cast<int>(message.wParam);
    }

  private:
    CProfile& m_profile;
    IMessageBox& m_messages;
    CLibraryRandom m_random;
    std::optional<SaverMode> m_saver;
    std::optional<PreviewMode> m_preview;
};

}  // namespace
}  // namespace zelm

int main(int argc, char** argv) {
    using namespace zelm;
    std::vector<std::string> args(argv + 1, argv + argc);

    Win32RegistryStore store;
    CProfile profile(store, kAppName);
    Win32InstancePlatform instance;
    Win32MessageBox messages;
    Win32LibraryLoader libraries;
    MprPasswordChange passwordChange;
    Win32Modes modes(profile, messages);

    CZelmApp app({profile, instance, messages, libraries, passwordChange, modes});
    return modes.Run(app.InitInstance(args));
}
