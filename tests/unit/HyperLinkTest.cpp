/*
 * Checks a clickable link: its colours and mouse capture, the opening of its address, the size of
 * its box and the cutting up of the registered web page command. One fake answers as shell, widget
 * and message box and keeps one log, so the order across the three can be compared. Opening tries
 * the shell first; when that fails, the registered command is run, and its result or the shell's
 * own becomes the answer. The command helpers are tested as plain functions.
 */
#include "config/HyperLink.h"

#include <gtest/gtest.h>

namespace zelm {
namespace {

using Log = std::vector<std::string>;

struct FakeLinkPlatform : ILinkPlatform, ILinkWidget, IMessageBox {
    int ShellOpen(const std::string& address) override {
        log.push_back("ShellOpen " + address);
        return shellResult;
    }
    std::optional<std::string> WebPageCommand() override { return command; }
    std::optional<int> RunWebPageCommand(const std::string& c, const std::string& a) override {
        log.push_back("Run [" + c + "] [" + a + "]");
        return runResult;
    }
    void Beep() override { log.push_back("Beep"); }
    void Redraw() override { log.push_back("Redraw"); }
    void SetCapture(bool capture) override { log.push_back(capture ? "Capture" : "Release"); }
    int Show(const std::string& text, const std::string& caption, unsigned style) override {
        log.push_back("Box " + caption + " " + std::to_string(style) + " " + text);
        return kIdOk;
    }
    Log log;
    // Follows the ShellExecute convention: a result above 32 is success, a lower one such as 26 or
    // 31 is an error code.
    int shellResult = 42;
    std::optional<std::string> command;
    std::optional<int> runResult = 42;
};

class Link : public ::testing::Test {
  protected:
    Link() { link.SetAddress("http://zelm.example/download.php"); }
    FakeLinkPlatform platform;
    CHyperLink link{platform, platform, platform, "Zelm"};
};

TEST_F(Link, ColoursFollowHoverAndVisits) {
    EXPECT_EQ(link.TextColour(), 0x00EE0000u);
    // Entering takes the mouse capture, so that moves outside the link still reach it and the
    // leaving can be noticed; leaving gives it up before the redraw.
    link.OnMouseMove(true);
    EXPECT_EQ(platform.log, (Log{"Redraw", "Capture"}));
    EXPECT_EQ(link.TextColour(), 0x000064FFu);
    platform.log.clear();
    link.OnMouseMove(true);  // still inside: nothing
    EXPECT_TRUE(platform.log.empty());
    link.OnMouseMove(false);
    EXPECT_EQ(platform.log, (Log{"Release", "Redraw"}));
    link.OnLinkClicked();
    EXPECT_EQ(link.TextColour(), 0x008B1A55u);
}

TEST_F(Link, AFailedOpenBeepsNamesTheReasonAndClearsTheVisit) {
    // Visited is set first so that the failed open has something to clear; the log is emptied
    // afterwards to keep only what the click does.
    link.MarkVisited(true);
    platform.shellResult = 26;  // nothing registered for web pages either
    platform.log.clear();
    link.OnLinkClicked();
    EXPECT_FALSE(link.m_bVisitedLink);
    EXPECT_EQ(platform.log,
              (Log{"ShellOpen http://zelm.example/download.php", "Beep",
                   "Box Zelm 48 Unable to open hyperlink:\n\nA sharing violation occurred. "}));
    EXPECT_EQ(OpenErrorText(40), "Unable to open hyperlink:\n\nUnknown Error (40) occurred.");
    EXPECT_EQ(OpenErrorText(-3), "Unable to open hyperlink:\n\nUnknown Error (-3) occurred.");
    EXPECT_EQ(OpenErrorText(31),
              "Unable to open hyperlink:\n\nThere is no application associated\nwith the given "
              "filename extension.");
}

TEST_F(Link, FallbackRunsTheWebPageCommandWhenTheShellFails) {
    platform.shellResult = 31;
    platform.command = "/usr/bin/browser --new-window %u";
    EXPECT_EQ(link.OpenAddress("http://a.example/x"), 42);
    // The command arrives with its %u still in place; replacing it is left to whoever runs it.
    EXPECT_EQ(platform.log.back(), "Run [/usr/bin/browser --new-window %u] [http://a.example/x]");

    platform.runResult = 2;
    EXPECT_EQ(link.OpenAddress("http://a.example"), 2);  // the run's result is the answer

    platform.runResult.reset();  // the command names no program: the shell's
    EXPECT_EQ(link.OpenAddress("http://a.example"), 31);

    platform.command.reset();
    platform.log.clear();
    EXPECT_EQ(link.OpenAddress("http://a.example"), 31);  // nothing registered: the shell's
    EXPECT_EQ(platform.log, (Log{"ShellOpen http://a.example"}));
}

TEST(LinkBox, SizeToTextKeepsTheTextsPlace) {
    const Rect box{10, 20, 210, 40};  // 200 x 20
    const Size text{81, 13};
    // Right-aligned, the new left edge is 210 - 81 = 129. Centred, the leftovers are 200 - 81 =
    // 119 and 20 - 13 = 7; their halves, 59 and 3, are taken off at both sides, so the box becomes
    // 82 by 14, one pixel more than the text each way.
    const struct {
        std::uint32_t style;
        Rect fitted;
    } cases[] = {
        {0, {10, 20, 91, 33}},
        {kSsRight, {129, 20, 210, 33}},
        {kSsCenter | kSsCenterImage, {69, 23, 151, 37}},  // odd leftovers: halves truncated
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(SizeToText(box, text, c.style) == c.fitted) << c.style;
    }
}

TEST(WebPageCommand, AWindowsCommandIsCutAtItsAddressPlaceholder) {
    const std::string a = "http://a.example/p";
    // The command is cut where the placeholder starts, then a blank and the address follow. A
    // blank that stood before the placeholder stays, which gives two in a row; what came after it,
    // such as --x, is dropped.
    const struct {
        const char* command;
        std::string line;
    } cases[] = {
        // A quoted path with blanks and backslashes stays as it is.
        {R"("C:\Program Files\Browser\b.exe" "%1")", R"("C:\Program Files\Browser\b.exe"  )" + a},
        {R"(C:\windows\system32\winebrowser.exe %1)",
         R"(C:\windows\system32\winebrowser.exe  )" + a},
        {R"("C:\B\b.exe" -osint -url "%1" --x)", R"("C:\B\b.exe" -osint -url  )" + a},
        // The quoted placeholder is looked for first, then a bare one.
        {R"(b.exe --a%1 "%1")", R"(b.exe --a%1  )" + a},
        {R"("C:\B\b.exe")", R"("C:\B\b.exe" )" + a},  // no placeholder: the whole command
    };
    for (const auto& c : cases)
        EXPECT_EQ(WebPageCommandLine(c.command, a), c.line) << c.command;
    // An address from the settings stays one word: it cannot add arguments for the program.
    EXPECT_EQ(WebPageCommandLine("b.exe \"%1\"", "http://a.example/ \"--x\"\t-y"),
              "b.exe  http://a.example/%20%22--x%22%09-y");
}

TEST(WebPageCommand, PlaceholdersQuotingAndFieldCodes) {
    const std::string a = "http://a.example/p";
    using Argv = std::vector<std::string>;
    EXPECT_EQ(WebPageArguments("firefox %u", a), (Argv{"firefox", a}));
    EXPECT_EQ(WebPageArguments("firefox \"%u\" --after", a), (Argv{"firefox", a}));  // cut there
    EXPECT_EQ(WebPageArguments("firefox", a), (Argv{"firefox", a}));
    EXPECT_EQ(WebPageArguments("\"/opt/My Browser/run\" %U", a), (Argv{"/opt/My Browser/run", a}));
    // %i and %c vanish without a value while --icon and --name stay; %F takes the address as %u
    // does.
    EXPECT_EQ(WebPageArguments("browser --icon %i --name %c %F", a),
              (Argv{"browser", "--icon", "--name", a}));
    EXPECT_EQ(WebPageArguments("sh -c \"x; y\" %u", a), (Argv{"sh", "-c", "x; y", a}));
    EXPECT_EQ(WebPageArguments("run 100%% %f", a), (Argv{"run", "100%", a}));
    // An escaped percent sign before a letter is text, not the address's place.
    EXPECT_EQ(WebPageArguments("\"firefox %%u\"", a), (Argv{"firefox %u", a}));
    EXPECT_TRUE(WebPageArguments("   ", a).empty());
    // With the placeholder cut away no program is left, so the list is empty; otherwise the
    // address itself would stand in the program's place.
    EXPECT_TRUE(WebPageArguments("%u", a).empty());
}

}  // namespace
}  // namespace zelm
