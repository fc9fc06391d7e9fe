// The descriptors a program starts with and hands to the programs it runs, in forked children:
// what a program started with closed standard descriptors opens next, and what a child keeps
// across exec.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/posix/Descriptors.h"

namespace zelm {
namespace {

// Runs child in a fork; its exit status (-1 for a signal).
template <typename Child>
int InFork(Child child) {
    const pid_t pid = fork();
    if (pid == 0)
        _exit(child());
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Target(int fd) {
    char path[64];
    char target[256] = {};
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(path, target, sizeof target - 1);
    return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : "";
}

TEST(DescriptorsTest, ClosedStandardDescriptorsGetDevNullAndTheNextFileGetsThree) {
    for (const char* closed : {"12", "012", "1", "2", "0"}) {
        SCOPED_TRACE(closed);
        EXPECT_EQ(InFork([closed] {
                      for (const char* c = closed; *c; ++c)
                          close(*c - '0');
                      OpenClosedStandardDescriptors();
                      for (const char* c = closed; *c; ++c) {
                          if (Target(*c - '0') != "/dev/null")
                              return 1;
                      }
                      const int next = open("/proc/self/stat", O_RDONLY | O_CLOEXEC);
                      return next > 2 ? 0 : 2;
                  }),
                  0);
    }
}

// A descriptor made close-on-exec (as every one of ours is) and handed on at its own number
// or another one: the program run writes to it.
TEST(DescriptorsTest, AHandedOnDescriptorSurvivesExecAtItsOwnNumberToo) {
    for (const bool sameNumber : {true, false}) {
        SCOPED_TRACE(sameNumber ? "same number" : "another number");
        int pipe[2];
        ASSERT_EQ(pipe2(pipe, O_CLOEXEC), 0);
        const int target = sameNumber ? pipe[1] : 9;
        const pid_t pid = fork();
        if (pid == 0) {
            if (!HandOnDescriptor(pipe[1], target))
                _exit(126);
            const std::string script = "echo handed >&" + std::to_string(target);
            execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(pipe[1]);
        char said[32] = {};
        const ssize_t got = read(pipe[0], said, sizeof said - 1);
        close(pipe[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_EQ(std::string(said, got > 0 ? static_cast<std::size_t>(got) : 0), "handed\n");
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
}

}  // namespace
}  // namespace zelm
