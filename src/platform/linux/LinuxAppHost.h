// The windows of each mode on Linux.
#pragma once

#include <memory>

#include "app/ZelmApp.h"
#include "player/PlaybackHost.h"

namespace zelm {

class MpvMediaService;
class QtSaverPlatform;
class PamPassword;
class CSaverWnd;
class QtPreviewPlatform;
class CPreviewWnd;

class LinuxAppHost : public IAppHost {
  public:
    LinuxAppHost();
    ~LinuxAppHost() override;
    // The profile the windows read their settings from (the application's).
    void Bind(CProfile& profile) { m_profile = &profile; }

    WindowHandle GetForegroundWindow() override;
    void RunConfigDialog(WindowHandle owner) override;
    bool CreateSaverWindow() override;
    void StartSaver() override;
    void StartSaverTimer() override;
    bool CreatePreview(WindowHandle parent) override;
    void StartPreviewTimer() override;

    // Runs the event loop for the window that start-up set up; returns the exit code.
    int Run(const StartupResult& started);

    // True when the chosen mode could not show its window (no display).
    bool ModeUnavailable() const { return m_modeUnavailable; }

  private:

    CProfile* m_profile = nullptr;
    CLibraryRandom m_random;
    std::unique_ptr<MpvMediaService> m_media;
    std::unique_ptr<QtSaverPlatform> m_saverPlatform;
    std::unique_ptr<PamPassword> m_password;
    std::unique_ptr<CSaverWnd> m_saver;
    std::unique_ptr<QtPreviewPlatform> m_previewPlatform;
    std::unique_ptr<CPreviewWnd> m_preview;
    bool m_modeUnavailable = false;
};

}  // namespace zelm
