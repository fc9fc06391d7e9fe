/*
 * Sets up Qt on X11 and brings calls and termination signals onto the UI thread. Posted calls go
 * through Qt's event queue, signals through a pipe watched by a socket notifier, so both need a
 * running event loop.
 */
#include "platform/linux/QtSupport.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QtGui/qguiapplication_platform.h>
#include <QApplication>
#include <QSocketNotifier>

#include <cstdlib>

#include "platform/linux/QtMessageBox.h"

namespace zelm {

bool EnsureX11Application() {
    // Qt reads this when the application is constructed; later it would change nothing.
    if (!QApplication::instance())
        qputenv("QT_QPA_PLATFORM", "xcb");
    return EnsureQtApplication();
}

_XDisplay* QtX11Display() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

UiPoster QtUiPoster() {
    return [](std::function<void()> call) {
        QMetaObject::invokeMethod(qApp, std::move(call), Qt::QueuedConnection);
    };
}

namespace {
int g_signalPipe[2] = {-1, -1};

void WriteSignal(int signal) {
    const char byte = static_cast<char>(signal);
    // A full pipe drops the byte, but those already waiting wake the notifier.
    [[maybe_unused]] ssize_t written = write(g_signalPipe[1], &byte, 1);
}
}  // namespace

void OnTerminationSignal(std::function<void()> onSignal) {
    if (pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, [onSignal] {
        char byte;
        // Reads until the non-blocking pipe is empty, so SIGINT and SIGTERM arriving together can
        // give a single onSignal call.
        while (read(g_signalPipe[0], &byte, 1) > 0) {
        }
        onSignal();
    });
    struct sigaction action {};
    action.sa_handler = WriteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

}  // namespace zelm
