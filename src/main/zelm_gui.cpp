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
#include "hosted/SwitchedSettings.h"
#include "main/BuildInfo.h"
#include "modes/Modes.h"
#include "platform/net/CurlHttp.h"
#include "platform/net/SodiumProtection.h"
#include "platform/player/RemoteMedia.h"
#include "platform/posix/Descriptors.h"
#include "platform/posix/FolderReader.h"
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
#include "settings/Settings.h"
#include "update/UpdateCheck.h"

namespace zelm {
namespace {

// The player program: beside this program (a build, a plain install), else where the package
// puts it.
std::string PlayerProgram() {
    return HelperProgram("zelm-player", build::kHelperFolder);
}

// The player in a process of its own, started (Start) as soon as the mode knows it plays, so
// that its start (its libraries, its video output) overlaps ours.
struct PlayerProcess {
    void Start() { media.StartPlayer(); }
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

// The preview's window in the parent, drawn into by the player; a termination signal closes it.
struct PreviewParts : IPreviewParts {
    explicit PreviewParts(PlayerProcess& process) : player(process) {}
    IPreviewPlatform& Platform() override { return platform; }
    IMediaService& Media() override { return player.media; }
    IFolderReader& Folders() override { return folders; }
    void Connect(CPreviewWnd& preview) override {
        player.media.OnFileEnded([&preview] { preview.OnFileEndNotice(); });
        OnTerminationSignal([&preview] { preview.OnClose(); });
    }
    void Disconnect() override { player.media.EndPlayer(); }
    PlayerProcess& player;
    QtPreviewPlatform platform;
    PosixFolderReader folders;
};

// The dialog on Qt, with xdg-open, libcurl and libsodium; the version is the build's.
struct DialogParts : IDialogParts {
    explicit DialogParts(IMessageBox& messages) : shell(messages) {}
    IShell& Shell() override { return shell; }
    ILinkPlatform& LinkPlatform() override { return linkPlatform; }
    IHttpSession& Http() override { return http; }
    INetworkState& Network() override { return network; }
    IDataProtection& Protection() override { return protection; }
    IProxyDialog& ProxyDialog() override { return proxyDialog; }
    std::string OwnVersion() override { return VersionDigits(build::kVersion); }
    void RunView(const ConfigDialogServices& services, WindowHandle owner) override {
        RunQtConfigDialog(services, owner);
    }
    XdgShell shell;
    XdgLinkPlatform linkPlatform{[] { QApplication::beep(); }};
    CurlHttpSession http{RunWhileBusy};
    LinuxNetworkState network;
    SodiumProtection protection{DefaultKeyFilePath()};
    QtProxyDialog proxyDialog;
};

// `zelm /p ID` (and /l) as the manual page has it: an id that is not one ends with 2 before
// anything else (see main); once past the single-instance guard, no display ends with 2 and a
// window that is not there with 1, each with its line. Nothing when the preview can go on.
std::optional<int> RefusedPreview(const std::string& given) {
    const WindowHandle parent = ParseWindowId(given);
    switch (FindPreviewParent(parent)) {
        case PreviewParent::kNoDisplay:
            LogLine("no X display to show the preview on");
            return 2;
        case PreviewParent::kNoWindow:
            LogLine("there is no window %lld to show the preview in",
                    static_cast<long long>(parent));
            return 1;
        case PreviewParent::kThere:
            break;
    }
    return std::nullopt;
}

// The modes of this program: the preview and the dialog. The player is made first and outlives
// the preview, which draws with it.
struct GuiModes {
    IMessageBox& messages;
    std::string previewTarget;  // the argument after /p
    std::optional<PlayerProcess> player;
    std::optional<int> refusedPreview;  // the exit status of a preview refused (see RefusedPreview)

