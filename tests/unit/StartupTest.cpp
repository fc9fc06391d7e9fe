/*
 * Runs CZelmApp::InitInstance with fakes for the platform, the libraries, the message box, the
 * password change and the windows, and checks what start-up did and in which order. The fakes
 * append their notable calls to one shared log, and tests compare either the whole log or
 * ModeCalls(), which leaves out the guard and the probe. Fields of the fakes choose the outcome of
 * a step and keep their value until a test changes them. Because the log also grows across runs, a
 * test that starts the app again clears it first. The last part checks WhatFollows, which turns a
 * start-up result into the steps after it.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <map>
#include <string>
#include <vector>

#include "FakeRegistryStore.h"
#include "app/ZelmApp.h"
#include "settings/Settings.h"

namespace zelm {
namespace {

using test::FakeRegistryStore;
using test::kConfigPath;

// One log shared by every fake, so that tests can check the order of start-up.
using Log = std::vector<std::string>;

struct FakeInstance : IInstancePlatform {
    explicit FakeInstance(Log& sink) : log(sink) {}
    // Appears in hexadecimal in the expected guard names, as in Zelm:400000:8:0:0.
    std::uintptr_t ModuleInstance() override { return 0x400000; }
    std::uintptr_t LoadArrowCursor() override { return cursor; }
    std::uintptr_t LoadIcon(int id) override {
        log.push_back("LoadIcon " + std::to_string(id));
        return icon;
    }
    NamedMutex CreateNamedMutex(const std::string& name) override {
        log.push_back("CreateNamedMutex " + name);
        return mutex;
    }
    bool RegisterWindowClass(const std::string& name) override {
        log.push_back("RegisterWindowClass " + name);
        return registers;
    }
    // Not logged, like the module and cursor calls above, so the expected logs do not depend on
    // how often it is asked.
    bool SaverGuardedApart() override { return saverApart; }
    Log& log;
    // A cursor of 0 with an icon of 1 gives the long guard name ending in :0:0; if both were 0 the
    // name would stop after the 8.
    std::uintptr_t cursor = 0;
    std::uintptr_t icon = 1;
    // A handle and whether the name already existed. {5, false} is a first instance, {9, true} a
    // second one, and {0, false} a creation that failed for another reason.
    NamedMutex mutex{5, false};
    bool registers = true;
    bool saverApart = false;
};

struct FakeMessages : IMessageBox {
    explicit FakeMessages(Log& sink) : log(sink) {}
    int Show(const std::string& text, const std::string& caption, unsigned style) override {
        log.push_back("MessageBox " + text + " | " + caption + " | " + std::to_string(style));
        return kIdOk;
    }
    Log& log;
};

// A non-zero answer means that an agent is present; NoAgent below gives the opposite one.
int DetectedAgent() {
    return 1;
}
int NoAgent() {
    return 0;
}

// Stands for a set of installed libraries: a name in the map can be loaded, and its function
// pointer is what the library's entry returns.
struct FakeLibraries : ILibraryLoader {
    explicit FakeLibraries(Log& sink) : log(sink) {}
    void* Load(const std::string& fileName) override {
        log.push_back("Load " + fileName);
        auto it = libraries.find(fileName);
        // The handle is the address of the map's own element. std::map does not move its elements,
        // so the handle stays valid when a test adds another library.
        return it == libraries.end() ? nullptr : &it->second;
    }
    void* Find(void* library, const std::string& entry) override {
        // Undoes the conversion made in Load, so the handle must come from there and must not be
        // null: it is read before the entry name is checked.
        int (*fn)() = *static_cast<int (**)()>(library);
        return entry == "System_Agent_Detect" ? reinterpret_cast<void*>(fn) : nullptr;
    }
    void Free(void* library) override {
        // The handle carries no name, so the library is found again by comparing addresses.
        for (auto& [name, fn] : libraries) {
            if (&fn == library)
                log.push_back("Free " + name);
        }
    }
    Log& log;
    std::map<std::string, int (*)()> libraries;
};

struct FakePasswordChange : IPasswordChange {
    explicit FakePasswordChange(Log& sink) : log(sink) {}
    Availability Prepare() override {
        log.push_back("PreparePasswordChange");
        return availability;
    }
    void Run(WindowHandle parent) override {
        log.push_back("RunPasswordChange " + std::to_string(parent));
    }
    Log& log;
    // Anything but Ready makes start-up show a message instead of calling Run.
    Availability availability = Availability::Ready;
};

struct FakeHost : IAppHost {
    explicit FakeHost(Log& sink) : log(sink) {}
    WindowHandle GetForegroundWindow() override {
        log.push_back("GetForegroundWindow");
        // A recognisable number, so a log entry shows whether the dialog's owner was the
        // foreground window, 0 or a handle from the arguments.
        return 777;
    }
    void RunConfigDialog(WindowHandle owner) override {
        log.push_back("RunConfigDialog " + std::to_string(owner));
    }
    bool CreateSaverWindow() override {
        log.push_back("CreateSaverWindow");
        return createSucceeds;
    }
    void StartSaver() override { log.push_back("StartSaver"); }
    void StartSaverTimer() override { log.push_back("StartSaverTimer"); }
    bool CreatePreview(WindowHandle parent) override {
        log.push_back("CreatePreview " + std::to_string(parent));
        return createSucceeds;
    }
    void StartPreviewTimer() override { log.push_back("StartPreviewTimer"); }
    Log& log;
    // Decides the outcome for both the saver window and the preview.
    bool createSucceeds = true;
};

class Startup : public ::testing::Test {
  protected:
    // Builds a new app for each call, while the store, the fakes and the log carry over, so
    // successive runs act like separate launches on one machine.
    StartupResult Run(std::vector<std::string> args) {
        CZelmApp app({profile, instance, messages, libraries, passwordChange, host});
        StartupResult result = app.InitInstance(args);
        // Copied out here because the app is destroyed when this function returns.
        mutexHandle = app.m_hInstanceMutex;
        return result;
    }
    // The log without the guard's and the probe's entries: what the mode itself did.
    Log ModeCalls() const {
        Log out;
        for (const auto& entry : log) {
            bool guardOrProbe = false;
            for (const char* prefix :
                 {"Load ", "Free ", "CreateNamedMutex", "RegisterWindowClass"}) {
                // rfind with position 0 matches only at the start of the entry. The space in "Load
                // " matters: it drops "Load Sage.dll" but keeps "LoadIcon 128".
                guardOrProbe = guardOrProbe || entry.rfind(prefix, 0) == 0;
            }
            if (!guardOrProbe)
                out.push_back(entry);
        }
        return out;
    }

    // Declared first because the fakes below take a reference to it when they are constructed.
    Log log;
    FakeRegistryStore store;
    // Unlike the Settings fixture, no company key is set here; the preview tests still expect a
    // FileName0 stored under kConfigPath to be found.
    CProfile profile{store, kAppName};
    FakeInstance instance{log};
    FakeMessages messages{log};
    FakeLibraries libraries{log};
    FakePasswordChange passwordChange{log};
    FakeHost host{log};
    std::uintptr_t mutexHandle = 0;
};

TEST_F(Startup, GuardThenProbeThenModeInThatOrder) {
    store.document.Set(kConfigPath, "FileName0", RegValue::String("/v/a.mp4"));
    StartupResult result = Run({"/p", "4242"});
    EXPECT_TRUE(result.result);
    EXPECT_EQ(result.mainWindow, MainWindow::Preview);
    // The icon comes before the mutex, since the guard name depends on it. Neither library is
    // installed, so there are no Free entries.
    const Log expected = {"LoadIcon 128",
                          "CreateNamedMutex Zelm:400000:8:0:0",
                          "RegisterWindowClass Zelm:400000:8:0:0",
                          "Load Sage.dll",
                          "Load ScrHots.dll",
                          "CreatePreview 4242",
                          "StartPreviewTimer"};
    EXPECT_EQ(log, expected);
}

TEST_F(Startup, SecondInstanceEndsSilentlyInEveryModeButPasswordChange) {
    instance.mutex = {9, true};
    // The bare "a" belongs here because without a slash or dash it does not select the password
    // change.
    for (const char* arg : {"", "/s", "/p", "/l", "/c", "x", "a"}) {
        SCOPED_TRACE(arg);
        log.clear();
        StartupResult result = Run({arg, "12"});
        EXPECT_FALSE(result.result);
        EXPECT_EQ(result.mainWindow, MainWindow::None);
        // The app does not keep the handle 9 that came with the existing mutex.
        EXPECT_EQ(mutexHandle, 0u);
        EXPECT_EQ(ModeCalls(), Log{"LoadIcon 128"});  // no window, no message, no probe
    }
    log.clear();
    // The mutex still reports another instance, yet the password change runs, and it does so
    // without loading the icon.
    EXPECT_TRUE(Run({"/a", "12"}).result);
    EXPECT_EQ(ModeCalls(), (Log{"PreparePasswordChange", "RunPasswordChange 12"}));
}

// Where the saver is a lock of its own, it asks for a guard apart from the other modes'.
TEST_F(Startup, TheSaverGuardedApartHasANameOfItsOwn) {
    for (const bool apart : {false, true}) {
        SCOPED_TRACE(apart);
        instance.saverApart = apart;
        for (const char* arg : {"/s", "/p", "/c"}) {
            SCOPED_TRACE(arg);
            log.clear();
            // The result is ignored: with no first file stored "/p" fails, but by then the mutex
            // has been requested.
            Run({arg, "12"});
            const std::string name =
                std::string("Zelm:400000:8:0:0") + (apart && arg[1] == 's' ? ":saver" : "");
            EXPECT_NE(std::find(log.begin(), log.end(), "CreateNamedMutex " + name), log.end());
        }
    }
}

TEST_F(Startup, ConfigurationOwnerByRow) {
    // The number after /c does not become the owner: 1234 is passed and 777 is logged. An unknown
    // switch, or a letter without a slash, opens the dialog with owner 0 and never asks for the
    // foreground window.
    const std::pair<std::vector<std::string>, Log> cases[] = {
        {{}, {"LoadIcon 128", "GetForegroundWindow", "RunConfigDialog 777"}},
        {{""}, {"LoadIcon 128", "GetForegroundWindow", "RunConfigDialog 777"}},
        {{"/c", "1234"}, {"LoadIcon 128", "GetForegroundWindow", "RunConfigDialog 777"}},
        {{"/c:1234"}, {"LoadIcon 128", "GetForegroundWindow", "RunConfigDialog 777"}},
        {{"s"}, {"LoadIcon 128", "RunConfigDialog 0"}},
        {{"/x"}, {"LoadIcon 128", "RunConfigDialog 0"}},
    };
    for (const auto& [args, expected] : cases) {
        // args[0] on an empty list would be undefined behaviour, and the first case has no
        // arguments.
        SCOPED_TRACE(args.empty() ? "(none)" : args[0]);
        log.clear();
        StartupResult result = Run(args);
        EXPECT_TRUE(result.result);
        EXPECT_EQ(result.mainWindow, MainWindow::None);
        EXPECT_EQ(ModeCalls(), expected);
    }
}

TEST_F(Startup, FullScreenStartsPlaybackOnlyWhenTheWindowExists) {
    StartupResult result = Run({"/s"});
    EXPECT_TRUE(result.result);
    EXPECT_EQ(result.mainWindow, MainWindow::Saver);
    EXPECT_EQ(ModeCalls(),
              (Log{"LoadIcon 128", "CreateSaverWindow", "StartSaver", "StartSaverTimer"}));

    log.clear();
    host.createSucceeds = false;
    // Also shows that a dash and a capital letter are accepted.
    result = Run({"-S"});
    EXPECT_FALSE(result.result);
    // The window kind is reported even on failure, because WhatFollows needs it to tell a failed
    // saver, exit code 1, from a failed preview, exit code 0.
    EXPECT_EQ(result.mainWindow, MainWindow::Saver);
    EXPECT_EQ(ModeCalls(), (Log{"LoadIcon 128", "CreateSaverWindow"}));
}

TEST_F(Startup, PreviewNeedsAFirstFileAndStartsItsTimerEvenWhenCreationFails) {
    StartupResult result = Run({"/p", "55"});
    EXPECT_FALSE(result.result);
    EXPECT_EQ(ModeCalls(), Log{"LoadIcon 128"});

    // Empty and missing are both "no first file"; the profile is read from the RQZ key.
    store.document.Set(kConfigPath, "FileName0", RegValue::String(""));
    log.clear();
    EXPECT_FALSE(Run({"/p", "55"}).result);
    EXPECT_EQ(ModeCalls(), Log{"LoadIcon 128"});

    // Names ignore case, so this replaces the empty FileName0 stored above.
    store.document.Set(kConfigPath, "filename0", RegValue::String("/v/b.mkv"));
    host.createSucceeds = false;
    log.clear();
    // "/L" acts as "/p", and the handle text may have leading spaces and a sign: "  -12" is read
    // as -12.
    result = Run({"/L", "  -12"});
    EXPECT_FALSE(result.result);
    EXPECT_EQ(result.mainWindow, MainWindow::Preview);
    EXPECT_EQ(ModeCalls(), (Log{"LoadIcon 128", "CreatePreview -12", "StartPreviewTimer"}));

    // A missing handle argument reads as 0.
    host.createSucceeds = true;
    log.clear();
    EXPECT_TRUE(Run({"/p"}).result);
    EXPECT_EQ(ModeCalls(), (Log{"LoadIcon 128", "CreatePreview 0", "StartPreviewTimer"}));
}

TEST_F(Startup, PasswordChangeFailuresShowTheirMessages) {
    const std::pair<IPasswordChange::Availability, std::string> cases[] = {
        {IPasswordChange::Availability::ProviderMissing,
         "MessageBox Could not load MPR.DLL | Zelm | 48"},
        {IPasswordChange::Availability::EntryMissing,
         "MessageBox Couldn't find function within MPR.DLL | Zelm | 48"},
    };
    for (const auto& [availability, message] : cases) {
        log.clear();
        passwordChange.availability = availability;
        StartupResult result = Run({"-a", "99"});
        // The failure has already been shown to the user, so start-up still counts as handled, and
        // Run is never reached.
        EXPECT_TRUE(result.result);
        EXPECT_EQ(result.mainWindow, MainWindow::None);
        EXPECT_EQ(ModeCalls(), (Log{"PreparePasswordChange", message}));
    }
}

TEST_F(Startup, SystemAgentProbe) {
    CZelmApp app({profile, instance, messages, libraries, passwordChange, host});
    EXPECT_FALSE(app.DetectSystemAgent());  // neither library present
    EXPECT_EQ(log, (Log{"Load Sage.dll", "Load ScrHots.dll"}));

    log.clear();
    libraries.libraries["Sage.dll"] = &DetectedAgent;
    libraries.libraries["ScrHots.dll"] = &DetectedAgent;
    EXPECT_TRUE(app.DetectSystemAgent());
    // The first library that reports an agent ends the search: ScrHots.dll is installed too but is
    // not loaded. The library is freed as soon as it has answered.
    EXPECT_EQ(log, (Log{"Load Sage.dll", "Free Sage.dll"}));

    log.clear();
    // A library that answers no does not settle the matter, so the second one is asked and
    // decides.
    libraries.libraries["Sage.dll"] = &NoAgent;
    EXPECT_TRUE(app.DetectSystemAgent());
    EXPECT_EQ(log, (Log{"Load Sage.dll", "Free Sage.dll", "Load ScrHots.dll", "Free ScrHots.dll"}));

    log.clear();
    libraries.libraries["ScrHots.dll"] = &NoAgent;
    EXPECT_FALSE(app.DetectSystemAgent());
}

TEST(Guard, NameForms) {
    // The last field stays 0 whether the fourth argument is 1 or 7; that argument only matters for
    // being non-zero. With both trailing arguments 0, the last two fields are dropped.
    EXPECT_EQ(FormatGuardName("Zelm", 0x400000, 0, 1), "Zelm:400000:8:0:0");
    EXPECT_EQ(FormatGuardName("Zelm", 0x400000, 0x1a2b, 0), "Zelm:400000:8:1a2b:0");
    EXPECT_EQ(FormatGuardName("Zelm", 0x400000, 0, 0), "Zelm:400000:8");
    EXPECT_EQ(FormatGuardName("Zelm", 0x10000000, 0, 7), "Zelm:10000000:8:0:0");
}

TEST_F(Startup, GuardFailurePaths) {
    // A name that cannot be created for another reason: start-up goes on.
    instance.mutex = {0, false};
    EXPECT_TRUE(Run({"/s"}).result);

    // The class cannot be registered: the stop-icon message, then the end.
    instance.mutex = {3, false};
    instance.registers = false;
    log.clear();
    StartupResult result = Run({"/s"});
    EXPECT_FALSE(result.result);
    EXPECT_EQ(ModeCalls(),
              (Log{"LoadIcon 128", "MessageBox Failed to register window class! | Zelm | 16"}));
    EXPECT_EQ(mutexHandle, 3u);  // held until the process ends
}

TEST(AfterStartup, EventLoopOnlyForAWindowThatExists) {
    // The loop needs both a successful result and a window. Of the failures, only the preview asks
    // for teardown and only the saver changes the exit code.
    const struct {
        StartupResult started;
        bool destroyPreview, runEventLoop;
        int exitCode;
    } cases[] = {
        {{true, MainWindow::Saver}, false, true, 0},
        {{true, MainWindow::Preview}, false, true, 0},
        {{false, MainWindow::Saver}, false, false, 1},   // no window to cover the screen with
        {{false, MainWindow::Preview}, true, false, 0},  // torn down like a closed preview
        {{true, MainWindow::None}, false, false, 0},     // dialog closed, password change done
        {{false, MainWindow::None}, false, false, 0},    // another instance runs: silent
    };
    for (const auto& c : cases) {
        const AfterStartup next = WhatFollows(c.started);
        EXPECT_EQ(next.destroyPreview, c.destroyPreview);
        EXPECT_EQ(next.runEventLoop, c.runEventLoop);
        EXPECT_EQ(next.exitCode, c.exitCode);
    }
}

}  // namespace
}  // namespace zelm
