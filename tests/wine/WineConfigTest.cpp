// Zelm.scr /c, the configuration dialog on Win32, under wine on a private X server, used with
// the mouse and the keyboard as a user would; what it stores lands in wine's registry.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sstream>
#include <vector>

#include "LocalServer.h"
#include "Media.h"
#include "Screen.h"
#include "TestSupport.h"
#include "WineConfigFixture.h"
#include "WineWorld.h"

namespace zelm::test {
namespace {

TEST_F(WineConfig, OpensAtItsSizeShowsEachPageAndSavesAnOptionChange) {
    ASSERT_TRUE(World().ImportReg(ConfigText({}, {})));
    Open();
    // Dialog units of an 8-point face: about 6 to 8 pixels across a character, 13 to 16 down.
    EXPECT_GT(unitX, 5.0);
    EXPECT_LT(unitX, 9.0);
    EXPECT_GT(unitY, 11.0);
    EXPECT_LT(unitY, 17.0);
    // Without an owner, centred on the 1280 x 1024 screen: the client area's middle lies within
    // the frame's width across and the caption's height down of the screen's middle.
    const int middleX = originX + static_cast<int>(298 * unitX / 8);
    const int middleY = originY + static_cast<int>(271 * unitY / 16);
    EXPECT_NEAR(middleX, 640, 8) << originX;
    EXPECT_NEAR(middleY, 512, 24) << originY;
    const char* pages[] = {"general", "video-size", "file-list", "volume"};
    for (int page = 0; page < 4; ++page) {
        ShowPage(page);
        const std::string path = Screenshot(std::string("win32-config-") + pages[page]);
        std::fprintf(stderr, "screenshot: %s\n", path.c_str());
        struct stat st {};
        EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    }
    ShowPage(0);
    Click(103, 124, 81, 10, false);  // "Play in Random Order"
    Accept();
    EXPECT_EQ(dialog->Wait(60), 0);
    // An option changed: Accept saves every option.
    const std::pair<const char*, const char*> expected[] = {
        {"Random", "0x1"},        {"Volume", "0x3e8"},
        {"PasswordDelay", "0xa"}, {"MouseSensitivity", "0x19"},
        {"VideoSize", "0x1"},     {"VideoSizeNum", "0x7"}};
    for (const auto& [name, value] : expected)
        EXPECT_EQ(World().Query(kConfigKey, name), value) << name;
    EXPECT_EQ(World().Query(kConfigKey, "NumFiles"), std::nullopt);  // the list is untouched
}

// The rightmost screen column between fromX and toX with dark ink in the rows of a text.
int RightmostInk(TestScreen& screen, int fromX, int toX, int top, int bottom) {
    int rightmost = -1;
    for (int x = fromX; x < toX; ++x) {
        for (int y = top; y < bottom; ++y) {
            const Rgb c = screen.PixelAt(x, y);
            if (c.r + c.g + c.b < 300) {
                rightmost = x;
                break;
            }
        }
    }
    return rightmost;
}

// The glyphs an edit shows left of its up-down: runs of inked columns, counted from its left
// edge up to the up-down's frame (the first column drawn over most of the rows).
int GlyphsBeforeArrows(TestScreen& screen, int fromX, int toX, int top, int bottom) {
    int glyphs = 0;
    bool inGlyph = false;
    for (int x = fromX; x < toX; ++x) {
        int drawn = 0, inked = 0;
        for (int y = top; y < bottom; ++y) {
            const Rgb c = screen.PixelAt(x, y);
            drawn += c.r + c.g + c.b < 600 ? 1 : 0;
            inked += c.r + c.g + c.b < 450 ? 1 : 0;
        }
        if (drawn * 4 >= (bottom - top) * 3)
            break;
        if (inked > 0 && !inGlyph)
            ++glyphs;
        inGlyph = inked > 0;
    }
    return glyphs;
}

// The system's dialog font at 100 % and 150 % (wine's "LogPixels"): every one-line text is seen
// whole, and an up-down's edit shows all three digits of 100 beside its arrows.
TEST_F(WineConfig, TextsAndNumbersFitTheDialogFontAt100And150Percent) {
    // The prefix's 96 dpi comes back whatever the test does.
    struct Restore {
        ~Restore() {
            World().ImportReg(
                "[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n\"LogPixels\"=dword:00000060\n"
                "[HKEY_CURRENT_CONFIG\\Software\\Fonts]\n\"LogPixels\"=dword:00000060\n");
        }
    } restore;
    for (const int dpi : {96, 144}) {
        SCOPED_TRACE(dpi);
        char dword[16];
        std::snprintf(dword, sizeof dword, "%08x", dpi);
        ASSERT_TRUE(World().ImportReg(
            ConfigText({}, {{"MouseSensitivity", 100}}) +
            "\n[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n\"LogPixels\"=dword:" + dword +
            "\n[HKEY_CURRENT_CONFIG\\Software\\Fonts]\n\"LogPixels\"=dword:" + dword + "\n"));
        Open();
        X({"mousemove", std::to_string(originX + 2), std::to_string(originY + 2)});
        const std::string shot = Screenshot("win32-config-general-" + std::to_string(dpi) + "dpi");
        std::fprintf(stderr, "screenshot: %s\n", shot.c_str());
        const auto px = [&](double x) { return originX + static_cast<int>(x * unitX / 4); };
        const auto py = [&](double y) { return originY + static_cast<int>(y * unitY / 8); };
        // "secs before requiring a password" is longer than "Mouse sensitivity in pixels" above
        // it; cut at its box it ended after "a", short of the other.
        const int password = RightmostInk(*screen, px(150), px(291), py(179), py(188));
        const int mouse = RightmostInk(*screen, px(150), px(291), py(159), py(168));
        EXPECT_GT(password, mouse) << shot;
        // The mouse sensitivity's edit, 100 in the settings.
        EXPECT_EQ(GlyphsBeforeArrows(*screen, px(103) + 2, px(143), py(156) + 3, py(168) - 3), 3)
            << shot;
        dialog->Terminate();
        dialog.reset();
    }
}

// Started by the display settings with their window's handle ("/c:<hwnd>"): centred on that
// window, whose client area of 320 x 240 stands at 700, 560 (PreviewHost.cpp).
TEST_F(WineConfig, WithAnOwnerItOpensCentredOnIt) {
    ASSERT_TRUE(World().ImportReg(ConfigText({}, {})));
    Open({"wine", ZELM_WINDOWS_PREVIEW_HOST, "--owner", ZELM_WINDOWS_MODULE, "700", "560"});
    EXPECT_NEAR(originX + static_cast<int>(298 * unitX / 8), 860, 8) << originX;
    EXPECT_NEAR(originY + static_cast<int>(271 * unitY / 16), 680, 24) << originY;
    Click(244, 27, 47, 14);  // Cancel
    Answer("Make a donation", "n");
    EXPECT_EQ(dialog->Wait(60), 0);
}

TEST_F(WineConfig, AnEmptyOrOutOfRangeNumberIsRefusedWithAMessage) {
    ASSERT_TRUE(World().ImportReg(ConfigText({}, {})));
    Open();
    for (const char* typed : {"", "99"}) {
        SCOPED_TRACE(typed);
        Click(103, 175, 24, 12);  // the password delay's edit
        X({"key", "End", "BackSpace", "BackSpace", "BackSpace"});
        if (*typed)
            X({"type", typed});
        Accept();
        // "Enter an integer." or "Please enter an integer between 0 and 60."
        Answer("Zelm", "Return");
        EXPECT_TRUE(dialog->Alive(0));
        EXPECT_EQ(X({"search", "--name", kTitle}).exitCode, 0);  // still open, nothing stored
        EXPECT_EQ(World().Query(kConfigKey, "PasswordDelay"), std::nullopt);
    }
    Click(244, 27, 47, 14);  // Cancel
    Answer("Make a donation", "n");
    EXPECT_EQ(dialog->Wait(60), 0);
}

TEST_F(WineConfig, MovingAnEntryAsksToSaveTheListOnAccept) {
    const std::string a = World().home / "a.mp4", b = World().home / "b.mp4";
    ASSERT_TRUE(World().ImportReg(ConfigText({a, b}, {{"NumFiles", 2}})));
    Open();
    ShowPage(2);              // "File List"
    Click(10, 93, 275, 8);    // the first entry
    X({"key", "Down"});       // the second
    Click(191, 244, 44, 14);  // Move Up
    Accept();
    Answer("Save Changes\\?", "y");
    EXPECT_EQ(dialog->Wait(60), 0);
    EXPECT_EQ(World().Query(kConfigKey, "NumFiles"), "0x2");
    EXPECT_EQ(World().Query(kConfigKey, "FileName0"), WineWorld::WindowsPath(b));
    EXPECT_EQ(World().Query(kConfigKey, "FileName1"), WineWorld::WindowsPath(a));
}

// Files named in scripts the ANSI code page (1252 here) cannot hold, chosen in the open-file
// dialog (the names are picked from its list: typed ones would go through the keyboard's map),
// land in the registry as they are.
TEST_F(WineConfig, AddStoresNamesInAnyScript) {
    const TempDir clips;
    const std::vector<std::string> names = {"Видео_视频_🎬.mp4", "Фильм.mp4", "電影_🎞.mp4"};
    for (const std::string& name : names)
        WriteFile(clips / name, "x");
    ASSERT_TRUE(World().ImportReg(ConfigText({}, {})));
    Open();
    ShowPage(2);              // "File List"
    Click(101, 244, 44, 14);  // Add
    std::string chooser;
    ASSERT_TRUE(WaitUntil(
        [&] {
            const auto found = X({"search", "--onlyvisible", "--name", "^Choose one or more"});
            chooser = found.out.substr(0, found.out.find('\n'));
            return found.exitCode == 0;
        },
        kEventTimeoutMs, 100))
        << WindowNames();
    Focus(chooser);
    // To the folder by its (plain) name, then every file of its list.
    X({"type", WineWorld::WindowsPath(clips.Path()) + "\\"});
    X({"key", "Return"});
    X({"key", "shift+Tab", "Home", "shift+End", "alt+o"});
    ASSERT_TRUE(WaitUntil(
        [&] {
            return X({"search", "--name", "^Choose one or more"}).exitCode != 0;
        },
        kEventTimeoutMs));
    Accept();
    Answer("Save Changes\\?", "y");
    EXPECT_EQ(dialog->Wait(60), 0);
    EXPECT_EQ(World().Query(kConfigKey, "NumFiles"), "0x3");
    std::vector<std::string> stored, wanted;
    for (std::size_t i = 0; i < names.size(); ++i) {
        stored.push_back(
            World().QueryText(kConfigKey, "FileName" + std::to_string(i)).value_or(""));
        wanted.push_back(WineWorld::WindowsPath(clips / names[i]));
    }
    std::sort(stored.begin(), stored.end());  // in the order of the dialog's list
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(stored, wanted);
    EXPECT_EQ(World().QueryText(kConfigKey, "Last Directory"),
              WineWorld::WindowsPath(clips.Path()));
}

// The update button asks the update server (set per user in the settings) over WinINet.
TEST_F(WineConfig, TheUpdateButtonTellsEachAnswerOfTheServer) {
    TempDir site;
    mkdir((site / "ftp").c_str(), 0755);
    WriteFile(site / "ftp/zelmfullmessage.txt", "Faster start.");
    LocalServer server(site.Path(), 0, "");
    ASSERT_TRUE(World().ImportReg(ConfigText({}, {}) +
                                  "\n[HKEY_CURRENT_USER\\Software\\RQZ\\Zelm\\Update]\n"
                                  "\"Host\"=\"" +
                                  server.Host() + "\"\n"));
    // What the server publishes (nothing: no file, a 404), and the boxes that follow.
    const struct {
        const char* published;
        std::vector<std::pair<std::string, std::string>> boxes;  // caption pattern, key
    } cases[] = {
        {"2104", {{"Get ZELM V2\\.104 now\\?", "n"}, {"Cancellation", "Return"}}},
        {"2100", {{"You're up to date!", "Return"}}},       // this build's own
        {"2099", {{"BEWARE - Version Error!", "Return"}}},  // older than this one
        {"soon", {{"Error!", "Return"}}},                   // not a number
        {nullptr, {{"Error!", "Return"}}},                  // 404
    };
    Open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.published ? c.published : "404");
        std::remove((site / "ftp/zelmfullversion.txt").c_str());
        if (c.published)
            WriteFile(site / "ftp/zelmfullversion.txt", c.published);
        Click(126, 27, 105, 13);  // "Check internet for an update"
        for (const auto& [caption, key] : c.boxes)
            Answer(caption, key);
    }
    Click(244, 27, 47, 14);  // Cancel
    Answer("Make a donation", "n");
    EXPECT_EQ(dialog->Wait(60), 0);
    // Both files were asked for by their exact paths, twice.
    const std::string requests = server.Requests();
    EXPECT_NE(requests.find("///ftp///zelmfullversion.txt"), std::string::npos) << requests;
    EXPECT_NE(requests.find("///ftp///zelmfullmessage.txt"), std::string::npos) << requests;
}