    ModeFactories Factories() {
        return {ActiveX11Window,
                // The screen lock is zelm's own, a process without a toolkit.
                [] {
                    LogLine("the screen saver runs as zelm /s");
                    return std::unique_ptr<ISaverParts>();
                },
                [this] {
                    refusedPreview = RefusedPreview(previewTarget);
                    if (refusedPreview)
                        return std::unique_ptr<IPreviewParts>();
                    player.emplace().Start();
                    if (!EnsureX11Application())
                        return std::unique_ptr<IPreviewParts>();
                    return std::unique_ptr<IPreviewParts>(std::make_unique<PreviewParts>(*player));
                },
                [this] {
                    if (!EnsureQtApplication()) {
                        LogLine("no display to show the configuration dialog on");
                        return std::unique_ptr<IDialogParts>();
                    }
                    return std::unique_ptr<IDialogParts>(std::make_unique<DialogParts>(messages));
                },
                // A plain loop, not QApplication::exec(), which first connects to the
                // session's message bus for assistive tools: the preview's window has nothing
                // to read out. The application's exit ends this loop with its status.
                [] {
                    QEventLoop loop;
                    return loop.exec();
                }};
    }
};

// Played into a screen-saver host's window: no guard (one process per monitor is the rule), no
// grab, no password, no dialog; it ends on a termination signal or with the host's window.
// The hack's switches set some settings for the run only.
int RunHosted(const HostedTarget& target, IRegistryStore& store) {
    if (!target.valid) {
        LogLine("not a window id: %s", PrintableText(target.given).c_str());
        return 2;
    }
    if (target.badSize) {
        LogLine("not a picture size: \"%s\" (one of %s)", PrintableText(*target.badSize).c_str(),
                PictureSizeNames().c_str());
        return 2;
    }
    SwitchedSettings settings(store, target.options);
    PlayerProcess player;
    CLibraryRandom random;
    PosixFolderReader folders;
    CHostedSaver* running = nullptr;
    QtHostedPlatform platform([&running] { running->OnTick(); }, [] { QCoreApplication::exit(0); });
    CHostedSaver saver(platform, player.media, settings.Profile(), random, folders);
    running = &saver;
    if (!platform.Connect()) {
        LogLine("no X display to play on");
        return 2;
    }
    if (!saver.Open(target.window)) {
        LogLine("there is no window %lld to play in", static_cast<long long>(target.window));
        return 1;
    }
    // Only an instance that plays has a player; its start overlaps ours from here on.
    if (saver.Plays())
        player.Start();
    if (!EnsureX11Application()) {
        LogLine("no X display to play on");
        return 2;
    }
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
    OpenClosedStandardDescriptors();
    std::vector<std::string> args(argv + 1, argv + argc);
    QtApplicationScope qt;

    RegFileStore store(DefaultSettingsFilePath());
    CProfile profile(store, kAppName);
    if (const auto hosted = FindHostedSwitches(args, std::getenv("XSCREENSAVER_WINDOW")))
        return RunHosted(*hosted, store);
    const std::string previewTarget = args.size() > 1 ? args[1] : "";
    if (!args.empty() && ChooseMode(args[0]).mode == Mode::Preview &&
        !ParseWindowId(previewTarget)) {
        LogLine("not a window id: %s", PrintableText(previewTarget).c_str());
        return 2;
    }
    // The dialog's proxy credentials are typed into this process.
    KeepOutOfCoreDumps();
    LinuxInstancePlatform instance;
    QtMessageBox messages;
    DlLibraryLoader libraries;
    TerminalPasswordChange passwordChange;
    GuiModes gui{messages, previewTarget, {}, {}};
    CModes modes(profile, messages,
                 {{build::kUpdateHost, build::kDownloadPage, build::kWebSite},
                  {build::kDonationPage, build::kSupportMail, build::kDistributionBuild}},
                 gui.Factories());

    CZelmApp app({profile, instance, messages, libraries, passwordChange, modes});
    const int status = modes.Run(app.InitInstance(args));
    return gui.refusedPreview.value_or(status);
}
