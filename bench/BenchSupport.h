// What the benches share: starting programs quietly, and a private X server.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace zelm::bench {

// Starts argv with its output discarded; it dies with the bench.
inline pid_t Spawn(const std::vector<std::string>& argv) {
    pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        dup2(devnull, 2);
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    return pid;
}

// Runs argv to its end; true when it exited with 0.
inline bool Run(const std::vector<std::string>& argv) {
    int status = 0;
    return waitpid(Spawn(argv), &status, 0) > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Starts Xvfb with one screen of the given geometry ("1280x720x24"); returns its display name,
// empty when it did not start.
inline std::string StartXvfb(const std::string& screen, pid_t& pid) {
    int ready[2];
    if (pipe(ready) != 0)
        return {};
    pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        close(ready[0]);
        int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 2);
        std::string fd = std::to_string(ready[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
               "-nolisten", "tcp", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(ready[1]);
    char buf[16] = {};
    ssize_t n = read(ready[0], buf, sizeof buf - 1);
    close(ready[0]);
    if (n <= 0)
        return {};
    std::string number(buf, static_cast<std::size_t>(n));
    number.erase(number.find_last_not_of(" \n") + 1);
    return number.empty() ? std::string() : ":" + number;
}

}  // namespace zelm::bench
