// What the tests of the real `zelm /c` share: the program under Xvfb, driven by xdotool like a
// person would drive it, and the settings file it writes.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QFontMetrics>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "LocalServer.h"
#include "Media.h"
#include "Screen.h"
#include "TestSupport.h"
#include "settings/RegText.h"

namespace zelm {

using test::WaitUntil;

constexpr char kKey[] = "HKEY_CURRENT_USER\\Software\\RQZ\\Zelm\\Config";
constexpr char kTitle[] = "^Lumatrope Screen Saver Configuration Dialog$";

// Points the update check at a local server and publishes version 2104 (this build is 2100).
std::string PublishUpdate(test::TempDir& home, const std::string& host,
                          const std::string& message = "Faster start.");

class ConfigE2E : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(server.Display().empty());
        setenv("DISPLAY", server.Display().c_str(), 1);
        mkdir((home / "config").c_str(), 0700);
        mkdir((home / "run").c_str(), 0700);
        mkdir((home / "videos").c_str(), 0700);
        // The dialog's units come from the default font, the same in this process as in zelm.
        static int argc = 1;
        static char name[] = "test";
        static char* argv[] = {name, nullptr};
        qputenv("QT_QPA_PLATFORM", "xcb");
        app = std::make_unique<QApplication>(argc, argv);
        const QFontMetrics metrics(QApplication::font());
        baseX = (metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") /
                     26 +
                 1) /
                2;
        baseY = metrics.height();
    }
    std::map<std::string, std::string> Env() {
        return {{"DISPLAY", server.Display()},
                {"http_proxy", proxy},
                {"HOME", home.Path()},
                {"XDG_CONFIG_HOME", home / "config"},
                {"XDG_RUNTIME_DIR", home / "run"}};
    }
    test::ProcessResult Xdotool(const std::vector<std::string>& args) {
        return test::Xdotool(args, Env());
    }
    // Opens the dialog, finds where its client area is on the screen and waits until it takes
    // input.
    // The program is zelm unless another build's is named.
    void Open(const std::string& program = ZELM_BINARY) {
        test::TestScreen screen;
        // A desktop of a colour the dialog never shows, so that a window not yet drawn shows.
        screen.SetDesktopColour(0xff00ff);
        zelm = std::make_unique<test::BackgroundProcess>(std::vector<std::string>{program, "/c"},
                                                         Env());
        ASSERT_TRUE(WaitUntil(
            [&] {
                auto found = Xdotool({"search", "--onlyvisible", "--name", kTitle});
                window = found.out.substr(0, found.out.find('\n'));
                return found.exitCode == 0;
            },
            test::kEventTimeoutMs, 50));
        // Shown, then centred: the place counts once two looks in a row agree.
        int lastX = -1, lastY = -1;
        ASSERT_TRUE(WaitUntil(
            [&] {
                auto geometry = Xdotool({"getwindowgeometry", "--shell", window}).out;
                const bool read = std::sscanf(geometry.c_str() + geometry.find("X="), "X=%d\nY=%d",
                                              &originX, &originY) == 2 &&
                                  originX > 0;
                const bool settled = read && originX == lastX && originY == lastY;
                lastX = originX;
                lastY = originY;
                return settled;
            },
            test::kEventTimeoutMs, 50));
        // Drawn: the dialog's light face at its corner, and the keyboard is its own.
        ASSERT_TRUE(WaitUntil(
            [&] {
                const test::Rgb corner = screen.PixelAt(originX + 2, originY + 2);
                return corner.r > 150 && corner.g > 150 && corner.b > 150;
            },
            test::kEventTimeoutMs))
            << screen.PixelAt(originX + 2, originY + 2).Text();
        ASSERT_TRUE(WaitUntil(
            [&] {
                const std::string focused = Xdotool({"getwindowfocus"}).out;
                if (focused.substr(0, focused.find('\n')) == window)
                    return true;
                Xdotool({"windowfocus", window});
                return false;
            },
            test::kEventTimeoutMs, 100));
    }
    // Clicks the middle of a control given by its rectangle in dialog units.
    void Click(int x, int y, int w, int h) {
        const int px = originX + (x + w / 2) * baseX / 4;
        const int py = originY + (y + h / 2) * baseY / 8;
        // The dialog takes input in the order it was given: the next click or key needs no
        // wait, and a message box it opens is waited for by Answer.
        Xdotool({"mousemove", std::to_string(px), std::to_string(py), "click", "1"});
    }
    // Answers the message box with this caption by a button's mnemonic.
    void Answer(const std::string& caption, const std::string& key) {
        std::string pattern = "^";
        for (char c : caption) {
            if (std::string("?.*+()[]{}|\\^$").find(c) != std::string::npos)
                pattern += '\\';
            pattern += c;
        }
        auto box = Xdotool({"search", "--sync", "--name", pattern + "$"});
        ASSERT_EQ(box.exitCode, 0) << caption;
        const std::string id = box.out.substr(0, box.out.find('\n'));
        Xdotool({"windowfocus", "--sync", id, "key", key});
        // Gone before anything else is clicked: a dialog under a modal box drops its clicks.
        ASSERT_TRUE(WaitUntil(
            [&] {
                return Xdotool({"search", "--onlyvisible", "--name", pattern + "$"}).out.find(id) ==
                       std::string::npos;
            },
            test::kEventTimeoutMs))
            << caption;
    }
    // Accept, No to the donation question.
    void Accept() {
        Click(244, 7, 47, 14);
        Answer("Make a donation", "alt+n");
    }
    // The size of the offer's box for a message from the server, the dialog then closed.
    std::pair<int, int> OfferSize(const std::string& message) {
        mkdir((home / "site").c_str(), 0755);
        test::LocalServer site(home / "site", 0, "");
        PublishUpdate(home, site.Host(), message);
        Open();
        Click(126, 27, 105, 13);  // "Check internet for an update"
        auto offer =
            Xdotool({"search", "--sync", "--onlyvisible", "--name", "^Get ZELM V2.104 now\\?$"});
        const auto geometry =
            Xdotool({"getwindowgeometry", "--shell", offer.out.substr(0, offer.out.find('\n'))})
                .out;
        int width = 0, height = 0;
        std::sscanf(geometry.c_str() + geometry.find("WIDTH="), "WIDTH=%d\nHEIGHT=%d", &width,
                    &height);
        Answer("Get ZELM V2.104 now?", "alt+n");
        Answer("Cancellation", "Return");
        Click(244, 27, 47, 14);  // Cancel
        Answer("Make a donation", "alt+n");
        EXPECT_EQ(zelm->Wait(60), 0);
        return {width, height};
    }
    // The darkest colour (sum of the channels) in a rectangle given in dialog units.
    int Darkest(int x, int y, int w, int h) {
        test::TestScreen screen;
        int darkest = 3 * 255;
        for (int py = originY + y * baseY / 8; py < originY + (y + h) * baseY / 8; ++py) {
            for (int px = originX + x * baseX / 4; px < originX + (x + w) * baseX / 4; ++px) {
                const test::Rgb seen = screen.PixelAt(px, py);
                darkest = std::min(darkest, seen.r + seen.g + seen.b);
            }
        }
        return darkest;
    }
    // The rightmost screen column with dark ink in a rectangle given in dialog units; -1 for
    // none.
    int RightmostInk(int x, int y, int w, int h) {
        test::TestScreen screen;
        for (int px = originX + (x + w) * baseX / 4 - 1; px >= originX + x * baseX / 4; --px) {
            for (int py = originY + y * baseY / 8; py < originY + (y + h) * baseY / 8; ++py) {
                const test::Rgb seen = screen.PixelAt(px, py);
                if (seen.r + seen.g + seen.b < 300)
                    return px;
            }
        }
        return -1;
    }
    RegDocument Settings() {
        return RegDocument::Parse(test::ReadFile(home / "config/RQZ/user.reg")).document;
    }
    // Settings under which the file chooser opens in this folder.
    void ChooseFrom(const std::string& folder) {
        mkdir((home / "config/RQZ").c_str(), 0700);
        test::WriteFile(home / "config/RQZ/user.reg",
                        "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\RQZ\\Zelm\\Config]\n"
                        "\"Last Directory\"=\"" +
                            folder + "\"\n");
    }
    // The file chooser the Add button opens, its rows told by their highlight. Keys typed into
    // it race its folder's listing and its completion pop-up; clicks and keys on its list,
    // each seen to take effect, do not.
    struct Chooser {
        int left = -1, top = -1;
        int firstRow = -1, rowHeight = 0;  // where the first row starts, and each row's height
    };
    // Clicks Add, then the chooser's first row once its folder is listed (a click before that
    // lands on an empty list and is repeated, slower than a double click): the list has the
    // keyboard and the first file is chosen.
    void OpenChooser(Chooser& chooser) {
        Click(101, 244, 44, 14);  // Add
        auto found = Xdotool(
            {"search", "--sync", "--onlyvisible", "--name", "^Choose one or more files to add$"});
        ASSERT_EQ(found.exitCode, 0);
        const std::string id = found.out.substr(0, found.out.find('\n'));
        const auto geometry = Xdotool({"getwindowgeometry", "--shell", id}).out;
        ASSERT_EQ(std::sscanf(geometry.c_str() + geometry.find("X="), "X=%d\nY=%d", &chooser.left,
                              &chooser.top),
                  2);
        ASSERT_TRUE(WaitUntil(
            [&] {
                Xdotool({"mousemove", std::to_string(chooser.left + 150),
                         std::to_string(chooser.top + 70), "click", "1"});
                const auto [first, end] = Highlighted(chooser);
                chooser.firstRow = first;
                chooser.rowHeight = end - first;
                return first >= 0 && end > first;
            },
            test::kEventTimeoutMs, 1000));
    }
    // The highlighted run of rows, [first, end), in one column right of the names.
    std::pair<int, int> Highlighted(const Chooser& chooser) {
        test::TestScreen screen;
        int first = -1;
        for (int y = chooser.top + 40; y < chooser.top + 300; ++y) {
            const test::Rgb c = screen.PixelAt(chooser.left + 250, y);
            const bool lit = c.b > 150 && c.r < 120;
            if (lit && first < 0)
                first = y;
            if (!lit && first >= 0)
                return {first, y};
        }
        return {first, -1};
    }
    // Return takes the files chosen; the chooser goes.
    void TakeChosen() {
        Xdotool({"key", "Return"});
        ASSERT_TRUE(WaitUntil(
            [&] {
                return Xdotool({"search", "--name", "^Choose one"}).exitCode != 0;
            },
            test::kEventTimeoutMs));
    }
    std::string Screenshot(const std::string& name) {
        const std::string folder = std::string(ZELM_TEST_OUTPUT_DIR);
        mkdir(folder.c_str(), 0755);
        const std::string path = folder + "/" + name + ".png";
        test::RunProcess(
            {"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "x11grab", "-video_size", "1280x1024",
             "-i", server.Display(), "-frames:v", "1", "-vf",
             "crop=" + std::to_string(298 * baseX / 4) + ":" + std::to_string(271 * baseY / 8) +
                 ":" + std::to_string(originX) + ":" + std::to_string(originY),
             path},
            {}, 30);
        return path;
    }

    test::XvfbServer server{{"-screen", "0", "1280x1024x24"}};
    test::TempDir home;
    std::unique_ptr<QApplication> app;
    std::unique_ptr<test::BackgroundProcess> zelm;
    std::string proxy;  // empty: no proxy
    std::string window;
    int originX = 0, originY = 0, baseX = 6, baseY = 13;
};

}  // namespace zelm
