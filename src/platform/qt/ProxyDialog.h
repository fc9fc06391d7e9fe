// The proxy credentials dialog on Qt (template 140).
#pragma once

#include "update/ProxyCredentials.h"

namespace zelm {

class QtProxyDialog : public IProxyDialog {
  public:
    int Show(std::string& usernameEntry, std::string& passwordEntry) override;
};

}  // namespace zelm
