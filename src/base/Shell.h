// Opening an address (a web page, a mail link) with the desktop's handler: the "open" verb.
#pragma once

#include <string>

namespace zelm {

class IShell {
  public:
    virtual ~IShell() = default;
    // Starts the handler and returns at once; the result is not examined.
    virtual void Open(const std::string& target) = 0;
};

}  // namespace zelm
