// The proxy password's protection on Windows: the system's data protection for the current
// user, so that only this user (on this machine or roaming with the profile) can open it.
#pragma once

#include <string>

#include "update/ProxyCredentials.h"

namespace zelm {

class DpapiProtection : public IDataProtection {
  public:
    // Empty when the system would not protect it: never the clear text.
    std::string Protect(const std::string& plain) override;
    std::optional<std::string> Unprotect(const std::string& data) override;
};

}  // namespace zelm
