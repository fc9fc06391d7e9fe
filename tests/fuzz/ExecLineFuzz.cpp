// The web browser's Exec= line turned into an argument vector. The input, split at NUL bytes,
// is read twice: its first part as an Exec= line and its last part as the address; and all but
// the last part as the words of a command, quoted and escaped the way a desktop entry would
// write them, which must come back as they were.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "config/HyperLink.h"

namespace {

// One word as a desktop entry writes it: in double quotes, with '"' and '\' escaped inside
// them and each '%' doubled, so that it cannot be taken for a field code.
std::string Quoted(const std::string& word) {
    std::string out = "\"";
    for (char c : word) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (c == '%')
            out += '%';
        out += c;
    }
    return out + '"';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> parts(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            parts.emplace_back();
        else
            parts.back() += static_cast<char>(data[i]);
    }
    const std::string& address = parts.back();

    // Any line: nothing, or a program and its arguments, none empty, then the address once.
    const auto argv = zelm::WebPageArguments(parts.front(), address);
    if (!argv.empty()) {
        FUZZ_REQUIRE(argv.size() >= 2 && argv.back() == address);
        for (std::size_t i = 0; i + 1 < argv.size(); ++i)
            FUZZ_REQUIRE(!argv[i].empty());
    }

    // A line written from words gives back the words that are not empty, then the address.
    std::string line;
    std::vector<std::string> expected;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        line += (i ? " " : "") + Quoted(parts[i]);
        if (!parts[i].empty())
            expected.push_back(parts[i]);
    }
    if (!expected.empty())
        expected.push_back(address);
    FUZZ_REQUIRE(zelm::WebPageArguments(line, address) == expected);
    return 0;
}
