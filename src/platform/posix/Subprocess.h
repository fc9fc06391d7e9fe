// Starting other programs: always with an argument vector, never through a shell, so that no
// text from outside can change what runs.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace zelm {

// The full path of a program found on PATH, or empty.
std::string FindProgram(const std::string& name);

// Starts argv[0] (looked up on PATH) with the arguments; its standard output goes to stdoutFd
// when that is not -1. The process id, or -1 when it could not be started.
pid_t Spawn(const std::vector<std::string>& argv, int stdoutFd = -1);

// Starts argv and waits for it. Its exit status; 128 + the signal when a signal ended it; -1
// when it could not be started.
int RunAndWait(const std::vector<std::string>& argv);

// Starts argv so that it belongs to init, not to us: it is never left behind as our zombie,
// and its end is not awaited.
void SpawnDetached(const std::vector<std::string>& argv);

// Waits at most milliseconds for pid: its status as RunAndWait gives it, or kStillRunning (it
// is then left to run).
inline constexpr int kStillRunning = -2;
int WaitBriefly(pid_t pid, int milliseconds);

// Runs argv and returns what it printed on standard output, at most maxBytes of it (the rest
// is read and dropped). Empty when it could not be started.
std::string ReadOutputOf(const std::vector<std::string>& argv, std::size_t maxBytes);

}  // namespace zelm
