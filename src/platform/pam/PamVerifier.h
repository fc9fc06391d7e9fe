// The user's password checked through PAM, service "zelm" (PAM's "other" without its file), for
// the user running the program.
#pragma once

#include <string>

#include "platform/pam/PamService.h"
#include "saver/PasswordCheck.h"

namespace zelm {

class PamVerifier : public IPasswordCheck {
  public:
    bool IsConfigured() override;  // always: see kPamFallbackService
    bool Check(IPasswordConversation& user) override;
};

}  // namespace zelm
