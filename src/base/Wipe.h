// Overwriting secrets (a proxy password) once they are used, so that they do not linger in
// freed memory or a core dump.
#pragma once

#include <cstddef>
#include <string>

namespace zelm {

// Zeros bytes in a way the compiler may not drop as a dead store.
inline void WipeBytes(void* data, std::size_t size) {
    volatile unsigned char* bytes = static_cast<volatile unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = 0;
}

// Zeros the string's whole buffer, then empties it.
inline void WipeString(std::string& text) {
    text.resize(text.capacity());  // within the buffer it has: nothing moves
    WipeBytes(text.data(), text.size());
    text.clear();
}

// Replaces a secret, wiping the old one first (a longer new value would move it).
inline void ReplaceSecret(std::string& secret, const std::string& value) {
    WipeString(secret);
    secret = value;
}

}  // namespace zelm
