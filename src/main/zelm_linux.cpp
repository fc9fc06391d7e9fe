// zelm on Linux/X11: the command users start, and the screen lock itself. It links no toolkit
// and no PAM: the lock's process holds the grab and the windows, and everything that parses
// outside data or loads large libraries runs apart (the player, the password prompt). Every
// other mode (the dialog, the preview, hosted play, the password change) is zelm-gui, the Qt
// side, which this program becomes at once.
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ZelmApp.h"
#include "hosted/HostedSwitches.h"
#include "main/BuildInfo.h"
#include "modes/Modes.h"
#include "platform/pam/PamService.h"
#include "platform/player/RemoteMedia.h"
#include "platform/posix/BoundedFolderReader.h"
#include "platform/posix/Descriptors.h"
#include "platform/posix/EventLoop.h"
#include "platform/posix/FolderReader.h"
#include "platform/posix/Folders.h"
#include "platform/posix/InstanceGuard.h"
#include "platform/posix/Libraries.h"
#include "platform/posix/Log.h"
#include "platform/posix/LoopAnswerWait.h"
#include "platform/posix/PasswordChange.h"
#include "platform/posix/PromptProcess.h"
#include "platform/posix/RegFileStore.h"
#include "platform/posix/Secrets.h"
#include "platform/posix/TerminationSignals.h"
#include "platform/x11/LockScreen.h"
#include "player/Playlist.h"
#include "settings/Settings.h"

