/*
 * Converts between the text of a registry export and a RegDocument of keys, values and comment
 * lines. Parse strips a byte-order mark, joins continued hex lines, reads names with ReadQuoted
 * and data with ParseValue, and stores the results through AddKey and RegKey::Set. Format walks
 * the keys in order and writes them with Quote and FormatValue. Reader and writer have to change
 * together, since what FormatValue writes must come back from ParseValue with the same type and
 * bytes. Lookups fold ASCII case, while the first spelling of a path or name is the one kept.
 */
#include "settings/RegText.h"

#include <cstdio>
#include <optional>
#include <string_view>

namespace zelm {

namespace {

// Escapes only the two characters at which ReadQuoted stops, so C:\a is written as "C:\\a".
// FormatValue checks a value with QuotableText first, because a line break would come out raw and
// split the line.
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
        // Without the cast a byte such as 0xff could be sign-extended and print as more than two
        // digits; with it, two digits and the NUL fit in buf.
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
    // The last byte is left out as the terminator, so an inner NUL fails here as a control
    // character. Bytes from 0x80 up pass, which keeps UTF-8 text in the readable form.
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
        if (static_cast<unsigned char>(bytes[i]) < 0x20 || bytes[i] == 0x7f)
            return false;
    }
    return true;
}

// Falls through to hex(n) when the bytes do not suit their type, so that nothing is lost: a
// kRegDword holding only 01 02 becomes hex(4):01,02, and a kRegSz without bytes becomes hex(1):
// with an empty list.
std::string FormatValue(const RegValue& value) {
    if (value.type == kRegSz && QuotableText(value.bytes)) {
        return Quote(value.bytes.substr(0, value.bytes.size() - 1));
    }
    if (value.type == kRegDword && value.bytes.size() == 4) {
        std::uint32_t v = 0;
        // The bytes are little-endian, so the highest is taken first: e8 03 00 00 gives
        // dword:000003e8.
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
std::optional<std::string> ReadQuoted(std::string_view text, std::size_t& pos) {
    // This return leaves pos where it was; the later failures leave it at the end of the text.
    if (pos >= text.size() || text[pos] != '"')
        return std::nullopt;
    std::string out;
    ++pos;
    // Runs without escapes are taken whole.
    for (std::size_t stop; (stop = text.find_first_of("\"\\", pos)) != std::string_view::npos;) {
        out.append(text.substr(pos, stop - pos));
        pos = stop + 1;
        if (text[stop] == '"')
            return out;
        if (pos >= text.size())
            return std::nullopt;
        // Whatever follows the backslash is taken literally, so \n reads as the letter n and not
        // as a line break. Stepping past it here keeps an escaped quote from ending the string at
        // the next search.
        out += text[pos++];  // the escaped character
    }
    pos = text.size();
    return std::nullopt;
}

// Reads pairs of hex digits separated by commas, with blanks allowed around a pair but not inside
// it. A single digit, a trailing comma or any other text fails the whole list.
std::optional<std::string> ReadHexList(std::string_view text) {
    std::string out;
    std::size_t pos = 0;
    auto skipSpace = [&] {
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
            ++pos;
    };
    skipSpace();
    // A list without digits is a value of no bytes, not an error; HexBytes writes such a value
    // that way.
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

// The prefix picks the form and must be lower case, while hex digits may be in either case. Text
// left over after the value makes the whole value unreadable rather than being ignored.
std::optional<RegValue> ParseValue(std::string_view text) {
    if (!text.empty() && text[0] == '"') {
        std::size_t pos = 0;
        auto s = ReadQuoted(text, pos);
        if (!s || pos != text.size())
            return std::nullopt;
        return RegValue::String(*s);
    }
    if (text.rfind("dword:", 0) == 0) {
        std::string_view digits = text.substr(6);
        // Eight digits are the most that 32 bits hold, so the sum below cannot overflow. Fewer are
        // accepted: dword:3e8 reads as 1000.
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
        // The type's digits start at index 4, so a close of 12 means eight of them, the most that
        // fit in 32 bits. For hex(2): close is 5 and colon becomes 6, the index of the colon
        // itself, just as 3 is for hex:.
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

std::string_view TrimRight(std::string_view s) {
    // Dropping '\r' here lets lines that end in CRLF parse like those that end in LF.
    while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

std::string_view TrimLeft(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    return s.substr(i);
}

// The first byte carries the length and the highest bits, each further byte six more bits: U+20AC
// becomes e2 82 ac. Surrogates are not checked for here, because Utf16LeToUtf8 has already
// combined or replaced them.
void AppendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xc0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3f));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xe0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (code & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (code & 0x3f));
    }
}

// UTF-16LE (after its mark) as UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf16LeToUtf8(const std::string& bytes, std::size_t start) {
    std::string out;
    out.reserve((bytes.size() - start) / 2);
    auto unit = [&](std::size_t i) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    };
    // An odd last byte forms no unit and is dropped.
    for (std::size_t i = start; i + 1 < bytes.size(); i += 2) {
        std::uint32_t code = unit(i);
        if (code >= 0xd800 && code < 0xdc00 && i + 3 < bytes.size() && unit(i + 2) >= 0xdc00 &&
            unit(i + 2) < 0xe000) {
            // Each half of a pair carries ten bits: d83d de00 gives 0x10000 + 0xf400 + 0x200 =
            // 0x1f600. The extra step of i consumes the second half, which would otherwise be read
            // again as a lone surrogate.
            code = 0x10000 + ((code - 0xd800) << 10) + (unit(i + 2) - 0xdc00);
            i += 2;
        } else if (code >= 0xd800 && code < 0xe000) {
            code = 0xfffd;
        }
        AppendUtf8(out, code);
    }
    return out;
}

