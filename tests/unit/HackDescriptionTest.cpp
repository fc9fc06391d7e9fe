// XScreenSaver's description of the hack (res/linux/zelm.xml) writes only switches that the hack
// takes, and offers every picture size it takes.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "hosted/HostedSwitches.h"

namespace zelm {
namespace {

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
    static const std::regex argSet(R"(arg-set="([^"]*)\")");
    std::vector<std::string> sizes;
    int switches = 0;
    for (std::sregex_iterator it(xml.begin(), xml.end(), argSet), end; it != end; ++it) {
        const std::string text = (*it)[1];
        SCOPED_TRACE(text);
        std::vector<std::string> args = {"--root"};
        for (const auto& word : Words(text, ' '))
            args.push_back(word);
        const auto found = FindHostedSwitches(args, nullptr);
        ASSERT_TRUE(found.has_value());
        EXPECT_FALSE(found->badSize.has_value());
        EXPECT_NE(found->options, HostedOptions{});  // it sets something
        if (args.size() == 3 && args[1] == "--size")
            sizes.push_back(args[2]);
        ++switches;
    }
    EXPECT_EQ(switches, 2 + static_cast<int>(sizes.size()));  // mute, random and the sizes
    EXPECT_EQ(sizes, Words(std::regex_replace(PictureSizeNames(), std::regex(" "), ""), ','));
}

}  // namespace
}  // namespace zelm