TEST_F(WineConfig, ClearAllStoresTheEmptyListAtOnce) {
    const std::string a = World().home / "a.mp4";
    ASSERT_TRUE(World().ImportReg(ConfigText({a}, {{"NumFiles", 1}})));
    Open();
    ShowPage(2);                                              // "File List"
    Click(56, 244, 44, 14);                                   // Clear All
    Answer("Confirm", "y");                                   // "Are You Sure?"
    EXPECT_EQ(World().Query(kConfigKey, "NumFiles"), "0x0");  // before the dialog ends
    Click(244, 27, 47, 14);                                   // Cancel
    Answer("Make a donation", "n");
    EXPECT_EQ(dialog->Wait(60), 0);
    EXPECT_EQ(World().Query(kConfigKey, "NumFiles"), "0x0");
}

TEST_F(WineConfig, CancelForgetsAnOptionChange) {
    ASSERT_TRUE(World().ImportReg(ConfigText({}, {})));
    Open();
    EXPECT_FALSE(Checked(103, 124, 10));
    Click(103, 124, 81, 10, false);  // "Play in Random Order"
    // The change is made (the box shows its mark), then thrown away.
    ASSERT_TRUE(WaitUntil([&] { return Checked(103, 124, 10); }, kEventTimeoutMs));
    Click(244, 27, 47, 14);  // Cancel
    Answer("Make a donation", "n");
    EXPECT_EQ(dialog->Wait(60), 0);
    EXPECT_EQ(World().Query(kConfigKey, "Random"), std::nullopt);
}

