// XScreenSaver's description of the hack (res/linux/zelm.xml) writes only switches that the hack
// takes, and offers every picture size it takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hosted/HostedSwitches.h"

namespace zelm {
namespace {

// Splits at the separator and drops empty words, so repeated separators or one at either end do no
// harm.
std::vector<std::string> Words(const std::string& text, char separator) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; std::getline(in, word, separator);) {
        if (!word.empty())
            words.push_back(word);
    }
    return words;
}

TEST(HackDescription, WritesOnlySwitchesTheHackTakes) {
    std::ifstream file(ZELM_HACK_XML);
    ASSERT_TRUE(file) << ZELM_HACK_XML;
    const std::string xml((std::istreambuf_iterator<char>(file)), {});
    // The file is searched as plain text, not parsed as XML, so the attribute must be written
    // exactly like this, with double quotes.
    const std::string attribute = "arg-set=\"";
    std::vector<std::string> sizes;
    int switches = 0;
    for (std::size_t at = xml.find(attribute); at != std::string::npos;
         at = xml.find(attribute, at + 1)) {
        const std::size_t start = at + attribute.size();
        const std::size_t end = xml.find('"', start);
        ASSERT_NE(end, std::string::npos);
        const std::string text = xml.substr(start, end - start);
        SCOPED_TRACE(text);
        // Without a switch that names a host, FindHostedSwitches returns nothing, whatever else is
        // given.
        std::vector<std::string> args = {"--root"};
        for (const auto& word : Words(text, ' '))
            args.push_back(word);
        const auto found = FindHostedSwitches(args, nullptr);
        ASSERT_TRUE(found.has_value());
        EXPECT_FALSE(found->badSize.has_value());
        EXPECT_NE(found->options, HostedOptions{});  // it sets something
        // Exactly "--root", "--size" and its value; a size combined with other switches would not
        // be collected.
        if (args.size() == 3 && args[1] == "--size")
            sizes.push_back(args[2]);
        ++switches;
    }
    // A further switch added to the description has to be counted here.
    EXPECT_EQ(switches, 2 + static_cast<int>(sizes.size()));  // mute, random and the sizes
    std::string names = PictureSizeNames();
    names.erase(std::remove(names.begin(), names.end(), ' '), names.end());
    // Compared in order: the description must list the sizes in the sequence of PictureSizeNames,
    // whose ", " was reduced to "," above.
    EXPECT_EQ(sizes, Words(names, ','));
}

}  // namespace
}  // namespace zelm
