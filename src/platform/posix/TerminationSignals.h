// SIGTERM, and for programs other than the lock SIGINT and SIGHUP (the session or terminal
// gone), turned into something an event loop can wait for: a pipe that becomes readable when
// one arrives. The handler only writes a byte.
#pragma once

namespace zelm {

enum class EndingSignals {
    TerminateOnly,      // the lock: see IgnoreSignalsALockOutlives
    TerminalSignalsToo  // SIGINT and SIGHUP as well
};

// Installs the handlers once; returns the pipe's reading end (non-blocking), -1 on failure.
int TerminationSignalFd(EndingSignals ending = EndingSignals::TerminalSignalsToo);

// Reads what the signals wrote, so that the pipe is quiet again.
void DrainTerminationSignals(int fd);

// A lock ends on the password or SIGTERM alone: a Ctrl-C or a hang-up of the terminal it was
// started from (sent to its whole process group, helpers included) and a write to a reader
// that has gone (SIGPIPE) are ignored. Helpers started afterwards inherit SIGINT and SIGHUP
// ignored; SIGPIPE is put back in each child between fork and exec.
void IgnoreSignalsALockOutlives();

}  // namespace zelm
