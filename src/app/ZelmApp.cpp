/*
 * Turns the first argument into a mode, starts that mode through the host and other services, and
 * reports a StartupResult that WhatFollows maps to the next step. The instance guard comes before
 * everything else, and the profile's key is set before a mode runs.
 */
#include "app/ZelmApp.h"

#include "settings/Settings.h"

namespace zelm {

// The base is built before m_services, so its arguments come from the parameter.
CZelmApp::CZelmApp(AppServices services)
    : CDetectInstance(services.instance, services.messages, kAppName),
      m_services(services),
      m_profile(services.profile) {}

// The failed preview and failed saver must be tested first, since the third test would catch them
// too. A finished dialog, {true, None}, gets the default answer.
AfterStartup WhatFollows(const StartupResult& started) {
    if (started.mainWindow == MainWindow::Preview && !started.result)
        return {true, false, 0};
    if (started.mainWindow == MainWindow::Saver && !started.result)
        return {false, false, 1};
    if (!started.result || started.mainWindow == MainWindow::None)
        return {};
    return {false, true, 0};
}

StartupResult CZelmApp::InitInstance(const std::vector<std::string>& args) {
    const std::string first = args.empty() ? std::string() : args[0];
    const std::string second = args.size() > 1 ? args[1] : std::string();
    const ModeChoice choice = ChooseMode(first);

    // A password change skips the guard, so it can run beside another instance and registers no
    // class.
    if (choice.mode != Mode::PasswordChange &&
        !CheckInstance(kAppIconId, choice.mode == Mode::FullScreen))
        return {};
    m_profile.SetRegistryKey(kRegistryCompany);
    DetectSystemAgent();

    // A missing second argument reads as handle 0, like any text without digits.
    const WindowHandle handle = ReadHandleArgument(second);
    switch (choice.mode) {
        case Mode::FullScreen:
            return RunFullScreen();
        case Mode::Preview:
            return RunPreview(handle);
        case Mode::PasswordChange:
            return RunPasswordChange(handle);
        case Mode::Configuration:
            break;
    }
    WindowHandle owner = 0;
    if (choice.owner == Owner::ForegroundWindow)
        owner = m_services.host.GetForegroundWindow();
    m_services.host.RunConfigDialog(owner);
    return {true, MainWindow::None};
}

StartupResult CZelmApp::RunFullScreen() {
    IAppHost& host = m_services.host;
    const bool created = host.CreateSaverWindow();
    if (created) {
        // Started only once the window exists; a failed creation goes back as false with Saver,
        // which WhatFollows answers with 1.
        host.StartSaver();
        host.StartSaverTimer();
    }
    return {created, MainWindow::Saver};
}

StartupResult CZelmApp::RunPreview(WindowHandle parent) {
    // An empty first list entry ends the preview before any window is created.
    if (ReadListEntry(m_profile, 0, Reader::kPreview).empty())
        return {};
    IAppHost& host = m_services.host;
    const bool created = host.CreatePreview(parent);
    host.StartPreviewTimer();
    return {created, MainWindow::Preview};
}

// Each outcome returns true with no main window, because a failure has already been shown to the
// user here.
StartupResult CZelmApp::RunPasswordChange(WindowHandle parent) {
    IPasswordChange& change = m_services.passwordChange;
    switch (change.Prepare()) {
        case IPasswordChange::Availability::ProviderMissing:
            Messages().Show("Could not load MPR.DLL", AppName(), kMbOk | kMbIconExclamation);
            break;
        case IPasswordChange::Availability::EntryMissing:
            Messages().Show("Couldn't find function within MPR.DLL", AppName(),
                            kMbOk | kMbIconExclamation);
            break;
        case IPasswordChange::Availability::Ready:
            change.Run(parent);
            break;
    }
    return {true, MainWindow::None};
}

// The second library is tried when the first is absent, lacks the entry or answers 0. A null
// library never reaches probe.
bool CZelmApp::DetectSystemAgent() {
    ILibraryLoader& loader = m_services.libraries;
    auto probe = [&loader](void* library) {
        int detected = 0;
        if (void* entry = loader.Find(library, "System_Agent_Detect")) {
            detected = reinterpret_cast<int (*)()>(entry)();
        }
        // Freed only after the entry has been called, as its code lives in the library.
        loader.Free(library);
        return detected;
    };
    if (void* sage = loader.Load("Sage.dll"); sage && probe(sage) != 0)
        return true;
    void* hotKeys = loader.Load("ScrHots.dll");
    return hotKeys && probe(hotKeys) != 0;
}

}  // namespace zelm
