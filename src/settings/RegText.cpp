#include "settings/RegText.h"

#include <cstdio>
#include <optional>

namespace zelm {

namespace {

bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

std::string Quote(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

std::string HexBytes(const std::string& bytes) {
    std::string out;
    char buf[4];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%02x", static_cast<unsigned char>(bytes[i]));
        if (i)
            out += ',';
        out += buf;
    }
    return out;
}

// Text that the quoted form carries unchanged: one terminating NUL and no control characters.
bool QuotableText(const std::string& bytes) {
    if (bytes.empty() || bytes.back() != '\0')
        return false;
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
        if (static_cast<unsigned char>(bytes[i]) < 0x20 || bytes[i] == 0x7f)
            return false;
    }
    return true;
}

std::string FormatValue(const RegValue& value) {
    if (value.type == kRegSz && QuotableText(value.bytes)) {
        return Quote(value.bytes.substr(0, value.bytes.size() - 1));
    }
    if (value.type == kRegDword && value.bytes.size() == 4) {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | static_cast<unsigned char>(value.bytes[i]);
        char buf[24];
        std::snprintf(buf, sizeof buf, "dword:%08x", v);
        return buf;
    }
    if (value.type == kRegBinary)
        return "hex:" + HexBytes(value.bytes);
    char prefix[24];
    std::snprintf(prefix, sizeof prefix, "hex(%x):", value.type);
    return prefix + HexBytes(value.bytes);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads a quoted string starting at text[pos] == '"'; pos ends after the closing quote.
std::optional<std::string> ReadQuoted(const std::string& text, std::size_t& pos) {
    if (pos >= text.size() || text[pos] != '"')
        return std::nullopt;
    std::string out;
    for (++pos; pos < text.size(); ++pos) {
        char c = text[pos];
        if (c == '"') {
            ++pos;
            return out;
        }
        if (c == '\\') {
            if (++pos >= text.size())
                return std::nullopt;
            c = text[pos];
        }
        out += c;
    }
    return std::nullopt;
}

std::optional<std::string> ReadHexList(const std::string& text) {
    std::string out;
    std::size_t pos = 0;
    auto skipSpace = [&] {
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
            ++pos;
    };
    skipSpace();
    if (pos == text.size())
        return out;
    for (;;) {
        skipSpace();
        int hi = pos < text.size() ? HexDigit(text[pos]) : -1;
        int lo = pos + 1 < text.size() ? HexDigit(text[pos + 1]) : -1;
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        pos += 2;
        skipSpace();
        if (pos == text.size())
            return out;
        if (text[pos] != ',')
            return std::nullopt;
        ++pos;
    }
}

std::optional<RegValue> ParseValue(const std::string& text) {
    if (!text.empty() && text[0] == '"') {
        std::size_t pos = 0;
        auto s = ReadQuoted(text, pos);
        if (!s || pos != text.size())
            return std::nullopt;
        return RegValue::String(*s);
    }
    if (text.rfind("dword:", 0) == 0) {
        std::string digits = text.substr(6);
        if (digits.empty() || digits.size() > 8)
            return std::nullopt;
        std::uint32_t v = 0;
        for (char c : digits) {
            int d = HexDigit(c);
            if (d < 0)
                return std::nullopt;
            v = v * 16 + static_cast<std::uint32_t>(d);
        }
        return RegValue::Dword(v);
    }
    std::uint32_t type = kRegBinary;
    std::size_t colon;
    if (text.rfind("hex:", 0) == 0) {
        colon = 3;
    } else if (text.rfind("hex(", 0) == 0) {
        std::size_t close = text.find("):", 4);
        if (close == std::string::npos || close == 4 || close > 12)
            return std::nullopt;
        type = 0;
        for (std::size_t i = 4; i < close; ++i) {
            int d = HexDigit(text[i]);
            if (d < 0)
                return std::nullopt;
            type = type * 16 + static_cast<std::uint32_t>(d);
        }
        colon = close + 1;
    } else {
        return std::nullopt;
    }
    auto bytes = ReadHexList(text.substr(colon + 1));
    if (!bytes)
        return std::nullopt;
    return RegValue{type, *bytes};
}

std::string TrimRight(std::string s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t'))
        s.pop_back();
    return s;
}

std::string TrimLeft(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    return s.substr(i);
}

}  // namespace

const RegValue* RegKey::Find(const std::string& name) const {
    auto it = m_index.find(FoldCase(name));
    return it == m_index.end() ? nullptr : &m_values[it->second].value;
}

void RegKey::Set(const std::string& name, const RegValue& value) {
    auto [it, added] = m_index.try_emplace(FoldCase(name), m_values.size());
    if (added) {
        m_values.push_back({name, value});
    } else {
        m_values[it->second].value = value;
    }
}

RegKey* RegDocument::FindKey(const std::string& keyPath) {
    for (auto& k : m_keys) {
        if (SameName(k.Path(), keyPath))
            return &k;
    }
    return nullptr;
}

const RegKey* RegDocument::FindKey(const std::string& keyPath) const {
    return const_cast<RegDocument*>(this)->FindKey(keyPath);
}

const RegValue* RegDocument::Find(const std::string& keyPath, const std::string& name) const {
    const RegKey* key = FindKey(keyPath);
    return key ? key->Find(name) : nullptr;
}

void RegDocument::Set(const std::string& keyPath, const std::string& name, const RegValue& value) {
    RegKey* key = FindKey(keyPath);
    if (!key)
        key = &m_keys.emplace_back(keyPath);
    key->Set(name, value);
}

std::string RegDocument::Format() const {
    std::string out = "REGEDIT4\n";
    for (const auto& key : m_keys) {
        out += "\n[" + key.Path() + "]\n";
        for (const auto& v : key.Values()) {
            out += (v.name.empty() ? std::string("@") : Quote(v.name)) + "=" +
                   FormatValue(v.value) + "\n";
        }
    }
    return out;
}

RegDocument::ParseResult RegDocument::Parse(const std::string& text) {
    ParseResult result;
    RegKey* current = nullptr;
    bool sawHeader = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = TrimRight(text.substr(pos, end - pos));
        pos = end + 1;
        // A hex list may go on over lines that end in a backslash.
        while (!line.empty() && line.back() == '\\' && line.find("=hex") != std::string::npos &&
               pos < text.size()) {
            end = text.find('\n', pos);
            if (end == std::string::npos)
                end = text.size();
            line.pop_back();
            line += TrimLeft(TrimRight(text.substr(pos, end - pos)));
            pos = end + 1;
        }
        line = TrimLeft(line);
        if (line.empty() || line[0] == ';')
            continue;
        if (!sawHeader && (line == "REGEDIT4" || line == "Windows Registry Editor Version 5.00")) {
            sawHeader = true;
            continue;
        }
        sawHeader = true;
        if (line[0] == '[') {
            if (line.back() != ']' || line.size() < 3 || line[1] == '-') {
                ++result.unreadableLines;
                current = nullptr;
                continue;
            }
            std::string path = line.substr(1, line.size() - 2);
            current = result.document.FindKey(path);
            if (!current)
                current = &result.document.m_keys.emplace_back(path);
            continue;
        }
        std::string name;
        std::size_t valuePos = 0;
        if (line[0] == '@') {
            valuePos = 1;
        } else if (auto quoted = ReadQuoted(line, valuePos)) {
            name = *quoted;
        } else {
            ++result.unreadableLines;
            continue;
        }
        std::optional<RegValue> value;
        if (current && valuePos < line.size() && line[valuePos] == '=') {
            value = ParseValue(line.substr(valuePos + 1));
        }
        if (!value) {
            ++result.unreadableLines;
            continue;
        }
        current->Set(name, *value);
    }
    return result;
}

}  // namespace zelm
