// The proxy password's protection: a libsodium secret box under a key made from a per-user
// random key file and the machine id, so only this user on this machine can open it.
#pragma once

#include <string>

#include "update/ProxyCredentials.h"

namespace zelm {

class SodiumProtection : public IDataProtection {
  public:
    // keyFile: the user's key file (made 0600 when missing; refused when its owner or mode is
    // wrong); machineIdFile: the machine's id, /etc/machine-id.
    SodiumProtection(std::string keyFile, std::string machineIdFile = "/etc/machine-id");
    std::string Protect(const std::string& plain) override;
    std::optional<std::string> Unprotect(const std::string& data) override;

  private:
    bool DeriveKey(unsigned char* key, bool create);

    std::string m_keyFile;
    std::string m_machineIdFile;
};

}  // namespace zelm
