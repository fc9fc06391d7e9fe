// zelm-gui: the Qt side of zelm on Linux/X11, which zelm starts for every mode but the screen
// lock: the settings dialog, the preview, the play into a screen-saver host's window and the
// password change. The one place where their services are made and handed in; start-up picks
// the mode, and each mode's windows and services are made here when it asks.
#include <QApplication>
#include <QEventLoop>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ZelmApp.h"
#include "hosted/HostedSaver.h"
#include "hosted/HostedSwitches.h"
#include "main/BuildInfo.h"
#include "platform/net/CurlHttp.h"
#include "platform/net/SodiumProtection.h"
#include "platform/player/RemoteMedia.h"
#include "platform/posix/Folders.h"
#include "platform/posix/InstanceGuard.h"
#include "platform/posix/Libraries.h"
#include "platform/posix/Log.h"
#include "platform/posix/PasswordChange.h"
#include "platform/posix/RegFileStore.h"
#include "platform/posix/Secrets.h"
#include "platform/posix/TerminationSignals.h"
#include "platform/qt/AnswerWait.h"
#include "platform/qt/BusyWait.h"
#include "platform/qt/ConfigDialog.h"
#include "platform/qt/ProxyDialog.h"
#include "platform/qt/QtApplication.h"
#include "platform/qt/QtMessageBox.h"
#include "platform/x11/ActiveWindow.h"
#include "platform/x11/HostedWindow.h"
#include "platform/x11/PreviewWindow.h"
#include "platform/x11/X11Application.h"
#include "platform/xdg/DesktopShell.h"
#include "saver/PreviewWnd.h"
#include "settings/Settings.h"
#include "update/DialogUpdateCheck.h"

namespace zelm {
namespace {

// The player program: beside this program (a build, a plain install), else where the package
// puts it.
std::string PlayerProgram() {
    return HelperProgram("zelm-player", build::kHelperFolder);
}

// The player in a process of its own, started before anything else of the mode so that its
// start (its libraries, its video output) overlaps ours.
struct PlayerProcess {
    PlayerProcess() { media.StartPlayer(); }
    QtAnswerWait wait;
    RemoteMediaService media{RemotePlayerSettings{PlayerProgram()}, wait};
};

// Calls onSignal on the UI thread when SIGTERM, SIGINT or SIGHUP arrives.
void OnTerminationSignal(std::function<void()> onSignal) {
    const int fd = TerminationSignalFd();
    WatchReadable(fd, [fd, onSignal = std::move(onSignal)] {
        DrainTerminationSignals(fd);
        onSignal();
    });
}

struct PreviewMode {
    PreviewMode(PlayerProcess& process, CProfile& profile, IRandom& random)
        : player(process), preview(platform, player.media, profile, random) {
        player.media.OnFileEnded([this] { preview.OnFileEndNotice(); });
    }
    ~PreviewMode() { player.media.EndPlayer(); }
    PlayerProcess& player;
    QtPreviewPlatform platform;
    CPreviewWnd preview;
};

class LinuxModes : public IAppHost {
  public:
    explicit LinuxModes(CProfile& profile, IMessageBox& messages)
        : m_profile(profile), m_messages(messages) {}

    WindowHandle GetForegroundWindow() override { return ActiveX11Window(); }

    void RunConfigDialog(WindowHandle owner) override {
        if (!EnsureQtApplication()) {
            LogLine("no display to show the configuration dialog on");
            m_modeUnavailable = true;
            return;
        }
        XdgShell shell(m_messages);
        XdgLinkPlatform linkPlatform([] { QApplication::beep(); });
        // The update check and its proxy credentials, for as long as the dialog is open.
        const UpdateAddresses addresses = UpdateAddressesFor(
            m_profile, {build::kUpdateHost, build::kDownloadPage, build::kWebSite});
        const std::string ownVersion = VersionDigits(build::kVersion);
        CurlHttpSession http(RunWhileBusy);
        LinuxNetworkState network;
        SodiumProtection protection(DefaultKeyFilePath());
        QtProxyDialog proxyDialog;
        CDialogUpdateCheck update({http, network, m_messages, shell, protection, proxyDialog},
                                  m_profile.Store(), addresses, ownVersion);
        RunQtConfigDialog({m_profile, m_messages, shell, linkPlatform,
                           ConfigAddresses{build::kDonationPage, build::kSupportMail},
                           addresses.downloadPage, ownVersion, [&] { update.OnCheckForUpdate(); }},
                          owner);
    }

