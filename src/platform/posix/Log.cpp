/*
 * Formats the program's lines in a fixed buffer and writes them to g_logFd, which is stderr until
 * SilenceOtherOutput moves it to a private duplicate.
 */
#include "platform/posix/Log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>

namespace zelm {

namespace {
int g_logFd = STDERR_FILENO;
}  // namespace

void SilenceOtherOutput() {
    // At least 3, so the duplicate cannot land on a standard descriptor; close-on-exec keeps it
    // from programs started here.
    const int own = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (own < 0 || null < 0 || dup2(null, STDERR_FILENO) < 0) {
        if (own >= 0)
            close(own);
        if (null >= 0)
            close(null);
        return;
    }
    close(null);
    g_logFd = own;
}

std::string PrintableText(const std::string& text) {
    constexpr std::size_t kMax = 300;
    std::string shown;
    for (char c : text.substr(0, kMax))
        shown += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c;
    return text.size() > kMax ? shown + "..." : shown;
}

void LogLine(const char* format, ...) {
    // Formatted first and written in one call, so lines of several processes never mix.
    char line[1024] = "zelm: ";
    constexpr std::size_t kPrefix = 6;
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(line + kPrefix, sizeof line - kPrefix - 1, format, args);
    va_end(args);
    // vsnprintf returns the length the whole text would have had, so a long line is cut to 1022
    // bytes, which leaves room for the newline.
    std::size_t length = kPrefix + (n < 0 ? 0 : static_cast<std::size_t>(n));
    if (length > sizeof line - 2)
        length = sizeof line - 2;
    line[length++] = '\n';
    [[maybe_unused]] const ssize_t written = write(g_logFd, line, length);
}

}  // namespace zelm
