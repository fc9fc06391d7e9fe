/*
 * Encodes integers as registry bytes, joins key paths and folds the case of names.
 */
#include "settings/RegistryStore.h"

namespace zelm {

RegValue RegValue::Dword(std::uint32_t value) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) {
        // Lowest byte first, whatever the machine's own byte order: 1000, or 0x3e8, is stored as
        // e8 03 00 00.
        bytes[i] = static_cast<char>((value >> (8 * i)) & 0xff);
    }
    return {kRegDword, bytes};
}

std::string JoinKeyPath(const std::string& root, const std::string& subKey) {
    std::string path;
    auto append = [&path](const std::string& part) {
        std::size_t start = 0;
        while (start <= part.size()) {
            std::size_t end = part.find('\\', start);
            if (end == std::string::npos)
                end = part.size();
            // An empty component, from a leading, doubled or trailing backslash, adds neither text
            // nor a separator.
            if (end > start) {
                if (!path.empty())
                    path += '\\';
                path.append(part, start, end - start);
            }
            start = end + 1;
        }
    };
    append(root);
    append(subKey);
    return path;
}

std::string FoldCase(const std::string& name) {
    std::string folded = name;
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return folded;
}

}  // namespace zelm
