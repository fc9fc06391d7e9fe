// The settings a test or a bench starts a program with, written the way the program stores
// them: through the profile into a registry document, so that paths with backslashes or quotes
// come out escaped as the reader expects.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zelm::test {

// The "Config" section: the play list as "FileName0" upwards and its empty end, "NumFiles"
// (when counted), then the integers and the strings in the order given; a name given twice
// keeps the last.
struct ConfigSettings {
    std::vector<std::string> files;
    std::vector<std::pair<std::string, std::int32_t>> dwords;
    bool counted = true;  // "NumFiles" = the number of files, right after the list
    std::vector<std::pair<std::string, std::string>> strings = {};  // after the integers
};

// The text of the settings file, user.reg.
std::string SettingsFileText(const ConfigSettings& settings);
void WriteSettingsFile(const std::string& path, const ConfigSettings& settings);

// The same for the registry editor, without the "REGEDIT4" line (WineWorld::ImportReg adds
// it): the key is deleted first, so that it holds these values only.
std::string SettingsImportText(const ConfigSettings& settings);

}  // namespace zelm::test
