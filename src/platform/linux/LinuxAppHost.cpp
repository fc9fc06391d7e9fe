#include "platform/linux/LinuxAppHost.h"

#include <cstdio>

#include "platform/linux/LinuxPlatform.h"

namespace zelm {

void LinuxAppHost::ReportUnavailable(const char* what) {
    std::fprintf(stderr, "zelm: %s is not available in this build yet\n", what);
    m_modeUnavailable = true;
}

WindowHandle LinuxAppHost::GetForegroundWindow() {
    return ActiveX11Window();
}

void LinuxAppHost::RunConfigDialog(WindowHandle) {
    ReportUnavailable("the configuration dialog (/c)");
}

bool LinuxAppHost::CreateSaverWindow() {
    ReportUnavailable("the full-screen saver (/s)");
    return false;
}

bool LinuxAppHost::CreatePreview(WindowHandle) {
    ReportUnavailable("the preview (/p)");
    return false;
}

}  // namespace zelm
