// A witness of the ticks for the end-to-end tests. When the environment names a file in
// ZELM_TICK_TRACE, each tick of a saver, preview or hack appends one byte to it: a test that
// sends input and expects nothing to happen waits for ticks handled after it instead of
// guessing at a time. Without the variable (any normal run) it does nothing.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace zelm {

class TickTrace {
  public:
    TickTrace() {
        if (const char* path = std::getenv("ZELM_TICK_TRACE"))
            m_path = path;
    }
    void Tick() {
        if (m_path.empty())
            return;
        if (std::FILE* file = std::fopen(m_path.c_str(), "ab")) {
            std::fputc('.', file);
            std::fclose(file);
        }
    }

  private:
    std::string m_path;
};

}  // namespace zelm
