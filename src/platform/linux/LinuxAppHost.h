// The windows of each mode on Linux. Modes whose windows are still to come say so on stderr.
#pragma once

#include "app/ZelmApp.h"

namespace zelm {

class LinuxAppHost : public IAppHost {
  public:
    WindowHandle GetForegroundWindow() override;
    void RunConfigDialog(WindowHandle owner) override;
    bool CreateSaverWindow() override;
    void StartSaver() override {}
    void StartSaverTimer() override {}
    bool CreatePreview(WindowHandle parent) override;
    void StartPreviewTimer() override {}

    // True when the chosen mode could not run because this build lacks its window.
    bool ModeUnavailable() const { return m_modeUnavailable; }

  private:
    void ReportUnavailable(const char* what);
    bool m_modeUnavailable = false;
};

}  // namespace zelm