    // The screen lock is zelm's own, a process without a toolkit.
    bool CreateSaverWindow() override {
        LogLine("the screen saver runs as zelm /s");
        return false;
    }
    void StartSaver() override {}
    void StartSaverTimer() override {}

    bool CreatePreview(WindowHandle parent) override {
        m_player.emplace();
        if (!EnsureX11Application())
            return false;
        m_preview.emplace(*m_player, m_profile, m_random);
        OnTerminationSignal([this] { m_preview->preview.OnClose(); });
        return m_preview->preview.CreatePreview(parent);
    }
    void StartPreviewTimer() override {
        if (m_preview)
            m_preview->preview.StartTimer();
    }

    // Runs the event loop for the window that start-up set up; returns the exit code.
    int Run(const StartupResult& started) {
        if (m_modeUnavailable)
            return 2;
        const AfterStartup next = WhatFollows(started);
        if (next.destroyPreview && m_preview)
            m_preview->preview.DestroyWindow();
        if (!next.runEventLoop)
            return next.exitCode;
        // A plain loop, not QApplication::exec(), which first connects to the session's
        // message bus for assistive tools: the preview's window has nothing to read out. The
        // application's exit ends this loop with its status.
        QEventLoop loop;
        return loop.exec();
    }

  private:
    CProfile& m_profile;
    IMessageBox& m_messages;
    CLibraryRandom m_random;
    std::optional<PlayerProcess> m_player;  // made before the mode, which uses it
    std::optional<PreviewMode> m_preview;
    bool m_modeUnavailable = false;
};

// Played into a screen-saver host's window: no guard (one process per monitor is the rule), no
// grab, no password, no dialog; it ends on a termination signal or with the host's window.
int RunHosted(const HostedTarget& target, CProfile& profile) {
    if (!target.valid) {
        LogLine("not a window id: %s", PrintableText(target.given).c_str());
        return 2;
    }
    PlayerProcess player;  // first: its start overlaps ours
    if (!EnsureX11Application()) {
        LogLine("no X display to play on");
        return 2;
    }
    profile.SetRegistryKey(kRegistryCompany);
    CLibraryRandom random;
    CHostedSaver* running = nullptr;
    QtHostedPlatform platform([&running] { running->OnTick(); }, [] { QCoreApplication::exit(0); });
    CHostedSaver saver(platform, player.media, profile, random);
    running = &saver;
    player.media.OnFileEnded([&saver] { saver.OnFileEndNotice(); });
    OnTerminationSignal([] { QCoreApplication::exit(0); });
    if (!saver.Start(target.window)) {
        LogLine("there is no window %lld to play in", static_cast<long long>(target.window));
        return 1;
    }
    QEventLoop loop;
    const int status = loop.exec();
    player.media.EndPlayer();  // before the window it draws into
    return status;
}

}  // namespace
}  // namespace zelm

int main(int argc, char** argv) {
    using namespace zelm;
    std::vector<std::string> args(argv + 1, argv + argc);
    QtApplicationScope qt;

    RegFileStore store(DefaultSettingsFilePath());
    CProfile profile(store, kAppName);
    if (const auto hosted = FindHostedSwitches(args, std::getenv("XSCREENSAVER_WINDOW")))
        return RunHosted(*hosted, profile);
    // The dialog's proxy credentials are typed into this process.
    KeepOutOfCoreDumps();
    LinuxInstancePlatform instance;
    QtMessageBox messages;
    DlLibraryLoader libraries;
    TerminalPasswordChange passwordChange;
    LinuxModes modes(profile, messages);

    CZelmApp app({profile, instance, messages, libraries, passwordChange, modes});
    return modes.Run(app.InitInstance(args));
}
