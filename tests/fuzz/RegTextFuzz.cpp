// The settings file's text form: whatever a file holds, what Zelm writes back must read again
// in full, give the same values and be written the same way a second time.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "settings/RegText.h"

namespace {

using zelm::RegDocument;

bool SameValues(const RegDocument& a, const RegDocument& b) {
    const auto& keysA = a.Keys();
    const auto& keysB = b.Keys();
    if (keysA.size() != keysB.size())
        return false;
    for (std::size_t k = 0; k < keysA.size(); ++k) {
        if (keysA[k].Path() != keysB[k].Path())
            return false;
        const auto& valuesA = keysA[k].Values();
        const auto& valuesB = keysB[k].Values();
        if (valuesA.size() != valuesB.size())
            return false;
        for (std::size_t v = 0; v < valuesA.size(); ++v) {
            if (valuesA[v].name != valuesB[v].name || !(valuesA[v].value == valuesB[v].value))
                return false;
        }
    }
    return true;
}

// Every listed value is the one its key path and name find, in any letter case.
void CheckLookups(const RegDocument& doc) {
    for (const auto& key : doc.Keys()) {
        for (const auto& named : key.Values()) {
            FUZZ_REQUIRE(doc.Find(key.Path(), named.name) == &named.value);
            FUZZ_REQUIRE(key.Find(zelm::FoldCase(named.name)) == &named.value);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto first = RegDocument::Parse(text);
    CheckLookups(first.document);

    const std::string written = first.document.Format();
    const auto second = RegDocument::Parse(written);
    FUZZ_REQUIRE(second.unreadableLines == 0);
    FUZZ_REQUIRE(SameValues(first.document, second.document));
    CheckLookups(second.document);
    FUZZ_REQUIRE(second.document.Format() == written);
    return 0;
}
