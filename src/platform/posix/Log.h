// The program's one way to speak on stderr: a single line that starts with "zelm: ". Only for
// what a user or administrator must know (no display, a damaged settings file, a lock that
// cannot be taken); a normal run prints nothing. Never pass a secret.
#pragma once

namespace zelm {

void LogLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace zelm