// Wine's shell hands web addresses to the first of its browsers: here a script that writes
// down what it was given. The settings text registers it, with the download page.
std::string RecordingBrowser(const std::string& given) {
    const std::string recorder = World().home / "record-browser";
    WriteFile(recorder, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + given + "'\n");
    chmod(recorder.c_str(), 0755);
    std::remove(given.c_str());
    return ConfigText({}, {}) +
           "\n[HKEY_CURRENT_USER\\Software\\Wine\\WineBrowser]\n\"Browsers\"=\"" + recorder +
           "\"\n\n[HKEY_CURRENT_USER\\Software\\RQZ\\Zelm\\Update]\n"
           "\"DownloadPage\"=\"http://downloads.zelm.test/get.php\"\n";
}

// wine's own launcher for web pages, as the prefix registers it.
constexpr char kWineBrowserCommand[] = R"(@="\"C:\\windows\\system32\\winebrowser.exe\" \"%1\"")";

class WineLink : public WineConfig {
  protected:
    // Clicks the link until the download page reaches the browser (the first browser start in
    // a new prefix is sometimes lost inside wine; what is checked is what reaches the browser),
    // then cancels the dialog.
    void ClickReachesTheBrowser(const std::string& given) {
        Open();
        bool opened = false;
        for (int click = 0; click < 3 && !opened; ++click) {
            Click(18, 62, 137, 10, false);  // the link
            opened =
                WaitUntil([&] { return ReadFile(given) == "http://downloads.zelm.test/get.php\n"; },
                          kEventTimeoutMs);
        }
        EXPECT_TRUE(opened) << ReadFile(given);
        Click(244, 27, 47, 14);  // Cancel
        Answer("Make a donation", "n");
        EXPECT_EQ(dialog->Wait(60), 0);
    }
};

