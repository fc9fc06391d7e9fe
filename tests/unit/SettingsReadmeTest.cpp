// The README's settings table says what settings/ConfigTable.h says: every value, no other,
// each with its type, the readers' defaults, its repair and its meaning.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "settings/ConfigTable.h"

namespace zelm {
namespace {

std::string DefaultCell(const ConfigValue& entry, const ReaderDefault& d) {
    if (!d.reads)
        return "not read";
    if (entry.type == kRegDword)
        return std::to_string(d.number);
    return *d.text ? std::string("`") + d.text + "`" : "empty";
}

// One row of the table as the README writes it.
std::string Row(const ConfigValue& entry) {
    std::string name = std::string("`") + entry.name;
    if (entry.id == Setting::kFileName)
        name += "0` …";
    else if (entry.previewName)
        name += std::string("` (the preview: `") + entry.previewName + "`)";
    else
        name += "`";
    std::string meaning = entry.meaning;
    if (entry.repair.repairs) {
        meaning += "; " + std::to_string(entry.repair.low) + " to " +
                   std::to_string(entry.repair.high) + ", any other value reads as " +
                   std::to_string(entry.repair.replacement) + " and is written back";
    }
    return "| " + name + " | " + (entry.type == kRegDword ? "dword" : "string") + " | " +
           DefaultCell(entry, entry.player) + " | " + DefaultCell(entry, entry.dialog) + " | " +
           meaning + " |";
}

// The rows of the first table under "## Settings", its header and rule left out.
std::vector<std::string> ReadmeRows() {
    std::ifstream readme(ZELM_README);
    std::vector<std::string> rows;
    bool inSection = false;
    int tableLine = 0;
    for (std::string line; std::getline(readme, line);) {
        if (line.rfind("## ", 0) == 0) {
            if (inSection)
                break;
            inSection = line == "## Settings";
        } else if (inSection && line.rfind("|", 0) == 0) {
            if (++tableLine > 2)
                rows.push_back(line);
        } else if (tableLine > 0) {
            break;
        }
    }
    return rows;
}

TEST(SettingsReadme, TheTableListsEveryValueAsTheSettingsTableDeclaresIt) {
    std::vector<std::string> expected;
    for (const ConfigValue& entry : kConfigValues)
        expected.push_back(Row(entry));
    const std::vector<std::string> rows = ReadmeRows();
    ASSERT_FALSE(rows.empty()) << "no settings table in " << ZELM_README;
    EXPECT_EQ(rows, expected);
}

}  // namespace
}  // namespace zelm
