#include "platform/qt/AnswerWait.h"

#include <poll.h>

#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>

namespace zelm {

namespace {

bool ReadableNow(int fd) {
    pollfd entry{fd, POLLIN, 0};
    return poll(&entry, 1, 0) > 0;
}

}  // namespace

IAnswerWait::End QtAnswerWait::WaitReadable(int fd, int timeoutMs) {
    m_cancelled = false;
    m_timeUp = false;
    if (ReadableNow(fd))
        return End::Readable;
    QEventLoop loop;
    QSocketNotifier notifier(fd, QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &loop, &QEventLoop::quit);
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [this, &loop] {
        m_timeUp = true;
        loop.quit();
    });
    deadline.start(timeoutMs);
    m_loop = &loop;
    // Returns at once when the application is ending (its exit ends every loop).
    loop.exec();
    m_loop = nullptr;
    if (m_cancelled)
        return End::Cancelled;
    if (ReadableNow(fd))
        return End::Readable;
    // Neither the answer nor the deadline: the application's end stopped the loop.
    return m_timeUp ? End::TimeUp : End::Cancelled;
}

void QtAnswerWait::Watch(int fd, std::function<void()> onReadable) {
    if (m_watched) {
        // From inside its own call the notifier goes once that has returned.
        m_watched->setEnabled(false);
        if (m_inWatchCall) {
            m_watched->deleteLater();
        } else {
            delete m_watched;
        }
        m_watched = nullptr;
    }
    if (fd < 0)
        return;
    m_watched = new QSocketNotifier(fd, QSocketNotifier::Read);
    QObject::connect(m_watched, &QSocketNotifier::activated,
                     [this, onReadable = std::move(onReadable)] {
                         m_inWatchCall = true;
                         onReadable();
                         m_inWatchCall = false;
                     });
}

void QtAnswerWait::Cancel() {
    m_cancelled = true;
    if (m_loop)
        m_loop->quit();
}

}  // namespace zelm
