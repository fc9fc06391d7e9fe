// The program's one way to speak on stderr: a single line that starts with "zelm: ". Only for
// what a user or administrator must know (no display, a damaged settings file, a lock that
// cannot be taken); a normal run prints nothing. Never pass a secret.
#pragma once

#include <string>

namespace zelm {

void LogLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Keeps the program's lines on the standard error it was started with and sends what others
// write there (libraries that print as they please) to /dev/null. For the player process,
// whose media stack prints a score of lines for every file it opens.
void SilenceOtherOutput();

// Text from outside (a file name) as it may appear in a line: control characters become '?',
// and it is cut to a sensible length.
std::string PrintableText(const std::string& text);

}  // namespace zelm
