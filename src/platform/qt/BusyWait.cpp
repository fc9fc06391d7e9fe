/*
 * Runs the work directly when there is no application object, else on a worker thread while a
 * local event loop keeps the windows alive.
 */
#include "platform/qt/BusyWait.h"

#include <QApplication>
#include <QEventLoop>
#include <thread>

namespace zelm {

void RunWhileBusy(const std::function<void()>& work) {
    if (!QApplication::instance()) {
        work();
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QEventLoop loop;
    std::thread worker([&] {
        work();
        // Queued, so that the loop's own thread does the quitting, and a quit posted before exec()
        // starts still ends it.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
    QApplication::restoreOverrideCursor();
}

}  // namespace zelm
