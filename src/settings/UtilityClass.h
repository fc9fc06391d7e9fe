// Plain registry string access outside the application profile (the proxy credentials use it),
// plus the raw-data form that a protected password needs. Its strings are bytes, not text: a
// scrambled credential is kept byte for byte.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "settings/RegistryStore.h"

namespace zelm {

class CUtilityClass {
  public:
    explicit CUtilityClass(IRegistryStore& store) : m_store(store) {}
    virtual ~CUtilityClass() = default;

    // Stores text as a string value, creating missing keys; failures are not reported.
    void WriteRegistryString(const std::string& root, const std::string& subKey,
                             const std::string& valueName, const std::string& text);
    // Fills the whole buffer with zeros, then copies the value's bytes in, whatever its type.
    // Returns 0, or a nonzero status (missing key or value, value larger than the buffer)
    // with the buffer left all zero.
    long ReadRegistryString(const std::string& root, const std::string& subKey,
                            const std::string& valueName, char* buffer, std::size_t bufferSize);
    // The same read without a buffer to overrun: the value's text up to its first zero byte;
    // nothing when it is missing or its data is longer than maxBytes (the size the buffer
    // form would refuse).
    std::optional<std::string> ReadRegistryText(const std::string& root, const std::string& subKey,
                                                const std::string& valueName, std::size_t maxBytes);

    // Raw data: a binary value written, any value's bytes read back (nullopt when missing).
    void WriteRegistryData(const std::string& root, const std::string& subKey,
                           const std::string& valueName, const std::string& bytes);
    std::optional<RegValue> ReadRegistryValue(const std::string& root, const std::string& subKey,
                                              const std::string& valueName);

  private:
    IRegistryStore& m_store;
};

}  // namespace zelm
