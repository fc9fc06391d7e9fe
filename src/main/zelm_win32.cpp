// Zelm.scr on Windows: the one place where the Win32 services are made and handed in. The
// system starts it with a screen-saver command line; start-up picks the mode.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ZelmApp.h"
#include "main/BuildInfo.h"
#include "modes/Modes.h"
#include "platform/win32/DirectShowMedia.h"
#include "platform/win32/DpapiProtection.h"
#include "platform/win32/MediaFoundationMedia.h"
#include "platform/win32/ModuleVersion.h"
#include "platform/win32/Win32ConfigDialog.h"
#include "platform/win32/Win32FolderReader.h"
#include "platform/win32/Win32PreviewWindow.h"
#include "platform/win32/Win32Registry.h"
#include "platform/win32/Win32SaverWindow.h"
#include "platform/win32/Win32Services.h"
#include "platform/win32/Win32Shell.h"
#include "platform/win32/WinInetHttp.h"
#include "player/FallbackMedia.h"
#include "settings/Settings.h"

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

// The saver's window, "PASSWORD.CPL" and the media engines.
struct Win32SaverParts : ISaverParts {
    ISaverPlatform& Platform() override { return platform; }
    IScreenSaverPassword& Password() override { return password; }
    IMediaService& Media() override { return engines.media; }
    IFolderReader& Folders() override { return folders; }
    bool Connect(CSaverWnd&) override { return true; }
    void Disconnect() override {}
    std::optional<int> EndedDuringStartup() override { return std::nullopt; }
    Win32SaverPlatform platform;
    PasswordCpl password;
    MediaEngines engines;
    Win32FolderReader folders;
};

struct Win32PreviewParts : IPreviewParts {
    IPreviewPlatform& Platform() override { return platform; }
    IMediaService& Media() override { return engines.media; }
    IFolderReader& Folders() override { return folders; }
    void Connect(CPreviewWnd&) override {}
    void Disconnect() override {}
    Win32PreviewPlatform platform;
    MediaEngines engines;
    Win32FolderReader folders;
};

// The dialog on the common controls, with the shell, WinINet and DPAPI; the version is the
// module's own version resource.
struct Win32DialogParts : IDialogParts {
    IShell& Shell() override { return shell; }
    ILinkPlatform& LinkPlatform() override { return linkPlatform; }
    IHttpSession& Http() override { return http; }
    INetworkState& Network() override { return network; }
    IDataProtection& Protection() override { return protection; }
    IProxyDialog& ProxyDialog() override { return proxyDialog; }
    std::string OwnVersion() override { return ModuleVersion(); }
    void RunView(const ConfigDialogServices& services, WindowHandle owner) override {
        RunWin32ConfigDialog(services, owner);
    }
    Win32Shell shell;
    Win32LinkPlatform linkPlatform;
    WinInetHttpSession http;
    Win32NetworkState network;
    DpapiProtection protection;
    Win32ProxyDialog proxyDialog;
};

// The message loop, with the system-command filter.
int RunMessageLoop() {
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        if (FilterSystemCommand(message.message, static_cast<std::uintptr_t>(message.wParam)))
            continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return static_cast<int>(message.wParam);
}

ModeFactories Win32Factories() {
    return {[] {
                return static_cast<WindowHandle>(
                    reinterpret_cast<std::intptr_t>(::GetForegroundWindow()));
            },
            [] { return std::make_unique<Win32SaverParts>(); },
            [] { return std::make_unique<Win32PreviewParts>(); },
            [] { return std::make_unique<Win32DialogParts>(); }, RunMessageLoop};
}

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
    CModes modes(profile, messages,
                 {{build::kUpdateHost, build::kDownloadPage, build::kWebSite},
                  {build::kDonationPage, build::kSupportMail, build::kDistributionBuild}},
                 Win32Factories());

    CZelmApp app({profile, instance, messages, libraries, passwordChange, modes});
    return modes.Run(app.InitInstance(args));
}
