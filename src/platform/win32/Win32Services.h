// Small Win32 services of start-up: the guard's named mutex and window class, optional
// libraries by file name, the system's password-change dialog, and message boxes; and the
// bounded end of a window's process.
#pragma once

#include "app/ZelmApp.h"

namespace zelm {

class Win32InstancePlatform : public IInstancePlatform {
  public:
    std::uintptr_t ModuleInstance() override;
    std::uintptr_t LoadArrowCursor() override;
    std::uintptr_t LoadIcon(int iconId) override;
    NamedMutex CreateNamedMutex(const std::string& name) override;
    // Registered with the default window procedure: no window is ever made from this class.
    bool RegisterWindowClass(const std::string& className) override;
    // One guard for every mode, as the system's screen-saver settings expect.
    bool SaverGuardedApart() override { return false; }

  private:
    std::uintptr_t m_icon = 0;
};

class Win32LibraryLoader : public ILibraryLoader {
  public:
    void* Load(const std::string& fileName) override;
    void* Find(void* library, const std::string& entry) override;
    void Free(void* library) override;
};

// "MPR.DLL"'s PwdChangePasswordA, loaded when asked for and left loaded.
class MprPasswordChange : public IPasswordChange {
  public:
    Availability Prepare() override;
    void Run(WindowHandle parent) override;

  private:
    void* m_entry = nullptr;
};

class Win32MessageBox : public IMessageBox {
  public:
    int Show(const std::string& text, const std::string& caption, unsigned style) override;
};

// From a thread of its own: the process ends (exit code 0) once milliseconds have passed,
// whatever its other threads do.
void EndProcessWithin(int milliseconds);

}  // namespace zelm
