// The application object: start-up, mode dispatch and the profile operations.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/DetectInstance.h"
#include "base/MessageBox.h"
#include "settings/Profile.h"

namespace zelm {

// Optional libraries of the system, looked up by file and entry name at the moment of use, in
// the system's own folder only.
class ILibraryLoader {
  public:
    virtual ~ILibraryLoader() = default;
    virtual void* Load(const std::string& fileName) = 0;              // null when absent
    virtual void* Find(void* library, const std::string& entry) = 0;  // null when absent
    virtual void Free(void* library) = 0;
};

// The platform's own password-change dialog.
class IPasswordChange {
  public:
    virtual ~IPasswordChange() = default;
    enum class Availability { Ready, ProviderMissing, EntryMissing };
    virtual Availability Prepare() = 0;
    // Shows the dialog and returns when it has closed.
    virtual void Run(WindowHandle parent) = 0;
};

// What the modes do with windows; the windows themselves belong to the platform.
class IAppHost {
  public:
    virtual ~IAppHost() = default;
    virtual WindowHandle GetForegroundWindow() = 0;  // 0 when there is none
    // Runs the configuration dialog modally; owner 0 means none.
    virtual void RunConfigDialog(WindowHandle owner) = 0;

    virtual bool CreateSaverWindow() = 0;
    virtual void StartSaver() = 0;
    virtual void StartSaverTimer() = 0;

    virtual bool CreatePreview(WindowHandle parent) = 0;
    virtual void StartPreviewTimer() = 0;
};

enum class MainWindow { None, Saver, Preview };

struct StartupResult {
    bool result = false;                       // start-up's answer
    MainWindow mainWindow = MainWindow::None;  // the window the event loop runs for
};

// What the process does once start-up has returned: run the event loop for the mode's window, or
// end at once with an exit code. A preview that could not be made is first torn down like a
// closed one (its teardown ends the process with 0); a saver that could not be made ends with 1.
struct AfterStartup {
    bool destroyPreview = false;
    bool runEventLoop = false;
    int exitCode = 0;  // when the loop does not run
};
AfterStartup WhatFollows(const StartupResult& started);

struct AppServices {
    CProfile& profile;  // the settings; start-up points it at the program's key
    IInstancePlatform& instance;
    IMessageBox& messages;
    ILibraryLoader& libraries;
    IPasswordChange& passwordChange;
    IAppHost& host;
};

inline constexpr int kAppIconId = 128;

class CZelmApp : public CDetectInstance {
  public:
    explicit CZelmApp(AppServices services);

    // Start-up, in order: the guard (skipped by password change), the registry key, the
    // System Agent probe, then the mode of the first argument.
    StartupResult InitInstance(const std::vector<std::string>& args);

    CProfile& Profile() { return m_profile; }
    std::uint32_t GetProfileInt(const std::string& section, const std::string& entry,
                                std::uint32_t defaultValue) const {
        return m_profile.GetProfileInt(section, entry, defaultValue);
    }
    bool WriteProfileInt(const std::string& section, const std::string& entry, std::int32_t v) {
        return m_profile.WriteProfileInt(section, entry, v);
    }
    std::string GetProfileString(const std::string& section, const std::string& entry,
                                 const std::string& defaultValue) const {
        return m_profile.GetProfileString(section, entry, defaultValue);
    }
    bool WriteProfileString(const std::string& section, const std::string& entry,
                            const std::string& text) {
        return m_profile.WriteProfileString(section, entry, text);
    }

    // Probes the System Agent libraries; the answer is only informative.
    bool DetectSystemAgent();

  private:
    StartupResult RunFullScreen();
    StartupResult RunPreview(WindowHandle parent);
    StartupResult RunPasswordChange(WindowHandle parent);

    AppServices m_services;
    CProfile& m_profile;
};

}  // namespace zelm
