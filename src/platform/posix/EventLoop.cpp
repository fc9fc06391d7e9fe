#include "platform/posix/EventLoop.h"

#include <poll.h>

#include <cerrno>

namespace zelm {

void EventLoop::Watch(int fd, std::function<void()> onReadable) {
    m_watched[fd] = std::move(onReadable);
}

void EventLoop::Unwatch(int fd) {
    m_watched.erase(fd);
}

void EventLoop::SetTimer(int milliseconds, std::function<void()> onTick) {
    m_period = milliseconds;
    m_onTick = milliseconds > 0 ? std::move(onTick) : nullptr;
    m_nextTick = Clock::now() + std::chrono::milliseconds(milliseconds);
}

void EventLoop::Post(std::function<void()> work) {
    m_posted.push_back(std::move(work));
}

int EventLoop::Run() {
    RunUntil([] { return false; }, std::nullopt);
    return m_exitStatus.value_or(0);
}

bool EventLoop::RunUntil(const std::function<bool()>& done,
                         std::optional<Clock::time_point> deadline) {
    while (!m_exitStatus) {
        if (done())
            return true;
        if (deadline && Clock::now() >= *deadline)
            return false;
        RunOnce(deadline);
    }
    return false;
}

void EventLoop::Exit(int status) {
    if (!m_exitStatus)
        m_exitStatus = status;
}

void EventLoop::RunOnce(std::optional<Clock::time_point> deadline) {
    if (m_beforeWait)
        m_beforeWait();
    if (!m_posted.empty()) {
        // Posted calls run before anything waits; what they post runs on the next round.
        auto posted = std::move(m_posted);
        m_posted.clear();
        for (auto& work : posted)
            work();
        return;
    }
    std::optional<Clock::time_point> wake = deadline;
    if (m_onTick && (!wake || m_nextTick < *wake))
        wake = m_nextTick;
    int timeout = -1;
    if (wake) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(*wake - Clock::now()).count();
        timeout = left < 0 ? 0 : static_cast<int>(left) + 1;
    }
    std::vector<pollfd> entries;
    entries.reserve(m_watched.size());
    for (const auto& [fd, call] : m_watched)
        entries.push_back({fd, POLLIN, 0});
    const int ready = poll(entries.data(), entries.size(), timeout);
    if (ready < 0 && errno != EINTR)
        return;
    for (const pollfd& entry : entries) {
        if (m_exitStatus)
            return;
        if ((entry.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) == 0)
            continue;
        // A call may unwatch any descriptor, its own included: look it up again each time, and
        // keep a copy of the call while it runs.
        const auto found = m_watched.find(entry.fd);
        if (found == m_watched.end())
            continue;
        const auto call = found->second;
        call();
    }
    if (m_onTick && !m_exitStatus && Clock::now() >= m_nextTick) {
        // A late tick is not made up for: the next one is a period from now.
        m_nextTick = Clock::now() + std::chrono::milliseconds(m_period);
        const auto tick = m_onTick;
        tick();
    }
}

}  // namespace zelm
