// zelm on Linux: builds the platform's services and hands them to start-up.
#include <string>
#include <vector>

#include "app/ZelmApp.h"
#include "platform/linux/InstanceGuard.h"
#include "platform/linux/LinuxAppHost.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/QtMessageBox.h"
#include "platform/linux/RegFileStore.h"

int main(int argc, char** argv) {
    using namespace zelm;
    std::vector<std::string> args(argv + 1, argv + argc);
    QtApplicationScope qt;

    RegFileStore store(DefaultSettingsFilePath());
    LinuxInstancePlatform instance;
    QtMessageBox messages;
    DlLibraryLoader libraries;
    TerminalPasswordChange passwordChange;
    LinuxAppHost host;

    // The app takes the host, and the host needs the app's profile, so Bind follows construction
    // and comes before InitInstance. As locals die in reverse order, the app goes before the
    // services handed to it.
    CZelmApp app({store, instance, messages, libraries, passwordChange, host});
    host.Bind(app.Profile());
    const StartupResult started = app.InitInstance(args);
    // A mode that could not be shown exits with 2, without entering Run.
    if (host.ModeUnavailable())
        return 2;
    return host.Run(started);
}
