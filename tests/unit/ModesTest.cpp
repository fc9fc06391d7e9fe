/*
 * Runs CModes as a saver, a preview and a configuration dialog on fakes, and checks the order of
 * what happens through one shared log. The fixture owns that log, the profile and a set of
 * switches; the factories it hands to CModes read the switches when a mode is created, which
 * decides whether the parts are made, connect or report an early end. A test creates a mode,
 * starts it, and passes the outcome to Run as a StartupResult to get an exit code. The parts log
 * their own destruction, so teardown is checked in the same way, usually after clearing the log to
 * separate it from start-up.
 */
#include "modes/Modes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "FakeFolders.h"
#include "FakePlayback.h"
#include "FakeRegistryStore.h"
#include "FakeWindows.h"
#include "settings/Settings.h"

namespace zelm {
namespace {

using test::CallLog;

struct LoggedMessages : IMessageBox {
    explicit LoggedMessages(CallLog& sink) : log(sink) {}
    // Logs the text alone, not the other two arguments, and answers kIdOk at once, so a test can
    // look for the exact wording without anything waiting for a user.
    int Show(const std::string& text, const std::string&, unsigned) override {
        log.push_back("MessageBox " + text);
        return kIdOk;
    }
    CallLog& log;
};

// What the program's factories would make, logging when each set is made and goes.
struct FakeSaverParts : ISaverParts {
    FakeSaverParts(CallLog& sink, bool connect, std::optional<int> endedWith)
        : log(sink), connects(connect), ended(endedWith) {}
    // A destructor's body runs before its members are destroyed, so platform, password, media and
    // folders still exist when this entry is written.
    ~FakeSaverParts() override { log.push_back("saver parts gone"); }
    ISaverPlatform& Platform() override { return platform; }
    IScreenSaverPassword& Password() override { return password; }
    IMediaService& Media() override { return media; }
    IFolderReader& Folders() override { return folders; }
    // The entry is written whatever the answer, so a refused connection still shows up in the log.
    bool Connect(CSaverWnd&) override {
        log.push_back("Connect");
        return connects;
    }
    void Disconnect() override { log.push_back("Disconnect"); }
    // A value here becomes Run's exit code and keeps the event loop from running: 3 gives exit
    // code 3. An empty optional lets the loop start.
    std::optional<int> EndedDuringStartup() override { return ended; }
    // The prefix keeps this apart from the entry "NothingToPlay", which another fake writes to the
    // same log.
    void NothingToPlay() override { log.push_back("parts: nothing to play"); }
    // Must stay above platform, password and media: their initialisers use log, and members are
    // initialised in the order they are declared.
    CallLog& log;
    bool connects;
    std::optional<int> ended;
    test::FakeSaverPlatform platform{log};
    test::FakePassword password{log};
    test::FakeMedia media{log};
    test::FakeFolders folders;
};

// Connect has no result here, unlike the saver's, so the tests make a preview fail through a null
// from the factory or through the window handle it is given.
struct FakePreviewParts : IPreviewParts {
    explicit FakePreviewParts(CallLog& sink) : log(sink) {}
    ~FakePreviewParts() override { log.push_back("preview parts gone"); }
    IPreviewPlatform& Platform() override { return platform; }
    IMediaService& Media() override { return media; }
    IFolderReader& Folders() override { return folders; }
    void Connect(CPreviewWnd&) override { log.push_back("Connect"); }
    void Disconnect() override { log.push_back("Disconnect"); }
    CallLog& log;
    test::FakePreviewPlatform platform{log};
    test::FakeMedia media{log};
    test::FakeFolders folders;
};

// Reporting no sockets leads the update check to its Winsock message, whose text in the log then
// proves that the check asked this object.
struct NoSockets : INetworkState {
    bool SocketsPresent() override { return false; }
    bool Connected() override { return false; }
};
struct UnusedHttp : IHttpSession {
    bool Open(const std::string&) override { return false; }
    bool Connect(const std::string&) override { return false; }
    bool OpenRequest(const std::string&) override { return false; }
    bool Send() override { return false; }
    std::string StatusText() override { return {}; }
    void SetProxyCredentials(const std::string&, const std::string&) override {}
    std::string Read(std::size_t) override { return {}; }
    void Close() override {}
};
// Both directions return their input, so text that is protected and then unprotected comes back
// unchanged.
struct UnusedProtection : IDataProtection {
    std::string Protect(const std::string& plain) override { return plain; }
    std::optional<std::string> Unprotect(const std::string& data) override { return data; }
};
// Answers as a cancelled dialog would and leaves both strings as they were passed in.
struct UnusedProxyDialog : IProxyDialog {
    int Show(std::string&, std::string&) override { return kIdCancel; }
};
struct UnusedShell : IShell {
    void Open(const std::string&) override {}
};
struct UnusedLink : ILinkPlatform {
    int ShellOpen(const std::string&) override { return 0; }
    std::optional<std::string> WebPageCommand() override { return std::nullopt; }
    std::optional<int> RunWebPageCommand(const std::string&, const std::string&) override {
        return std::nullopt;
    }
    void Beep() override {}
};

struct FakeDialogParts : IDialogParts {
    using View = std::function<void(FakeDialogParts&, const ConfigDialogServices&, WindowHandle)>;
    FakeDialogParts(CallLog& sink, bool& aliveFlag, View onView)
        : log(sink), alive(aliveFlag), view(std::move(onView)) {
        alive = true;
    }
    ~FakeDialogParts() override {
        alive = false;
        log.push_back("dialog parts gone");
    }
    IShell& Shell() override { return shell; }
    ILinkPlatform& LinkPlatform() override { return link; }
    IHttpSession& Http() override { return http; }
    INetworkState& Network() override { return network; }
    IDataProtection& Protection() override { return protection; }
    IProxyDialog& ProxyDialog() override { return proxyDialog; }
    std::string OwnVersion() override { return "2100"; }
    // Calls the test's view while the parts are alive, so expectations inside the view see the
    // services as an open dialog would. The owner is logged first, which puts "RunView 31" ahead
    // of anything the view causes.
    void RunView(const ConfigDialogServices& services, WindowHandle owner) override {
        log.push_back("RunView " + std::to_string(owner));
        view(*this, services, owner);
    }
    CallLog& log;
    // Refers to the fixture's flag rather than holding its own, so a test can still read it after
    // these parts are destroyed.
    bool& alive;
    View view;
    UnusedShell shell;
    UnusedLink link;
    UnusedHttp http;
    NoSockets network;
    UnusedProtection protection;
    UnusedProxyDialog proxyDialog;
};

class Modes : public ::testing::Test {
  protected:
    Modes() {
        profile.SetRegistryKey(kRegistryCompany);
        // Gives the saver one file to play by default; a test that needs nothing to play
        // overwrites this entry with an empty string.
        profile.WriteProfileString(kConfigSection, "FileName0", "/v/a.mp4");
    }

