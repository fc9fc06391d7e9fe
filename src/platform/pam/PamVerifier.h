// The user's password checked through PAM, service "zelm", for the user running the program.
#pragma once

#include <string>

#include "saver/PasswordCheck.h"

namespace zelm {

inline constexpr char kPamService[] = "zelm";

class PamVerifier : public IPasswordCheck {
  public:
    // The service's file is there and readable.
    bool IsConfigured() override;
    bool Check(const std::string& password) override;
};

// True when PAM accepts the password for the user; every PAM error counts as a refusal.
bool PamAuthenticate(const std::string& user, const std::string& password);

// The folder that holds the PAM service files in effect.
std::string PamServiceFolder();

}  // namespace zelm