// The file's text as 8-bit text without a byte-order mark: a view of it, or of converted when
// it is UTF-16LE.
std::string_view WithoutByteOrderMark(const std::string& text, std::string& converted) {
    // The returned view points into text or converted, so the caller must keep both alive and
    // unchanged while using it.
    std::string_view view = text;
    if (view.substr(0, 3) == "\xef\xbb\xbf") {
        view.remove_prefix(3);
    } else if (view.substr(0, 2) == "\xff\xfe") {
        converted = Utf16LeToUtf8(text, 2);
        view = converted;
    }
    return view;
}

std::string FormatComments(const std::vector<std::string>& comments) {
    std::string out;
    for (const auto& line : comments)
        out += line + "\n";
    return out;
}

}  // namespace

// Names compare without regard to ASCII case, as the registry's do.
bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        // Must fold the same letters as FoldCase, since Position compares through this function in
        // small keys and through folded names in large ones.
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

constexpr std::size_t kNotThere = static_cast<std::size_t>(-1);
constexpr std::size_t kIndexFrom = 16;  // values a key has before it keeps an index

// An empty index means that the key holds fewer than kIndexFrom values and a scan will do. Once
// filled, the index covers all of them, so a miss there is final.
std::size_t RegKey::Position(const std::string& name) const {
    if (!m_index.empty()) {
        auto it = m_index.find(FoldCase(name));
        return it == m_index.end() ? kNotThere : it->second;
    }
    for (std::size_t i = 0; i < m_values.size(); ++i) {
        if (SameName(m_values[i].name, name))
            return i;
    }
    return kNotThere;
}

const RegValue* RegKey::Find(const std::string& name) const {
    const std::size_t at = Position(name);
    return at == kNotThere ? nullptr : &m_values[at].value;
}

// The returned reference points into a vector and holds only until another value is added. Setting
// an existing name keeps its position, spelling and comments and replaces just the value.
RegNamedValue& RegKey::Set(const std::string& name, const RegValue& value) {
    const std::size_t at = Position(name);
    if (at != kNotThere) {
        m_values[at].value = value;
        return m_values[at];
    }
    m_values.push_back({name, value, {}});
    if (!m_index.empty()) {
        // Once the index exists, each new value must enter it, or Position would miss the value
        // and a second Set would add a duplicate.
        m_index.emplace(FoldCase(name), m_values.size() - 1);
    } else if (m_values.size() >= kIndexFrom) {
        // The sixteenth value triggers the build, which takes in the earlier fifteen as well. The
        // positions stay right because values are only appended.
        for (std::size_t i = 0; i < m_values.size(); ++i)
            m_index.emplace(FoldCase(m_values[i].name), i);
    }
    return m_values.back();
}

const RegKey* RegDocument::FindKey(const std::string& keyPath) const {
    auto it = m_keyIndex.find(FoldCase(keyPath));
    return it == m_keyIndex.end() ? nullptr : &m_keys[it->second];
}

RegKey& RegDocument::AddKey(std::string keyPath) {
    // The current size is the position the new key will get, so the index entry and the key have
    // to be added together. An existing entry is left alone, and the key keeps its first spelling.
    auto [it, added] = m_keyIndex.try_emplace(FoldCase(keyPath), m_keys.size());
    if (added)
        m_keys.emplace_back(std::move(keyPath));
    return m_keys[it->second];
}

const RegValue* RegDocument::Find(const std::string& keyPath, const std::string& name) const {
    const RegKey* key = FindKey(keyPath);
    // A missing key and a missing value both give null; the caller cannot tell them apart here.
    return key ? key->Find(name) : nullptr;
}

