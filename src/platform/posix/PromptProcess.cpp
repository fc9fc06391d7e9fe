#include "platform/posix/PromptProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "base/Wipe.h"
#include "platform/posix/Descriptors.h"
#include "platform/posix/Log.h"

namespace zelm {

namespace {

// A word no one else knows: the only thing that makes a report say "accepted".
std::string RandomWord() {
    unsigned char bytes[kPromptWordBytes];
    std::size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return "";
        got += static_cast<std::size_t>(n);
    }
    std::string word;
    for (unsigned char byte : bytes) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", byte);
        word += hex;
    }
    return word;
}

// How long a prompt that closed its keys may take to end and say how it ended; past that it is
// ended, and the next input opens another.
constexpr std::chrono::milliseconds kEndingGrace{1000};

void CloseBoth(int (&fds)[2]) {
    for (int& fd : fds) {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
}

// Sent, never written: a prompt that has closed its end makes a send fail with EPIPE, where a
// write would raise SIGPIPE and end the lock.
bool SendAll(int fd, const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = send(fd, bytes, size, MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

bool PromptProcess::Verify(WindowHandle) {
    const std::string word = RandomWord();
    int keys[2] = {-1, -1};
    int report[2] = {-1, -1};
    if (word.empty() || socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, keys) != 0 ||
        pipe2(report, O_CLOEXEC) != 0) {
        CloseBoth(keys);
        LogLine("the password prompt cannot be started");
        return false;
    }
    std::vector<std::string> args = {m_settings.program};
    const std::string message = m_notice.empty() || m_lastRefusal.empty()
                                    ? m_notice + m_lastRefusal
                                    : m_notice + "\n" + m_lastRefusal;
    if (!message.empty())
        args.insert(args.end(), {"--message", message});
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        // Only calls that are safe between fork and exec.
        prctl(PR_SET_PDEATHSIG, SIGKILL);  // a prompt never outlives its lock
        signal(SIGPIPE, SIG_DFL);          // the lock ignores it, its programs do not
        if (!HandOnDescriptor(keys[0], 0) || !HandOnDescriptor(report[1], kPromptReportFd))
            _exit(127);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(keys[0]);
    close(report[1]);
    keys[0] = report[1] = -1;
    if (pid < 0) {
        CloseBoth(keys);
        CloseBoth(report);
        LogLine("the password prompt cannot be started");
        return false;
    }
    m_lastRefusal.clear();
    const std::string wordLine = word + "\n";
    // A prompt that closed its keys has ended or is ending: from then on it has only the grace
    // to end in, which nothing extends.
    bool inputGone = false;
    auto deadline = EventLoop::Clock::now() + std::chrono::milliseconds(m_settings.startBoundMs);
    const auto extendTo = [&](int boundMs) {
        if (!inputGone)
            deadline = EventLoop::Clock::now() + std::chrono::milliseconds(boundMs);
    };
    const auto keysGone = [&] {
        if (!inputGone)
            deadline = std::min(deadline, EventLoop::Clock::now() + kEndingGrace);
        inputGone = true;
    };
    if (!SendAll(keys[1], wordLine.data(), wordLine.size()))
        keysGone();
    fcntl(keys[1], F_SETFL, O_NONBLOCK);  // a prompt that reads no more keys loses them
    fcntl(report[0], F_SETFL, O_NONBLOCK);

    // Until its window shows, the prompt has its start's bound, which keys do not extend: a
    // prompt that never shows must not be kept alive by a user typing at nothing.
    bool shown = false;
    m_screen.forwardKeys([&](const ForwardedKey& key) {
        unsigned char record[kKeyRecordSize];
        EncodeKey(key, record);
        if (send(keys[1], record, sizeof record, MSG_NOSIGNAL) < 0 &&
            (errno == EPIPE || errno == ECONNRESET)) {
            keysGone();
        }
        WipeBytes(record, sizeof record);
        if (shown)
            extendTo(m_settings.idleBoundMs);
    });
    std::string said;
    bool reportEnded = false;
    m_loop.Watch(report[0], [&] {
        char bytes[256];
        ssize_t got;
        while ((got = read(report[0], bytes, sizeof bytes)) > 0) {
            if (said.size() < kMaxReport)
                said.append(bytes, static_cast<std::size_t>(got));
            if (const unsigned long window = TakeWindowReport(said)) {
                m_screen.takeIn(window);
                shown = true;
                extendTo(m_settings.idleBoundMs);
            }
        }
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) {
            reportEnded = true;
            m_loop.Unwatch(report[0]);
        }
    });
    int status = 0;
    bool reaped = false;
    const auto ended = [&] {
        if (!reaped) {
            const pid_t got = waitpid(pid, &status, WNOHANG);
            if (got < 0 && errno != EINTR)
                status = 127 << 8;  // cannot be waited for: no clean exit
            reaped = got == pid || (got < 0 && errno != EINTR);
        }
        return reaped;
    };
    // Keys extend the bound. The child's exit is looked for often, whether or not its report
    // has ended: nothing else wakes the loop for it, and a descriptor the child passed on would
    // keep the report open after the child ended.
    while (!ended() && !m_loop.Exiting() && EventLoop::Clock::now() < deadline) {
        const auto soon =
            EventLoop::Clock::now() + std::chrono::milliseconds(reportEnded ? 10 : 50);
        m_loop.RunUntil(ended, std::min(soon, deadline));
    }
    m_screen.forwardKeys(nullptr);
    m_loop.Unwatch(report[0]);
    CloseBoth(keys);  // a prompt still running sees its keys end
    const bool killed = !ended();
    if (killed) {
        if (!inputGone && !m_loop.Exiting()) {
            if (shown) {
                LogLine(
                    "the password prompt did not finish within %d s of the last key: it is "
                    "ended",
                    m_settings.idleBoundMs / 1000);
            } else {
                LogLine("the password prompt did not show within %d s: it is ended",
                        m_settings.startBoundMs / 1000);
            }
        }
        kill(pid, SIGKILL);
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    // What the child wrote before it ended and was not read yet.
    for (char bytes[256]; !reportEnded;) {
        const ssize_t got = read(report[0], bytes, sizeof bytes);
        if (got > 0 && said.size() < kMaxReport)
            said.append(bytes, static_cast<std::size_t>(got));
        reportEnded = got == 0 || (got < 0 && errno != EINTR);
    }
    CloseBoth(report);
    if (killed)
        return false;
    const PromptReport outcome = ReadReport(said, word);
    const bool clean = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (outcome.accepted && clean)
        return true;
    if (WIFSIGNALED(status)) {
        LogLine("the password prompt ended on signal %d: the screen stays locked",
                WTERMSIG(status));
    } else if (outcome.accepted || (WIFEXITED(status) && WEXITSTATUS(status) != 1)) {
        // A prompt ends with 1 for a refusal or a cancel; 0 only with its report of success.
        LogLine(
            "the password prompt ended without a clear answer (status %d): the screen "
            "stays locked",
            WEXITSTATUS(status));
    } else if (outcome.refused) {
        m_lastRefusal = "The password was not accepted.";
        if (!outcome.told.empty())
            m_lastRefusal += "\n" + outcome.told;
    }
    return false;
}

}  // namespace zelm
