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
//
// Hand-edited and exported files read too: a UTF-8 byte-order mark, UTF-16LE with its mark
// (the registry editor's own export, turned into UTF-8), blanks around "=", and ";" comment
// lines, which stay where they were when the file is written again.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "settings/RegistryStore.h"

namespace zelm {

struct RegNamedValue {
    std::string name;
    RegValue value;
    std::vector<std::string> comments;  // ";" lines just above the value
};

class RegKey {
  public:
    explicit RegKey(std::string path) : m_path(std::move(path)) {}
    const std::string& Path() const { return m_path; }
    // In the order they were first set.
    const std::vector<RegNamedValue>& Values() const { return m_values; }

    const RegValue* Find(const std::string& name) const;
    // Sets (or adds) the value; returns its entry.
    RegNamedValue& Set(const std::string& name, const RegValue& value);

    // ";" lines just above the key's line, and those after its last value.
    std::vector<std::string> comments;
    std::vector<std::string> trailingComments;

  private:
    std::size_t Position(const std::string& name) const;

    std::string m_path;
    std::vector<RegNamedValue> m_values;
    // Folded name -> position, made once a key has many values; a few are searched in order.
    std::unordered_map<std::string, std::size_t> m_index;
};

class RegDocument {
  public:
    const RegValue* Find(const std::string& keyPath, const std::string& name) const;
    void Set(const std::string& keyPath, const std::string& name, const RegValue& value);
    const std::deque<RegKey>& Keys() const { return m_keys; }

    std::string Format() const;

    struct ParseResult;
    // Reads what it can; lines it cannot read are counted and skipped, never fatal.
    static ParseResult Parse(const std::string& text);

  private:
    const RegKey* FindKey(const std::string& keyPath) const;
    RegKey& AddKey(std::string keyPath);

    std::deque<RegKey> m_keys;  // a deque: keys stay where they are as more are added
    std::unordered_map<std::string, std::size_t> m_keyIndex;  // folded path -> position
    std::vector<std::string> m_leadingComments;               // ";" lines of a file without keys
};

struct RegDocument::ParseResult {
    RegDocument document;
    std::size_t unreadableLines = 0;
};

}  // namespace zelm
