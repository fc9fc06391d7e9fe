/*
 * Builds the guard name and uses that one string twice, for the mutex that finds another instance
 * and for the window class. The mutex comes first, so a second instance returns false before it
 * registers a class or shows a message.
 */
#include "app/DetectInstance.h"

#include <cstdio>

namespace zelm {

// With name "Zelm", instance 0x400000, cursor 0x10003 and icon 0 this gives
// "Zelm:400000:8:10003:0"; each number is cut to the width of unsigned.
std::string FormatGuardName(const std::string& appName, std::uintptr_t instance,
                            std::uintptr_t cursor, std::uintptr_t icon) {
    auto hex = [](std::uintptr_t v) {
        char buf[24];
        std::snprintf(buf, sizeof buf, "%x", static_cast<unsigned>(v));
        return std::string(buf);
    };
    std::string name = appName + ":" + hex(instance) + ":" + hex(kClassStyleDoubleClicks);
    if (cursor || icon)
        name += ":" + hex(cursor) + ":" + hex(0);
    return name;
}

CDetectInstance::CDetectInstance(IInstancePlatform& platform, IMessageBox& messages,
                                 std::string appName)
    : m_platform(platform), m_messages(messages), m_appName(std::move(appName)) {}

bool CDetectInstance::CheckInstance(int iconId, bool saver) {
    std::uintptr_t cursor = m_platform.LoadArrowCursor();
    std::uintptr_t icon = m_platform.LoadIcon(iconId);
    std::string name = FormatGuardName(m_appName, m_platform.ModuleInstance(), cursor, icon);
    if (saver && m_platform.SaverGuardedApart())
        name += kSaverGuardSuffix;

    auto mutex = m_platform.CreateNamedMutex(name);
    m_hInstanceMutex = mutex.handle;
    if (mutex.alreadyExists) {
        // Leaves the field nonzero only where this call made the name.
        m_hInstanceMutex = 0;
        return false;
    }
    // A name that could not be created for another reason does not stop start-up.

    if (!m_platform.RegisterWindowClass(name)) {
        m_messages.Show("Failed to register window class!", m_appName, kMbOk | kMbIconHand);
        return false;
    }
    return true;
}

}  // namespace zelm
