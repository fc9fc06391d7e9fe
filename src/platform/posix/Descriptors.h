// The descriptors a program starts with and those it hands to a child.
#pragma once

namespace zelm {

// Opens /dev/null on each of standard input, output and error that is closed, first thing in
// main: a program started with them closed (as xautolock starts its locker) would otherwise
// give those numbers to the first files and sockets it opens, and write its lines into them.
void OpenClosedStandardDescriptors();

// Between fork and exec: puts fd on target for the program to be run. An fd already at target
// keeps its number, so its close-on-exec flag is cleared (dup2 onto itself leaves it set).
// Only calls that are safe after fork; false on failure.
bool HandOnDescriptor(int fd, int target);

}  // namespace zelm
