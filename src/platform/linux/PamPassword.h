// The screen-saver password on Linux: a masked prompt over the saver, checked through PAM
// (service "zelm") for the current user. Present only where that PAM service is configured.
#pragma once

#include <string>

#include "saver/SaverWnd.h"

namespace zelm {

class QtSaverPlatform;

inline constexpr char kPamService[] = "zelm";

class PamPassword : public IScreenSaverPassword {
  public:
    explicit PamPassword(QtSaverPlatform& platform) : m_platform(platform) {}
    bool IsAvailable() override;
    bool Verify(WindowHandle window) override;

  private:
    QtSaverPlatform& m_platform;
};

// True when PAM accepts the password for the user; every PAM error counts as a refusal.
bool PamAuthenticate(const std::string& user, const std::string& password);

// The folder that holds the PAM service files in effect.
std::string PamServiceFolder();

}  // namespace zelm