    // The factories a program hands in; each mode's can be told to fail.
    ModeFactories Factories() {
        return {[] { return WindowHandle(31); },
                [this]() -> std::unique_ptr<ISaverParts> {
                    // Logged before the switch is looked at, so a factory that returns null still
                    // leaves its entry; the other two factories do the same.
                    log.push_back("make saver");
                    if (!saverMade)
                        return nullptr;
                    return std::make_unique<FakeSaverParts>(log, saverConnects, endedWith);
                },
                [this]() -> std::unique_ptr<IPreviewParts> {
                    log.push_back("make preview");
                    if (!previewMade)
                        return nullptr;
                    return std::make_unique<FakePreviewParts>(log);
                },
                [this]() -> std::unique_ptr<IDialogParts> {
                    log.push_back("make dialog");
                    if (!dialogMade)
                        return nullptr;
                    return std::make_unique<FakeDialogParts>(log, dialogAlive, view);
                },
                [this] {
                    log.push_back("event loop");
                    // Differs from the 0 of a closed dialog and the 3 of a saver that ended early,
                    // so an exit code of 5 shows that the loop's own result was passed on.
                    return 5;
                }};
    }
    // Returned by pointer so that a test can destroy the modes with reset() and then read the
    // teardown entries from the fixture's log, which outlives them.
    std::unique_ptr<CModes> Make(bool distributionBuild = false) {
        return std::make_unique<CModes>(
            profile, messages,
            ModeAddresses{{"updates.invalid", "https://download.invalid", "https://web.invalid"},
                          {"https://donate.invalid", "mail@support.invalid", distributionBuild}},
            Factories());
    }
    bool Logged(const std::string& entry) const {
        return std::find(log.begin(), log.end(), entry) != log.end();
    }

