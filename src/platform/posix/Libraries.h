// Optional libraries looked up by file and entry name at the moment of use: dlopen/dlsym.
#pragma once

#include "app/ZelmApp.h"

namespace zelm {

class DlLibraryLoader : public ILibraryLoader {
  public:
    void* Load(const std::string& fileName) override;
    void* Find(void* library, const std::string& entry) override;
    void Free(void* library) override;
};

}  // namespace zelm