TEST_F(WineLink, TheLinkOpensTheDownloadPageThroughTheShell) {
    const std::string given = World().home / "browser-args";
    ASSERT_TRUE(World().ImportReg(RecordingBrowser(given)));
    ClickReachesTheBrowser(given);
}

// With nothing for web addresses in the shell, the link runs the command registered for web
// pages as a Windows command line: wine's launcher, its path quoted with backslashes.
TEST_F(WineLink, WithoutAHandlerForAddressesTheLinkRunsTheWebPageCommand) {
    const std::string given = World().home / "browser-args";
    // The prefix's handler for http comes back whatever the test does.
    struct Restore {
        ~Restore() {
            World().ImportReg(std::string("[HKEY_CLASSES_ROOT\\http]\n\"URL Protocol\"=\"\"\n\n"
                                          "[HKEY_CLASSES_ROOT\\http\\shell\\open\\command]\n") +
                              kWineBrowserCommand + "\n");
        }
    } restore;
    ASSERT_TRUE(World().ImportReg(RecordingBrowser(given) +
                                  "\n[-HKEY_CLASSES_ROOT\\http]\n\n"
                                  "[HKEY_CLASSES_ROOT\\.htm]\n@=\"htmlfile\"\n\n"
                                  "[HKEY_CLASSES_ROOT\\htmlfile\\shell\\open\\command]\n" +
                                  kWineBrowserCommand + "\n"));
    ASSERT_NE(World().Wine({"reg", "query", "HKCR\\http"}).exitCode, 0);
    ClickReachesTheBrowser(given);
}

