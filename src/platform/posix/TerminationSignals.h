// SIGTERM, SIGINT and SIGHUP (the session or terminal gone) turned into something an event
// loop can wait for: a pipe that becomes readable when one arrives. The handler only writes a
// byte.
#pragma once

namespace zelm {

// Installs the handlers once; returns the pipe's reading end (non-blocking), -1 on failure.
int TerminationSignalFd();

// Reads what the signals wrote, so that the pipe is quiet again.
void DrainTerminationSignals(int fd);

}  // namespace zelm
