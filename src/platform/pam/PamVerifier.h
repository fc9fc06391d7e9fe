// The user's password checked through PAM, service "zelm", for the user running the program.
#pragma once

#include <string>

#include "saver/PasswordCheck.h"

namespace zelm {

inline constexpr char kPamService[] = "zelm";

class PamVerifier : public IPasswordCheck {
  public:
    // The service's file is there, readable or not: a file that cannot be read refuses every
    // password rather than leaving the screen without one.
    bool IsConfigured() override;
    bool Check(IPasswordConversation& user) override;
};

// The folder that holds the PAM service files in effect.
std::string PamServiceFolder();

}  // namespace zelm