// The link covers its text only: over its text the pointer is a hand and its tooltip shows,
// over the "- " of "- thank you!" beside it the pointer is the dialog's again (the template's
// box reached over it, took its clicks and erased it on each hover redraw).
TEST_F(WineLink, TheLinkTakesThePointerOverItsTextOnly) {
    ASSERT_TRUE(World().ImportReg(ConfigText({}, {})));
    Open();
    const auto px = [&](double x) {
        return std::to_string(originX + static_cast<int>(x * unitX / 4));
    };
    const auto py = [&](double y) {
        return std::to_string(originY + static_cast<int>(y * unitY / 8));
    };
    const auto dashInk = [&] {
        int ink = 0;
        for (int y = std::stoi(py(62)); y < std::stoi(py(72)); ++y) {
            for (int x = std::stoi(px(151)); x < std::stoi(px(155)); ++x) {
                const Rgb c = screen->PixelAt(x, y);
                ink += c.r + c.g + c.b < 300 ? 1 : 0;
            }
        }
        return ink;
    };
    ASSERT_GT(dashInk(), 0);
    const unsigned long arrow = screen->CursorSerial();
    const auto shown = [&] { return X({"search", "--onlyvisible", "--name", ""}).out; };
    const std::string before = shown();
    X({"mousemove", px(30), py(67)});
    // The tooltip comes after the move that started the hover was handled and the link redrawn:
    // a window more on the screen.
    ASSERT_TRUE(WaitUntil([&] { return shown().size() > before.size(); }, kEventTimeoutMs));
    const unsigned long hand = screen->CursorSerial();
    EXPECT_NE(hand, arrow);
    EXPECT_GT(dashInk(), 0);
    X({"mousemove", px(152.5), py(67)});
    EXPECT_TRUE(WaitUntil([&] { return screen->CursorSerial() != hand; }, kEventTimeoutMs));
    X({"mousemove", std::to_string(originX + 2), std::to_string(originY + 2)});
    Click(244, 27, 47, 14);  // Cancel
    Answer("Make a donation", "n");
    EXPECT_EQ(dialog->Wait(60), 0);
}

// A proxy that wants credentials: the dialog asks for them once, the check goes through, and
// what is kept in the registry holds neither the name nor the password in the clear.
TEST_F(WineConfig, AProxyChallengeAsksForCredentialsAndKeepsThemProtected) {
    TempDir site;
    mkdir((site / "ftp").c_str(), 0755);
    WriteFile(site / "ftp/zelmfullversion.txt", "2100");
    WriteFile(site / "ftp/zelmfullmessage.txt", "Nothing new.");
    LocalServer proxy(site.Path(), 407, "someone:s3cret-word");
    ASSERT_TRUE(World().ImportReg(
        ConfigText({}, {}) +
        "\n[-HKEY_CURRENT_USER\\Software\\RQZ\\Proxy]\n"
        "\n[HKEY_CURRENT_USER\\Software\\RQZ\\Zelm\\Update]\n\"Host\"=\"updates.zelm.test\"\n"));
    ASSERT_TRUE(World().UseProxy(proxy.Host()));
    Open();
    Click(126, 27, 105, 13);  // "Check internet for an update"
    std::string id;
    ASSERT_TRUE(WaitUntil(
        [&] {
            const auto asked =
                X({"search", "--onlyvisible", "--name", "^Proxy authentication required$"});
            id = asked.out.substr(0, asked.out.find('\n'));
            return asked.exitCode == 0;
        },
        kEventTimeoutMs, 100))
        << WindowNames();
    Focus(id);
    X({"type", "someone"});
    X({"key", "Tab"});
    X({"type", "s3cret-word"});
    X({"key", "Return"});
    Answer("You're up to date!", "Return");
    Click(244, 27, 47, 14);  // Cancel
    Answer("Make a donation", "n");
    EXPECT_EQ(dialog->Wait(60), 0);
    EXPECT_TRUE(World().UseProxy(""));

    // "reg query" shows binary data as upper-case hex run together.
    const std::string kept =
        World().Wine({"reg", "query", "HKEY_CURRENT_USER\\Software\\RQZ\\Proxy"}).out;
    EXPECT_NE(kept.find("ProxyPassword    REG_BINARY    "), std::string::npos) << kept;
    EXPECT_NE(kept.find("ProxyUsername    REG_SZ"), std::string::npos) << kept;
    for (const char* secret : {"s3cret-word", "someone"}) {
        EXPECT_EQ(kept.find(secret), std::string::npos) << kept;
        std::string hex;
        for (const char* c = secret; *c; ++c) {
            char byte[3];
            std::snprintf(byte, sizeof byte, "%02X", static_cast<unsigned char>(*c));
            hex += byte;
        }
        EXPECT_EQ(kept.find(hex), std::string::npos) << kept;
    }
}

}  // namespace
}  // namespace zelm::test
