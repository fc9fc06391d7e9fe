// The single-instance guard: a system-wide name, made from the application name and the
// module's handles, that only one running instance can hold.
#pragma once

#include <cstdint>
#include <string>

#include "base/MessageBox.h"

namespace zelm {

class IInstancePlatform {
  public:
    virtual ~IInstancePlatform() = default;
    virtual std::uintptr_t ModuleInstance() = 0;
    virtual std::uintptr_t LoadArrowCursor() = 0;     // 0 when the module has none
    virtual std::uintptr_t LoadIcon(int iconId) = 0;  // 0 when absent

    struct NamedMutex {
        std::uintptr_t handle = 0;   // 0 when the name could not be created
        bool alreadyExists = false;  // another process created the name and still holds it
    };
    virtual NamedMutex CreateNamedMutex(const std::string& name) = 0;
    virtual bool RegisterWindowClass(const std::string& className) = 0;
    // True where the full-screen saver is a lock that must come up whatever else of ours runs
    // (a dialog, a preview): it then holds a guard of its own, and only a second saver, whose
    // screen is locked already, stops there.
    virtual bool SaverGuardedApart() = 0;
};

// What the full-screen saver adds to the guard's name where it is guarded apart.
inline constexpr char kSaverGuardSuffix[] = ":saver";

inline constexpr unsigned kClassStyleDoubleClicks = 8;

// "%s:%x:%x:%x:%x" when the cursor or the icon loaded, else "%s:%x:%x".
std::string FormatGuardName(const std::string& appName, std::uintptr_t instance,
                            std::uintptr_t cursor, std::uintptr_t icon);

class CDetectInstance {
  public:
    CDetectInstance(IInstancePlatform& platform, IMessageBox& messages, std::string appName);
    virtual ~CDetectInstance() = default;

    // True: no other instance holds the name and the class is registered; go on. The saver's
    // name is its own where the platform guards it apart.
    bool CheckInstance(int iconId, bool saver = false);

    std::uintptr_t m_hInstanceMutex = 0;

  protected:
    const std::string& AppName() const { return m_appName; }
    IMessageBox& Messages() { return m_messages; }

  private:
    IInstancePlatform& m_platform;
    IMessageBox& m_messages;
    std::string m_appName;
};

}  // namespace zelm
