// The single-instance guard on Linux: an exclusive flock on a file named after the guard name
// in the user's runtime folder. The lock dies with the process, however it ends.
#pragma once

#include <string>

#include "app/DetectInstance.h"

namespace zelm {

class LinuxInstancePlatform : public IInstancePlatform {
  public:
    // There are no module handles here; these stand in so that every instance of the program
    // computes the same name: "Zelm:400000:8:0:0".
    static constexpr std::uintptr_t kModuleInstance = 0x400000;

    std::uintptr_t ModuleInstance() override { return kModuleInstance; }
    std::uintptr_t LoadArrowCursor() override { return 0; }
    std::uintptr_t LoadIcon(int iconId) override;
    NamedMutex CreateNamedMutex(const std::string& name) override;
    bool RegisterWindowClass(const std::string&) override { return true; }
    // `zelm /s` is the session's lock, asked for by xss-lock and the like: it must lock while
    // the dialog is open.
    bool SaverGuardedApart() override { return true; }
};

}  // namespace zelm