    // The log and the store are declared before the members built on them, so they are also
    // destroyed after those members.
    CallLog log;
    test::FakeRegistryStore store;
    CProfile profile{store, kAppName};
    LoggedMessages messages{log};
    bool saverMade = true;
    bool saverConnects = true;
    std::optional<int> endedWith;
    bool previewMade = true;
    bool dialogMade = true;
    bool dialogAlive = false;
    FakeDialogParts::View view = [](FakeDialogParts&, const ConfigDialogServices&, WindowHandle) {};
};

TEST_F(Modes, SaverPartsComeFirstThenItsEventsThenItsWindowAndStartAndThePlayerGoesFirst) {
    auto modes = Make();
    ASSERT_TRUE(modes->CreateSaverWindow());
    // Compares the whole log, so it also shows that no graph is built and no timer set while the
    // window is being created.
    EXPECT_EQ(log, (CallLog{"make saver", "Connect", "CreateTopmostWindow",
                            "MoveWindow 0 0 1920 1080", "ShowCursor 0"}));
    log.clear();
    modes->StartSaver();
    modes->StartSaverTimer();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "SetScreenSaverRunning 1");
    EXPECT_TRUE(Logged("RenderFile /v/a.mp4"));
    EXPECT_FALSE(Logged("parts: nothing to play"));
    EXPECT_EQ(log.back(), "SetTimer 50");
    EXPECT_EQ(modes->Run({true, MainWindow::Saver}), 5);
    EXPECT_EQ(log.back(), "event loop");

    // Teardown: the parts let go of the window before the saver releases its graph, and the
    // parts themselves go last.
    log.clear();
    modes.reset();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log.front(), "Disconnect");
    EXPECT_EQ(log.back(), "saver parts gone");
    // rfind with position 0 matches at the start of an entry only. Since the first entry is
    // "Disconnect" and the last "saver parts gone", a match must lie between them.
    EXPECT_TRUE(std::any_of(log.begin(), log.end(),
                            [](const std::string& e) { return e.rfind("Release ", 0) == 0; }));
}

// The program is told once the saver's start has found nothing to play, and never before.
TEST_F(Modes, ASaverWithNothingToPlayIsToldToItsParts) {
    profile.WriteProfileString(kConfigSection, "FileName0", "");
    auto modes = Make();
    ASSERT_TRUE(modes->CreateSaverWindow());
    EXPECT_FALSE(Logged("parts: nothing to play"));
    modes->StartSaver();
    EXPECT_EQ(std::count(log.begin(), log.end(), "parts: nothing to play"), 1);
    // The + 1 requires the two entries to be neighbours: the running flag is cleared directly
    // after the player hears that there is nothing to play.
    EXPECT_EQ(std::find(log.begin(), log.end(), "NothingToPlay") + 1,
              std::find(log.begin(), log.end(), "SetScreenSaverRunning 0"));
    EXPECT_FALSE(Logged("CreateFilterGraph"));
}

