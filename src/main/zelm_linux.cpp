// zelm on Linux/X11: the command users start, and the screen lock itself. It links no toolkit
// and no PAM: the lock's process holds the grab and the windows, and everything that parses
// outside data or loads large libraries runs apart (the player, the password prompt). Every
// other mode (the dialog, the preview, hosted play, the password change) is zelm-gui, the Qt
// side, which this program becomes at once.
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/ZelmApp.h"
#include "hosted/HostedSwitches.h"
#include "main/BuildInfo.h"
#include "platform/pam/PamService.h"
#include "platform/player/RemoteMedia.h"
#include "platform/posix/EventLoop.h"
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
#include "saver/SaverWnd.h"
#include "settings/Settings.h"

namespace zelm {
namespace {

// The player, on the lock's event loop. It is started before anything else (before start-up's
// guard and settings), so that its start (its libraries, its video output) overlaps ours.
struct LockPlayer {
    LockPlayer() { media.StartPlayer(); }
    EventLoop loop;
    LoopAnswerWait wait{loop};
    RemoteMediaService media{
        RemotePlayerSettings{HelperProgram("zelm-player", build::kHelperFolder)}, wait};
};

// The saver's window and its password prompt.
struct LockMode {
    LockMode(LockPlayer& player, CProfile& profile, IRandom& random)
        : loop(player.loop),
          media(player.media),
          platform(loop),
          prompt(loop, {HelperProgram("zelm-prompt", build::kHelperFolder)}, PamServiceConfigured,
                 {[this](auto onKey) { platform.ForwardKeys(std::move(onKey)); },
                  [this](unsigned long window) { platform.TakeIn(window); }}),
          saver(platform, prompt, media, profile, random) {
        media.OnFileEnded([this] { saver.OnFileEndNotice(); });
    }
    // The player goes before the window it draws into.
    ~LockMode() { media.EndPlayer(); }
    EventLoop& loop;
    RemoteMediaService& media;
    X11LockPlatform platform;
    PromptProcess prompt;
    CSaverWnd saver;
};

class LockModes : public IAppHost {
  public:
    explicit LockModes(CProfile& profile) : m_profile(profile) {}

    // Only the saver runs here (see main).
    WindowHandle GetForegroundWindow() override { return 0; }
    void RunConfigDialog(WindowHandle) override {}
    bool CreatePreview(WindowHandle) override { return false; }
    void StartPreviewTimer() override {}

    bool CreateSaverWindow() override {
        m_lock.emplace(m_player, m_profile, m_random);
        if (!m_lock->platform.Open()) {
            LogLine("no X display to show the screen saver on");
            return false;
        }
        // A session ending, or the program that started the saver, ends it without a password.
        const int signals = TerminationSignalFd();
        m_lock->loop.Watch(signals, [this, signals] {
            DrainTerminationSignals(signals);
            m_lock->saver.EndWithoutPassword();
        });
        return m_lock->saver.CreateSaverWindow();
    }
    void StartSaver() override { m_lock->saver.StartSaver(); }
    void StartSaverTimer() override { m_lock->saver.StartTimer(); }

    // Runs the event loop for the saver that start-up set up; returns the exit code.
    int Run(const StartupResult& started) {
        const AfterStartup next = WhatFollows(started);
        if (!next.runEventLoop || !m_lock)
            return next.exitCode;
        // A saver that ended while start-up still ran (a signal during the first file's load)
        // has nothing left to run.
        if (m_lock->platform.Closed())
            return m_lock->platform.ExitCode();
        return m_lock->loop.Run();
    }

  private:
    CProfile& m_profile;
    CLibraryRandom m_random;
    LockPlayer m_player;  // made first: see LockPlayer
    std::optional<LockMode> m_lock;
};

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
        "              \"zelm\") once the set delay has passed\n"
        "  /p WINDOW   a preview inside the X window with that id (decimal); /l is the same\n"
        "  /c          the settings dialog (play list and options); also with no argument\n"
        "  /a          change your password (runs passwd in x-terminal-emulator)\n"
        "  --root [--window-id ID]\n"
        "              play inside a screen-saver host's window: ID (0x... or decimal), else\n"
        "              $XSCREENSAVER_WINDOW, else the root window; the host locks\n"
        "  --help      this text\n"
        "  --version   the version\n"
        "\n"
        "Settings: %s (written by the dialog)\n"
        "To start the saver when the session goes idle, let a locker or a host run it:\n"
        "  xss-lock -- zelm /s\n"
        "  XSECURELOCK_SAVER=%s xsecurelock\n"
        "  in ~/.xscreensaver, on the programs: line:  zelm --root\n",
        DefaultSettingsFilePath().c_str(), self.empty() ? "zelm" : self.c_str());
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
    std::vector<std::string> args(argv + 1, argv + argc);
    if (AnswerInformationRequest(args))
        return 0;
    if (FindHostedSwitches(args, std::getenv("XSCREENSAVER_WINDOW")) ||
        ChooseMode(args.empty() ? "" : args[0]).mode != Mode::FullScreen) {
        return BecomeGui(argv);
    }
    // Keys reach this process one by one on their way to the prompt.
    KeepOutOfCoreDumps();
    RegFileStore store(DefaultSettingsFilePath());
    CProfile profile(store, kAppName);
    LockModes modes(profile);      // starts the player
    std::setlocale(LC_CTYPE, "");  // the text keys type, in the user's encoding
    LinuxInstancePlatform instance;
    LogMessageBox messages;
    DlLibraryLoader libraries;
    TerminalPasswordChange passwordChange;
    CZelmApp app({profile, instance, messages, libraries, passwordChange, modes});
    return modes.Run(app.InitInstance(args));
}
