#include "platform/posix/Subprocess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/posix/SessionBus.h"

namespace zelm {

namespace {

// A program killed by a signal gives 128 plus the signal's number: SIGKILL, 9, becomes 137.
int StatusOf(int status) {
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

}  // namespace

std::string FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        // An empty entry, which shells take as the current folder, is skipped.
        if (!dir.empty()) {
            std::string candidate = dir + "/" + name;
            struct stat st {};
            if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                access(candidate.c_str(), X_OK) == 0) {
                return candidate;
            }
        }
        start = end + 1;
    }
    return {};
}

pid_t Spawn(const std::vector<std::string>& argv, int stdoutFd) {
    if (argv.empty())
        return -1;
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdoutFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
    pid_t pid = -1;
    std::vector<char*> environment = EnvironmentForPrograms();
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environment.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

int RunAndWait(const std::vector<std::string>& argv) {
    const pid_t pid = Spawn(argv);
    if (pid < 0)
        return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return StatusOf(status);
}

void SpawnDetached(const std::vector<std::string>& argv) {
    // The program is started by a short-lived child of ours, so init inherits it.
    const pid_t child = fork();
    if (child == 0) {
        Spawn(argv);
        // _exit leaves alone the exit handlers and stdio buffers copied from the parent.
        _exit(0);
    }
    if (child > 0) {
        while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
}

// Looks every 20 ms, about five times for 100 ms and not at all for 0; after kStillRunning the pid
// is left unreaped here.
int WaitBriefly(pid_t pid, int milliseconds) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return StatusOf(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return kStillRunning;
}

std::string ReadOutputOf(const std::vector<std::string>& argv, std::size_t maxBytes) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return {};
    const pid_t pid = Spawn(argv, pipeFds[1]);
    // Our copy of the write end must close before reading, or read would not report the end of
    // output.
    close(pipeFds[1]);
    std::string output;
    char buf[256];
    for (ssize_t n; pid >= 0 && (n = read(pipeFds[0], buf, sizeof buf)) != 0;) {
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // What exceeds maxBytes is still read and dropped, so the program doesn't block on a full
        // pipe: with 300, two reads of 256 keep 256 and 44.
        if (output.size() < maxBytes)
            output.append(buf, std::min(static_cast<std::size_t>(n), maxBytes - output.size()));
    }
    close(pipeFds[0]);
    if (pid >= 0) {
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    return output;
}

}  // namespace zelm
