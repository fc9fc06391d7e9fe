// What the tests of Zelm.scr's configuration dialog under wine share: the dialog opened by
// "/c" on a private X server, measured in dialog units, and driven with xdotool.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Media.h"
#include "Screen.h"
#include "TestSupport.h"
#include "WineWorld.h"

namespace zelm::test {

constexpr char kTitle[] = "^Lumatrope Screen Saver Configuration Dialog$";

class WineConfig : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(World().ready) << "no X server or wine prefix";
        screen = std::make_unique<TestScreen>(World().server.Display());
        ASSERT_TRUE(screen->Ok());
        // A desktop of a colour the dialog never shows, so that a window not yet drawn shows.
        screen->SetDesktopColour(0xff00ff);
    }
    void TearDown() override {
        if (dialog && dialog->Alive(0))
            dialog->Terminate();
    }

    // Starts the dialog (by "/c", or by the command given), waits until it takes input and
    // measures it: the window is the dialog's client area, 298 x 271 dialog units, which gives
    // the dialog's base units.
    void Open(std::vector<std::string> command = {"wine", ZELM_WINDOWS_MODULE, "/c"}) {
        dialog = std::make_unique<BackgroundProcess>(command, World().env, Output::Discard);
        // wine names the window before it shows, places and paints it; a click before then goes
        // to the desktop. Ready: shown, at the same place twice in a row, and drawn.
        ASSERT_TRUE(WaitUntil(
            [&] {
                const auto found = X({"search", "--onlyvisible", "--name", kTitle});
                window = found.out.substr(0, found.out.find('\n'));
                return found.exitCode == 0;
            },
            2 * kEventTimeoutMs, 100))  // wine's first program in a new prefix starts slowly
            << WindowNames();
        int lastX = -1, lastY = -1, width = 0, height = 0;
        ASSERT_TRUE(WaitUntil(
            [&] {
                const std::string geometry = X({"getwindowgeometry", "--shell", window}).out;
                const auto at = geometry.find("X=");
                const bool read =
                    at != std::string::npos &&
                    std::sscanf(geometry.c_str() + at, "X=%d\nY=%d\nWIDTH=%d\nHEIGHT=%d", &originX,
                                &originY, &width, &height) == 4;
                const bool settled = read && originX == lastX && originY == lastY;
                lastX = originX;
                lastY = originY;
                return settled;
            },
            kEventTimeoutMs, 100));
        unitX = width * 4.0 / 298;
        unitY = height * 8.0 / 271;
        // Drawn: the dialog's face where the desktop showed through (the window's corner and its
        // middle, inside the tab's page).
        ASSERT_TRUE(WaitUntil(
            [&] {
                return Face(screen->PixelAt(originX + 2, originY + 2)) &&
                       Face(screen->PixelAt(originX + width / 2, originY + height / 2));
            },
            kEventTimeoutMs))
            << screen->PixelAt(originX + 2, originY + 2).Text();
        Focus(window);
    }
    // A light grey or white of the dialog, not the desktop's magenta nor an undrawn black.
    static bool Face(Rgb c) { return c.r > 150 && c.g > 150 && c.b > 150; }
    // Gives the window the keyboard; wine takes a moment to let a new window have it.
    void Focus(const std::string& id) {
        ASSERT_TRUE(WaitUntil(
            [&] {
                X({"windowfocus", id});
                const std::string focused = X({"getwindowfocus"}).out;
                return focused.substr(0, focused.find('\n')) == id;
            },
            kEventTimeoutMs, 200))
            << id;
    }
    ProcessResult X(const std::vector<std::string>& args) { return Xdotool(args, World().env); }
    // Clicks a point of a control given in dialog units (a little inside its left edge).
    void Click(int x, int y, int w, int h, bool middle = true) {
        const int px = originX + static_cast<int>((x + (middle ? w / 2 : 3)) * unitX / 4);
        const int py = originY + static_cast<int>((y + h / 2) * unitY / 8);
        X({"mousemove", std::to_string(px), std::to_string(py), "click", "1"});
    }
    // Waits for a message box with this caption and presses a key in it.
    void Answer(const std::string& caption, const std::string& key) {
        std::string id;
        ASSERT_TRUE(WaitUntil(
            [&] {
                const auto box = X({"search", "--onlyvisible", "--name", "^" + caption + "$"});
                id = box.out.substr(0, box.out.find('\n'));
                return box.exitCode == 0;
            },
            kEventTimeoutMs, 100))
            << caption << "; windows: " << WindowNames();
        // The key goes to the box only once it has the focus.
        Focus(id);
        X({"key", key});
        ASSERT_TRUE(WaitUntil(
            [&] {
                return X({"search", "--name", "^" + caption + "$"}).exitCode != 0;
            },
            kEventTimeoutMs));
    }
    // Whether the check box of a control (dialog units) shows its mark: dark ink inside the
    // square at the control's left. A box under the pointer draws its mark lighter: the pointer
    // goes to the dialog's corner first.
    bool Checked(int x, int y, int h) {
        X({"mousemove", std::to_string(originX + 2), std::to_string(originY + 2)});
        const int left = originX + static_cast<int>(x * unitX / 4);
        const int middle = originY + static_cast<int>((y + h / 2.0) * unitY / 8);
        int ink = 0;
        for (int py = middle - 3; py <= middle + 3; ++py) {
            for (int px = left + 3; px <= left + 9; ++px) {
                const Rgb c = screen->PixelAt(px, py);
                ink += c.r + c.g + c.b < 250 ? 1 : 0;
            }
        }
        return ink >= 4;
    }
    // The names of the top-level windows there are, for a failure's message.
    std::string WindowNames() {
        std::string names;
        const std::string ids = X({"search", "--name", "."}).out;
        std::istringstream lines(ids);
        for (std::string id; std::getline(lines, id);) {
            std::string name = X({"getwindowname", id}).out;
            if (!name.empty() && name.back() == '\n')
                name.pop_back();
            names += "[" + name + "]";
        }
        return names;
    }
    void Accept() {
        Click(244, 7, 47, 14);
        Answer("Make a donation", "n");
    }
    // The tab control takes the arrow keys once it has the focus: back to "General", then on to
    // the page.
    void ShowPage(int index) {
        Click(4, 75, 20, 12, false);
        for (int i = 0; i < 3; ++i)
            X({"key", "Left"});
        for (int i = 0; i < index; ++i)
            X({"key", "Right"});
    }
    std::string Screenshot(const std::string& name) {
        const std::string folder = ZELM_TEST_OUTPUT_DIR;
        mkdir(folder.c_str(), 0755);
        const std::string path = folder + "/" + name + ".png";
        RunProcess({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "x11grab", "-video_size",
                    "1280x1024", "-i", World().server.Display(), "-frames:v", "1", "-vf",
                    "crop=" + std::to_string(static_cast<int>(298 * unitX / 4)) + ":" +
                        std::to_string(static_cast<int>(271 * unitY / 8)) + ":" +
                        std::to_string(originX) + ":" + std::to_string(originY),
                    path},
                   {}, 30);
        return path;
    }

    std::unique_ptr<TestScreen> screen;
    std::unique_ptr<BackgroundProcess> dialog;
    std::string window;
    int originX = 0, originY = 0;
    double unitX = 6, unitY = 13;
};

}  // namespace zelm::test