void RegDocument::Set(const std::string& keyPath, const std::string& name, const RegValue& value) {
    AddKey(keyPath).Set(name, value);
}

std::string RegDocument::Format() const {
    std::string out = "REGEDIT4\n";
    out += FormatComments(m_leadingComments);
    for (const auto& key : m_keys) {
        out += "\n" + FormatComments(key.comments) + "[" + key.Path() + "]\n";
        for (const auto& v : key.Values()) {
            // The value with an empty name is written as a bare @, which Parse turns back into an
            // empty name.
            out += FormatComments(v.comments) +
                   (v.name.empty() ? std::string("@") : Quote(v.name)) + "=" +
                   FormatValue(v.value) + "\n";
        }
        out += FormatComments(key.trailingComments);
    }
    return out;
}

RegDocument::ParseResult RegDocument::Parse(const std::string& fileText) {
    std::string converted;
    const std::string_view text = WithoutByteOrderMark(fileText, converted);
    ParseResult result;
    RegDocument& document = result.document;
    // Room for every key line up front: growing the index as it fills costs more than a count.
    std::size_t keyLines = 0;
    for (std::size_t at = text.find("\n["); at != std::string_view::npos;
         at = text.find("\n[", at + 2)) {
        ++keyLines;
    }
    // One more than counted, because a key on the very first line has no line break before it.
    document.m_keyIndex.reserve(keyLines + 1);
    RegKey* current = nullptr;
    // Comment lines wait for what follows them: a value, a key, or the end.
    std::vector<std::string> comments;
    auto placeComments = [&](std::vector<std::string>& where) {
        where.insert(where.end(), comments.begin(), comments.end());
        comments.clear();
    };
    bool sawHeader = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        // A last line without a line break runs to the end of the text; pos then lands past the
        // end and stops the loop.
        if (end == std::string::npos)
            end = text.size();
        std::string_view line = TrimRight(text.substr(pos, end - pos));
        pos = end + 1;
        // A hex list may go on over lines that end in a backslash; a comment never does.
        std::string joined;
        const bool comment = !TrimLeft(line).empty() && TrimLeft(line)[0] == ';';
        while (!comment && !line.empty() && line.back() == '\\' &&
               line.find("hex") != std::string::npos && pos < text.size()) {
            end = text.find('\n', pos);
            if (end == std::string::npos)
                end = text.size();
            // From the second round on, line is a view of joined itself, so its text is copied
            // into a temporary before joined is overwritten.
            joined = std::string(line.substr(0, line.size() - 1));
            joined += TrimLeft(TrimRight(text.substr(pos, end - pos)));
            line = joined;
            pos = end + 1;
        }
        line = TrimLeft(line);
        if (line.empty())
            continue;
        if (line[0] == ';') {
            comments.emplace_back(line);
            continue;
        }
        // Only the first line that is neither blank nor a comment can be the header, and a file
        // may do without one. A header line further down counts as unreadable.
        if (!sawHeader && (line == "REGEDIT4" || line == "Windows Registry Editor Version 5.00")) {
            // Comments above the header are written below it: they wait for the first key,
            // as those below it do, so that the written text reads back the same.
            sawHeader = true;
            continue;
        }
        sawHeader = true;
        if (line[0] == '[') {
            // An empty path or a deletion line, which starts with "[-", opens no key. Clearing
            // current makes the values below it count as unreadable too, instead of landing in the
            // key before.
            if (line.back() != ']' || line.size() < 3 || line[1] == '-') {
                ++result.unreadableLines;
                current = nullptr;
                continue;
            }
            current = &document.AddKey(std::string(line.substr(1, line.size() - 2)));
            placeComments(current->comments);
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
        // Blanks around "=" are allowed, as hand-edited files have them.
        while (valuePos < line.size() && (line[valuePos] == ' ' || line[valuePos] == '\t'))
            ++valuePos;
        std::optional<RegValue> value;
        // Without an open key or an "=" the value stays empty, and the line is counted below like
        // one whose data fails to parse.
        if (current && valuePos < line.size() && line[valuePos] == '=') {
            value = ParseValue(TrimLeft(line.substr(valuePos + 1)));
        }
        if (!value) {
            ++result.unreadableLines;
            continue;
        }
        // A repeated name takes the later value and gathers the comments of both places. Comments
        // above an unreadable line are not lost: they wait for the next value or key that is
        // accepted.
        placeComments(current->Set(name, *value).comments);
    }
    // Comments after the file's last line stay at its end: after the last key written, which
    // is not the key last named when a key appears twice.
    if (!document.m_keys.empty()) {
        placeComments(document.m_keys.back().trailingComments);
    } else {
        placeComments(document.m_leadingComments);
    }
    return result;
}

}  // namespace zelm
