// The system commands a saver's windows see, with the values of the platform the program was
// first written for: "start the screen saver" and "close".
#pragma once

#include <cstdint>

namespace zelm {

inline constexpr unsigned kWmSysCommand = 0x0112;
inline constexpr std::uintptr_t kScScreenSave = 0xF140;
inline constexpr std::uintptr_t kScClose = 0xF060;

}  // namespace zelm
