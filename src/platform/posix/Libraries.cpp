/*
 * Passes straight through to dlopen, dlsym and dlclose; RTLD_NOW makes a library with unresolved
 * symbols fail in Load, not later.
 */
#include "platform/posix/Libraries.h"

#include <dlfcn.h>

namespace zelm {

void* DlLibraryLoader::Load(const std::string& fileName) {
    return dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* DlLibraryLoader::Find(void* library, const std::string& entry) {
    return dlsym(library, entry.c_str());
}

void DlLibraryLoader::Free(void* library) {
    dlclose(library);
}

}  // namespace zelm
