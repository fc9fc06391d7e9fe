// The text form of the settings file: a registry export in the 8-bit "REGEDIT4" dialect.
//
//   REGEDIT4
//
//   [HKEY_CURRENT_USER\Software\RQZ\Zelm\Config]
//   "FileName0"="/home/me/clip.mp4"
//   "Volume"=dword:000003e8
//   "ProxyPassword"=hex:5a,4c,...
//
// Every value round-trips byte for byte: text that the quoted form cannot carry (control
// characters, a missing or inner NUL) is written as hex(1), other types as hex(n).
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "settings/RegistryStore.h"

namespace zelm {

struct RegNamedValue {
    std::string name;
    RegValue value;
};

class RegKey {
  public:
    explicit RegKey(std::string path) : m_path(std::move(path)) {}
    const std::string& Path() const { return m_path; }
    // In the order they were first set.
    const std::vector<RegNamedValue>& Values() const { return m_values; }

    const RegValue* Find(const std::string& name) const;
    void Set(const std::string& name, const RegValue& value);

  private:
    std::string m_path;
    std::vector<RegNamedValue> m_values;
    std::unordered_map<std::string, std::size_t> m_index;  // folded name -> position
};

class RegDocument {
  public:
    const RegValue* Find(const std::string& keyPath, const std::string& name) const;
    void Set(const std::string& keyPath, const std::string& name, const RegValue& value);
    const std::vector<RegKey>& Keys() const { return m_keys; }

    std::string Format() const;

    struct ParseResult;
    // Reads what it can; lines it cannot read are counted and skipped, never fatal.
    static ParseResult Parse(const std::string& text);

  private:
    RegKey* FindKey(const std::string& keyPath);
    const RegKey* FindKey(const std::string& keyPath) const;

    std::vector<RegKey> m_keys;
};

struct RegDocument::ParseResult {
    RegDocument document;
    std::size_t unreadableLines = 0;
};

}  // namespace zelm