TEST_F(Modes, ExitCodeAfterStartup) {
    using Act = std::function<StartupResult(CModes&)>;
    const Act saver = [](CModes& m) {
        const bool made = m.CreateSaverWindow();
        // Starting and setting the timer depend on a window having been made; a failed creation
        // goes straight to Run as a false result.
        if (made) {
            m.StartSaver();
            m.StartSaverTimer();
        }
        return StartupResult{made, MainWindow::Saver};
    };
    const Act dialog = [](CModes& m) {
        m.RunConfigDialog(0);
        return StartupResult{true, MainWindow::None};
    };
    const struct {
        const char* what;
        std::function<void()> arrange;
        Act act;
        int exitCode;
        bool loopRuns;
        // Tells two kinds of failure apart: a missing saver or display stops before the window is
        // made, while a saver that ended during start-up already has one.
        bool windowMade;
    } cases[] = {
        {"a running saver: the loop's code", [] {}, saver, 5, true, true},
        {"no saver in this program", [this] { saverMade = false; }, saver, 1, false, false},
        {"a saver with no display to connect to", [this] { saverConnects = false; }, saver,
         kModeUnavailableExit, false, false},
        {"a saver ended during start-up", [this] { endedWith = 3; }, saver, 3, false, true},
        {"the dialog shown and closed", [] {}, dialog, 0, false, false},
        {"no display for the dialog", [this] { dialogMade = false; }, dialog, kModeUnavailableExit,
         false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        // Each case may turn off a switch, so all the switches used by the table go back to their
        // defaults before the next case is arranged.
        saverMade = saverConnects = dialogMade = true;
        endedWith.reset();
        c.arrange();
        auto modes = Make();
        EXPECT_EQ(modes->Run(c.act(*modes)), c.exitCode);
        EXPECT_EQ(Logged("event loop"), c.loopRuns);
        EXPECT_EQ(Logged("CreateTopmostWindow"), c.windowMade);
    }
}

TEST_F(Modes, APreviewThatFailedIsDestroyedWhenStartupSaysSo) {
    auto modes = Make();
    EXPECT_FALSE(modes->CreatePreview(1));  // names no window
    modes->StartPreviewTimer();
    // The timer is set even though CreatePreview returned false, because the parts were made; that
    // is why the next phase expects a KillTimer.
    EXPECT_EQ(log, (CallLog{"make preview", "Connect", "CreateChildWindow 1 0x0", "SetTimer 200"}));
    log.clear();
    EXPECT_EQ(modes->Run({false, MainWindow::Preview}), 0);
    // The time limit is set before anything is taken down. The fake logs ExitProcess and returns,
    // so Run can still hand back 0.
    EXPECT_EQ(log,
              (CallLog{"EndProcessWithin 5000", "KillTimer", "DestroyWindow", "ExitProcess 0"}));
    log.clear();
    modes.reset();
    EXPECT_EQ(log, (CallLog{"Disconnect", "preview parts gone"}));

    // One that starts runs the loop; one that cannot be made has nothing to destroy.
    auto running = Make();
    EXPECT_TRUE(running->CreatePreview(4242));
    running->StartPreviewTimer();
    EXPECT_EQ(running->Run({true, MainWindow::Preview}), 5);
    previewMade = false;
    auto unmade = Make();
    log.clear();
    EXPECT_FALSE(unmade->CreatePreview(4242));
    unmade->StartPreviewTimer();
    EXPECT_EQ(unmade->Run({false, MainWindow::Preview}), 0);
    // With no parts made, starting the timer and running add nothing to the log. The earlier
    // preview is still alive here, so its teardown does not show up either.
    EXPECT_EQ(log, CallLog{"make preview"});
}

TEST_F(Modes, DialogServicesAreMadeForTheDialogAndGoWithIt) {
    // The user's own web site replaces the build's; the update check reports with it.
    profile.WriteProfileString(kUpdateSection, "WebSite", "https://own.invalid");
    int viewsRun = 0;
    view = [&](FakeDialogParts& parts, const ConfigDialogServices& services, WindowHandle owner) {
        ++viewsRun;
        EXPECT_TRUE(dialogAlive);
        EXPECT_EQ(owner, 31);
        // Comparing addresses shows that the services refer to the parts' own objects and not to
        // copies.
        EXPECT_EQ(&services.shell, &parts.shell);
        EXPECT_EQ(&services.linkPlatform, &parts.link);
        EXPECT_EQ(&services.messages, &messages);
        EXPECT_EQ(services.ownVersion, "2100");
        EXPECT_EQ(services.downloadPage, "https://download.invalid");
        EXPECT_EQ(services.addresses.donationPage, "https://donate.invalid");
        EXPECT_EQ(services.addresses.supportMail, "mail@support.invalid");
        services.checkForUpdate();  // reaches the parts' network state
        EXPECT_TRUE(
            Logged("MessageBox You do not have Winsock2 installed.\rYou can download it from the "
                   "Lumatrope site\r\rhttps://own.invalid"));
    };
    auto modes = Make();
    EXPECT_FALSE(dialogAlive);  // nothing made before the dialog opens
    modes->RunConfigDialog(modes->GetForegroundWindow());
    // Without this count, a view that was never called would skip all the expectations inside it
    // and the test would still pass.
    EXPECT_EQ(viewsRun, 1);
    EXPECT_FALSE(dialogAlive);
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log.front(), "make dialog");
    EXPECT_EQ(log[1], "RunView 31");
    EXPECT_EQ(log.back(), "dialog parts gone");
    EXPECT_EQ(modes->Run({true, MainWindow::None}), 0);
}

TEST_F(Modes, ADistributionsDialogHasNoUpdateCheckToRun) {
    for (bool distribution : {false, true}) {
        SCOPED_TRACE(distribution);
        // Starts as the wrong answer, so the test fails if the view never runs: for a distribution
        // it begins true and has to be set to false.
        bool checkGiven = !distribution;
        view = [&](FakeDialogParts&, const ConfigDialogServices& services, WindowHandle) {
            EXPECT_EQ(services.addresses.distributionBuild, distribution);
            checkGiven = static_cast<bool>(services.checkForUpdate);
        };
        // The temporary CModes lives until the end of this statement, which is long enough because
        // the view runs inside RunConfigDialog.
        Make(distribution)->RunConfigDialog(0);
        EXPECT_EQ(checkGiven, !distribution);
    }
}

}  // namespace
}  // namespace zelm
