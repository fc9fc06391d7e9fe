#include "platform/qt/QtApplication.h"

#include <QApplication>
#include <QSocketNotifier>

#include <cstdlib>
#include <memory>

#include "platform/posix/SessionBus.h"

namespace zelm {

namespace {
std::unique_ptr<QApplication>& ApplicationHolder() {
    static std::unique_ptr<QApplication> app;
    return app;
}
}  // namespace

bool EnsureQtApplication() {
    if (QApplication::instance())
        return true;
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (!(display && *display) && !(wayland && *wayland))
        return false;
    StayOffAStartedSessionBus();
    static int argc = 1;
    static char name[] = "zelm";
    static char* argv[] = {name, nullptr};
    ApplicationHolder() = std::make_unique<QApplication>(argc, argv);
    QApplication::setApplicationName("Zelm");
    return true;
}

QtApplicationScope::~QtApplicationScope() {
    ApplicationHolder().reset();
}

UiPoster QtUiPoster() {
    return [](std::function<void()> call) {
        QMetaObject::invokeMethod(qApp, std::move(call), Qt::QueuedConnection);
    };
}

void WatchReadable(int fd, std::function<void()> onReadable) {
    if (fd < 0)
        return;
    // With qApp as parent, the notifier is deleted together with the application.
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, std::move(onReadable));
}

}  // namespace zelm
