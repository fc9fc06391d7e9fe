#include "platform/posix/Log.h"

#include <cstdarg>
#include <cstdio>

namespace zelm {

void LogLine(const char* format, ...) {
    // Formatted first and written in one call, so lines of several processes never mix.
    char line[1024] = "zelm: ";
    constexpr std::size_t kPrefix = 6;
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(line + kPrefix, sizeof line - kPrefix - 1, format, args);
    va_end(args);
    std::size_t length = kPrefix + (n < 0 ? 0 : static_cast<std::size_t>(n));
    if (length > sizeof line - 2)
        length = sizeof line - 2;
    line[length++] = '\n';
    std::fwrite(line, 1, length, stderr);
    std::fflush(stderr);
}

}  // namespace zelm