namespace zelm {
namespace {

// What the lock says, on stderr and in its password prompt, when its list has nothing to play.
constexpr const char* kNothingToPlay =
    "Nothing to play: the play list is empty or its files are missing. Fill it with \"zelm /c\".";

// The player, on the lock's event loop. It is started before anything else (before start-up's
// guard and window), so that its start (its libraries, its video output) overlaps ours; a list
// with nothing to play starts none.
struct LockPlayer {
    explicit LockPlayer(const CProfile& profile) {
        CFolderPlay list(folders);
        if (ListMayPlay(profile, list,
                        ReadConfigInt(profile, {Setting::kNumFiles, Reader::kPlayer})))
            media.StartPlayer();
    }
    EventLoop loop;
    LoopAnswerWait wait{loop};
    RemoteMediaService media{
        RemotePlayerSettings{HelperProgram("zelm-player", build::kHelperFolder)}, wait};
    // A folder that hangs (a network mount gone) costs the lock's events at most this long.
    BoundedFolderReader folders{std::make_shared<PosixFolderReader>(),
                                std::chrono::milliseconds(2000)};
};

// The lock always has a password check (see kPamFallbackService). Said once, when the saver first
// looks for it: a missing file of its own, and the service that checks in its place.
bool PasswordCheckThere() {
    static const bool looked = [] {
        if (!PamServiceConfigured()) {
            LogLine("%s is missing: the password is checked by the PAM service \"%s\"",
                    PamServiceFile().c_str(), kPamFallbackService);
        }
        return true;
    }();
    return looked;
}

// The saver's window in the lock and its password prompt, on the player's event loop.
struct LockParts : ISaverParts {
    explicit LockParts(LockPlayer& player)
        : loop(player.loop),
          media(player.media),
          folders(player.folders),
          platform(loop),
          prompt(loop, {HelperProgram("zelm-prompt", build::kHelperFolder)}, PasswordCheckThere,
                 {[this](auto onKey) { platform.ForwardKeys(std::move(onKey)); },
                  [this](unsigned long window) { platform.TakeIn(window); }}) {}
    ISaverPlatform& Platform() override { return platform; }
    IScreenSaverPassword& Password() override { return prompt; }
    IMediaService& Media() override { return media; }
    IFolderReader& Folders() override { return folders; }
    bool Connect(CSaverWnd& saver) override {
        media.OnFileEnded([&saver] { saver.OnFileEndNotice(); });
        if (!platform.Open()) {
            LogLine("no X display to show the screen saver on");
            return false;
        }
        // The program that started the saver (or the session's end) ends it without a password.
        const int signals = TerminationSignalFd(EndingSignals::TerminateOnly);
        loop.Watch(signals, [&saver, signals] {
            DrainTerminationSignals(signals);
            saver.EndWithoutPassword();
        });
        return true;
    }
    // The player goes before the window it draws into.
    void Disconnect() override { media.EndPlayer(); }
    void NothingToPlay() override {
        LogLine("%s", kNothingToPlay);
        prompt.SetNotice(kNothingToPlay);
    }
    // A saver that ended while start-up still ran (a signal during the first file's load) has
    // nothing left to run.
    std::optional<int> EndedDuringStartup() override {
        if (platform.Closed())
            return platform.ExitCode();
        return std::nullopt;
    }
    EventLoop& loop;
    RemoteMediaService& media;
    BoundedFolderReader& folders;
    X11LockPlatform platform;
    PromptProcess prompt;
};

// Only the saver runs here (see main).
ModeFactories LockFactories(LockPlayer& player) {
    return {{},
            [&player] { return std::make_unique<LockParts>(player); },
            {},
            {},
            [&player] { return player.loop.Run(); }};
}

// Start-up's message boxes, in a process without windows of its own: the line goes to stderr
// and the answer is the cautious one.
class LogMessageBox : public IMessageBox {
  public:
    int Show(const std::string& text, const std::string& caption, unsigned style) override {
        LogLine("%s: %s", PrintableText(caption).c_str(), PrintableText(text).c_str());
        switch (style & kMbButtonMask) {
            case kMbOkCancel:
            case kMbYesNoCancel:
                return kIdCancel;
            case kMbYesNo:
                return kIdNo;
            default:
                return kIdOk;
        }
    }
};

// `zelm --help` and `zelm --version`, as a Linux user expects them; any other first argument
// goes to the screen saver's own command line. True when one of them was answered.
bool AnswerInformationRequest(const std::vector<std::string>& args) {
    if (args.size() != 1)
        return false;
    if (args[0] == "--version") {
        std::printf("zelm %s\n", build::kVersion);
        return true;
    }
    if (args[0] != "--help")
        return false;
    const std::string self = OwnProgramPath();
    std::printf(
        "Usage: zelm [MODE]\n"
        "Plays your own video and audio files as a screen saver.\n"
        "\n"
        "  /s          the screen saver, full screen; it asks for your password (PAM service\n"
        "              \"zelm\", else \"other\") once the set delay has passed\n"
        "  /p WINDOW   a preview inside the X window with that id (decimal); /l is the same\n"
        "  /c          the settings dialog (play list and options); also with no argument\n"
        "  /a          change your password (runs passwd in x-terminal-emulator)\n"
        "  --root [--window-id ID]\n"
        "              play inside a screen-saver host's window: ID (0x... or decimal), else\n"
        "              $XSCREENSAVER_WINDOW, else the root window; the host locks\n"
        "  --mute, --no-mute, --random, --no-random, --size SIZE\n"
        "              with --root: in place of the settings, for that run only; SIZE is\n"
        "              %s\n"
        "  --help      this text\n"
        "  --version   the version\n"
        "\n"
        "Settings: %s (written by the dialog)\n"
        "To start the saver when the session goes idle, let a locker or a host run it:\n"
        "  xss-lock -- zelm /s\n"
        "  xautolock -time 10 -locker 'zelm /s'\n"
        "  XSECURELOCK_SAVER=%s xsecurelock\n"
        "  in ~/.xscreensaver, on the programs: line:  zelm --root\n",
        PictureSizeNames().c_str(), DefaultSettingsFilePath().c_str(),
        self.empty() ? "zelm" : self.c_str());
    return true;
}

// Every mode but the lock is the Qt side's: this process becomes it, with the same arguments.
int BecomeGui(char** argv) {
    const std::string gui = HelperProgram("zelm-gui", build::kHelperFolder);
    argv[0] = const_cast<char*>(gui.c_str());
    execv(gui.c_str(), argv);
    LogLine("%s cannot be started", gui.c_str());
    return 2;
}

}  // namespace
}  // namespace zelm

int main(int argc, char** argv) {
    using namespace zelm;
    OpenClosedStandardDescriptors();
    std::vector<std::string> args(argv + 1, argv + argc);
    if (AnswerInformationRequest(args))
        return 0;
    if (FindHostedSwitches(args, std::getenv("XSCREENSAVER_WINDOW")) ||
        ChooseMode(args.empty() ? "" : args[0]).mode != Mode::FullScreen) {
        return BecomeGui(argv);
    }
    IgnoreSignalsALockOutlives();
    // Keys reach this process one by one on their way to the prompt.
    KeepOutOfCoreDumps();
    RegFileStore store(DefaultSettingsFilePath());
    CProfile profile(store, kAppName);
    // As start-up does, for the list that the player's early start reads.
    profile.SetRegistryKey(kRegistryCompany);
    LockPlayer player(profile);    // first: see LockPlayer
    std::setlocale(LC_CTYPE, "");  // the text keys type, in the user's encoding
    LogMessageBox messages;
    CModes modes(profile, messages, {}, LockFactories(player));
    LinuxInstancePlatform instance;
    DlLibraryLoader libraries;
    TerminalPasswordChange passwordChange;
    CZelmApp app({profile, instance, messages, libraries, passwordChange, modes});
    return modes.Run(app.InitInstance(args));
}
