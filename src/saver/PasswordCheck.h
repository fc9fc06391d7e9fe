// The system's check of the user's own password: the seam between the prompt that asks for it
// and the service that knows it.
#pragma once

#include <string>

namespace zelm {

class IPasswordCheck {
  public:
    virtual ~IPasswordCheck() = default;
    // False when the system has no password check for the saver at all.
    virtual bool IsConfigured() = 0;
    // True when the password is the user's; every error of the service counts as a refusal.
    virtual bool Check(const std::string& password) = 0;
};

}  // namespace zelm
