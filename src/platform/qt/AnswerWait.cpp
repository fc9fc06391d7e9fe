#include "platform/qt/AnswerWait.h"

#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>

namespace zelm {

QtAnswerWait::~QtAnswerWait() {
    for (auto& [fd, notifier] : m_watched)
        delete notifier;
}

IAnswerWait::End QtAnswerWait::WaitFor(const std::function<bool()>& done, int timeoutMs) {
    if (done())
        return End::Done;
    m_cancelled = false;
    bool timeUp = false;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        timeUp = true;
        loop.quit();
    });
    deadline.start(timeoutMs);
    QEventLoop* outerLoop = std::exchange(m_loop, &loop);
    const std::function<bool()>* outerDone = std::exchange(m_done, &done);
    // Returns at once when the application is ending (its exit ends every loop).
    loop.exec();
    m_loop = outerLoop;
    m_done = outerDone;
    if (done())
        return End::Done;
    // Neither the answer nor the deadline: a cancel, or the application's end.
    return timeUp && !m_cancelled ? End::TimeUp : End::Cancelled;
}

void QtAnswerWait::Watch(int fd, std::function<void()> onReadable) {
    Unwatch(fd);
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
    m_watched[fd] = notifier;
    QObject::connect(notifier, &QSocketNotifier::activated,
                     [this, onReadable = std::move(onReadable)] {
                         ++m_inWatchCall;
                         onReadable();
                         --m_inWatchCall;
                         // What the wait under way waits for comes from these calls.
                         if (m_loop && m_done && (*m_done)())
                             m_loop->quit();
                     });
}

void QtAnswerWait::Unwatch(int fd) {
    const auto found = m_watched.find(fd);
    if (found == m_watched.end())
        return;
    // From inside its own call the notifier goes once that has returned.
    found->second->setEnabled(false);
    if (m_inWatchCall > 0) {
        found->second->deleteLater();
    } else {
        delete found->second;
    }
    m_watched.erase(found);
}

void QtAnswerWait::Cancel() {
    m_cancelled = true;
    if (m_loop)
        m_loop->quit();
}

}  // namespace zelm
