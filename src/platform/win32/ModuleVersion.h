// The program's own version as the update check compares it: the four numbers of the file
// version in the module's version resource, run together ("2100" for 2.1.0.0).
#pragma once

#include <string>

namespace zelm {

// The running program's; empty when it has no version resource.
std::string ModuleVersion();
// The same for the module file at path.
std::string FileVersionDigits(const std::string& path);

}  // namespace zelm
