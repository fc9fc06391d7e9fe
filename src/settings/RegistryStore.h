// The per-user key-value store the settings live in, shaped like the registry it stands in for:
// keys are backslash paths below a root, values carry a type and raw bytes, names of keys and
// values compare without regard to case, and a missing value differs from an empty one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zelm {

enum RegType : std::uint32_t {
    kRegSz = 1,      // text, stored with its terminating NUL
    kRegBinary = 3,  // raw bytes
    kRegDword = 4,   // 32-bit little-endian integer
};

struct RegValue {
    std::uint32_t type = kRegSz;
    std::string bytes;  // exactly the bytes the value holds

    static RegValue String(const std::string& text) { return {kRegSz, text + '\0'}; }
    static RegValue Dword(std::uint32_t value);
    static RegValue Binary(std::string bytes) { return {kRegBinary, std::move(bytes)}; }

    bool operator==(const RegValue&) const = default;
};

// Status codes of the registry functions that callers see.
enum RegStatus : long {
    kRegOk = 0,
    kRegFileNotFound = 2,
    kRegMoreData = 234,
};

class IRegistryStore {
  public:
    virtual ~IRegistryStore() = default;

    // keyPath is the full path, root included: "HKEY_CURRENT_USER\Software\RQZ\Zelm\Config".
    virtual std::optional<RegValue> GetValue(const std::string& keyPath,
                                             const std::string& name) = 0;
    // Creates missing keys along the path. False when the value could not be stored.
    virtual bool SetValue(const std::string& keyPath, const std::string& name,
                          const RegValue& value) = 0;

    // The same for a value whose bytes need not be text in the program's code page (a scrambled
    // credential): each byte comes back as it went in. A store that keeps bytes as they are
    // needs nothing more; the Windows registry, which keeps strings as wide text, does.
    virtual std::optional<RegValue> GetValueBytewise(const std::string& keyPath,
                                                     const std::string& name) {
        return GetValue(keyPath, name);
    }
    virtual bool SetValueBytewise(const std::string& keyPath, const std::string& name,
                                  const RegValue& value) {
        return SetValue(keyPath, name, value);
    }

    // Writes between BeginBatch and EndBatch reach the backing store together, at EndBatch.
    // Reads inside a batch see its pending writes.
    virtual void BeginBatch() = 0;
    virtual bool EndBatch() = 0;

    // Where keyPath's values are kept, named as a person would look for them: the registry key
    // itself, or the file that stands in for the registry.
    virtual std::string Where(const std::string& keyPath) const { return keyPath; }
};

// Joins a root and a sub-key path into one key path, dropping empty components, so that
// "Software\RQZ\Proxy\" and "Software\RQZ\Proxy" name the same key.
std::string JoinKeyPath(const std::string& root, const std::string& subKey);

// ASCII lower case, the comparison form of key and value names.
std::string FoldCase(const std::string& name);

// Holds a batch open for the length of a scope.
class RegistryBatch {
  public:
    explicit RegistryBatch(IRegistryStore& store) : m_store(store) { m_store.BeginBatch(); }
    ~RegistryBatch() {
        if (m_open)
            m_store.EndBatch();
    }
    RegistryBatch(const RegistryBatch&) = delete;
    RegistryBatch& operator=(const RegistryBatch&) = delete;

    // Ends the batch before the scope does; false when its writes did not reach the store.
    bool End() {
        m_open = false;
        return m_store.EndBatch();
    }

  private:
    IRegistryStore& m_store;
    bool m_open = true;
};

}  // namespace zelm
