// The real `zelm /c` under Xvfb: the dialog's defaults, pages, list editing and saving, driven
// by xdotool like a person would, checked in the settings file it writes.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <QApplication>
#include <QFontMetrics>
#include <QRect>
#include <chrono>
#include <thread>

#include "LocalServer.h"
#include "Media.h"
#include "Screen.h"
#include "TestSupport.h"
#include "config/DialogTemplate.h"
#include "settings/RegText.h"

namespace zelm {
namespace {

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
    void Open() {
        test::TestScreen screen;
        // A desktop of a colour the dialog never shows, so that a window not yet drawn shows.
        screen.SetDesktopColour(0xff00ff);
        zelm = std::make_unique<test::BackgroundProcess>(
            std::vector<std::string>{ZELM_BINARY, "/c"}, Env());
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

TEST_F(ConfigE2E, OpensWithTheDefaultsAndSavesThemWithAnOptionChange) {
    Open();
    Click(4, 75, 30, 12);     // "General" tab
    Click(103, 124, 81, 10);  // "Play in Random Order"
    Accept();
    EXPECT_EQ(zelm->Wait(60), 0);
    const RegDocument saved = Settings();
    const std::pair<const char*, std::uint32_t> expected[] = {
        {"Volume", 1000},      {"MMonitors", 0},         {"Random", 1},    {"Mute", 0},
        {"PasswordDelay", 10}, {"MouseSensitivity", 25}, {"VideoSize", 1}, {"VideoSizeNum", 7},
        {"MaintainAspect", 1}, {"NumMonitors", 1}};
    for (const auto& [name, value] : expected) {
        ASSERT_NE(saved.Find(kKey, name), nullptr) << name;
        EXPECT_EQ(*saved.Find(kKey, name), RegValue::Dword(value)) << name;
    }
    EXPECT_EQ(saved.Find(kKey, "NumFiles"), nullptr);  // the list was not touched
}

TEST_F(ConfigE2E, DisabledControlsLookDisabled) {
    Open();
    Click(4, 75, 30, 12);  // "General"
    // "Play in Random Order" is enabled: black text, once the page is drawn.
    ASSERT_TRUE(WaitUntil([&] { return Darkest(103, 124, 81, 10) < 100; }, test::kEventTimeoutMs));
    // "Span All Monitors" is disabled on one monitor: no black anywhere in it.
    EXPECT_GT(Darkest(103, 113, 75, 10), 200);
    Click(244, 27, 47, 14);  // Cancel
    Answer("Make a donation", "alt+n");
    EXPECT_EQ(zelm->Wait(60), 0);
}

TEST_F(ConfigE2E, TheDownloadAddressAndTheThanksAreWholeOnOneLine) {
    Open();
    // The address in full, then "- thank you!" after it, not over it: the line's ink reaches
    // at least as far as both texts laid end to end from the link's place.
    const QFontMetrics metrics(QApplication::font());
    const int both = metrics.horizontalAdvance("http://www.zelm.example/download.php") +
                     metrics.horizontalAdvance("- thank you!");
    ASSERT_TRUE(
        WaitUntil([&] { return RightmostInk(18, 62, 280, 10) > 0; }, test::kEventTimeoutMs));
    EXPECT_GE(RightmostInk(18, 62, 280, 10), originX + 18 * baseX / 4 + both);
    Click(244, 27, 47, 14);  // Cancel
    Answer("Make a donation", "alt+n");
    EXPECT_EQ(zelm->Wait(60), 0);
}

TEST_F(ConfigE2E, TheArrowsStepFromATypedNumber) {
    Open();
    Click(4, 75, 30, 12);     // "General" tab
    Click(103, 175, 12, 12);  // the password delay's edit, left of its arrows
    Xdotool({"key", "ctrl+a", "BackSpace"});
    Xdotool({"type", "30"});
    Click(116, 176, 11, 4);  // its up arrow
    Accept();
    EXPECT_EQ(zelm->Wait(60), 0);
    ASSERT_NE(Settings().Find(kKey, "PasswordDelay"), nullptr);
    EXPECT_EQ(*Settings().Find(kKey, "PasswordDelay"), RegValue::Dword(31));
}

TEST_F(ConfigE2E, TheVolumeSlidersKeysMoveItTheWayTheyPoint) {
    Open();
    Click(4 + 3 * 40, 75, 40, 12);  // "Volume"
    Click(192, 107, 15, 4);         // the top of the slider's groove: it takes the focus
    // 0 at the top: Home is 0, Down and Page Down go down (more attenuation), a page is a
    // fifth of 0 to 7000, End is 7000 and Page Up goes back up.
    Xdotool({"key", "Home", "Down", "Down", "Down", "Next"});
    Accept();
    EXPECT_EQ(zelm->Wait(60), 0);
    ASSERT_NE(Settings().Find(kKey, "Volume"), nullptr);
    EXPECT_EQ(*Settings().Find(kKey, "Volume"), RegValue::Dword(1403));

    Open();
    Click(4 + 3 * 40, 75, 40, 12);
    Click(192, 107, 15, 4);
    Xdotool({"key", "End", "Prior", "Up"});
    Accept();
    EXPECT_EQ(zelm->Wait(60), 0);
    EXPECT_EQ(*Settings().Find(kKey, "Volume"), RegValue::Dword(5599));
}

TEST_F(ConfigE2E, EachPageAndItsScreenshot) {
    Open();
    const std::pair<int, const char*> tabs[] = {
        {0, "general"}, {1, "video-size"}, {2, "file-list"}, {3, "volume"}};
    // The tab strip starts at the pane's left edge; tabs are about 40 units wide each here.
    for (const auto& [index, name] : tabs) {
        const int tabWidth = 40;
        Click(4 + index * tabWidth, 75, tabWidth, 12);
        const std::string path = Screenshot("config-" + std::string(name));
        std::fprintf(stderr, "screenshot: %s\n", path.c_str());
        struct stat st {};
        EXPECT_EQ(stat(path.c_str(), &st), 0);
    }
    Click(244, 27, 47, 14);  // Cancel
    Answer("Make a donation", "alt+n");
    EXPECT_EQ(zelm->Wait(60), 0);
}

TEST_F(ConfigE2E, AddMoveDeleteAndSaveTheList) {
    // Named to match the dialog's media filter, which is preselected.
    const std::string a = home / "videos/a.mpg", b = home / "videos/b.mpg";
    test::WriteFile(a, "x");
    test::WriteFile(b, "x");
    ChooseFrom(home / "videos");
    Open();
    Click(4 + 2 * 40, 75, 40, 12);  // "File List"
    Chooser chooser;
    ASSERT_NO_FATAL_FAILURE(OpenChooser(chooser));  // a, the first row
    ASSERT_NO_FATAL_FAILURE(TakeChosen());
    ASSERT_NO_FATAL_FAILURE(OpenChooser(chooser));
    Xdotool({"key", "Down"});  // b
    ASSERT_TRUE(WaitUntil(
        [&] { return Highlighted(chooser).first >= chooser.firstRow + chooser.rowHeight - 2; },
        test::kEventTimeoutMs));
    ASSERT_NO_FATAL_FAILURE(TakeChosen());
    // Select the second entry (the first, then one down) and move it up: b, a.
    Click(10, 93, 275, 6);
    Xdotool({"key", "Down"});
    Click(191, 244, 44, 14);
    Accept();
    Answer("Save Changes?", "alt+y");
    EXPECT_EQ(zelm->Wait(60), 0);
    RegDocument saved = Settings();
    ASSERT_NE(saved.Find(kKey, "NumFiles"), nullptr);
    EXPECT_EQ(*saved.Find(kKey, "NumFiles"), RegValue::Dword(2));
    EXPECT_EQ(*saved.Find(kKey, "Last Directory"), RegValue::String(home / "videos"));
    EXPECT_EQ(*saved.Find(kKey, "FileName0"), RegValue::String(b));
    EXPECT_EQ(*saved.Find(kKey, "FileName1"), RegValue::String(a));
    EXPECT_EQ(*saved.Find(kKey, "FileName2"), RegValue::String(""));
}

TEST_F(ConfigE2E, TheMediaFilterShowsTodaysFiles) {
    mkdir((home / "mixed").c_str(), 0700);
    for (const char* name : {"a.mpg", "b.mp4", "c.mkv", "d.webm", "e.opus", "notes.txt"})
        test::WriteFile(home / ("mixed/" + std::string(name)), "x");
    ChooseFrom(home / "mixed");
    Open();
    Click(4 + 2 * 40, 75, 40, 12);  // "File List"
    Chooser chooser;
    ASSERT_NO_FATAL_FAILURE(OpenChooser(chooser));
    // Every file the filter shows, chosen at once: five rows, not the notes.
    Xdotool({"key", "ctrl+a"});
    const int fiveRows = 5 * chooser.rowHeight;
    ASSERT_TRUE(
        WaitUntil([&] { return Highlighted(chooser).second - chooser.firstRow >= fiveRows - 2; },
                  test::kEventTimeoutMs));
    EXPECT_LE(Highlighted(chooser).second - chooser.firstRow, fiveRows + 2);
    ASSERT_NO_FATAL_FAILURE(TakeChosen());
    Accept();
    Answer("Save Changes?", "alt+y");
    EXPECT_EQ(zelm->Wait(60), 0);
    ASSERT_NE(Settings().Find(kKey, "NumFiles"), nullptr);
    EXPECT_EQ(*Settings().Find(kKey, "NumFiles"), RegValue::Dword(5));
}

TEST_F(ConfigE2E, ClearAllStoresTheEmptyListAtOnceAndCancelKeepsIt) {
    mkdir((home / "config/RQZ").c_str(), 0700);
    test::WriteFile(
        home / "config/RQZ/user.reg",
        "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\RQZ\\Zelm\\Config]\n"
        "\"FileName0\"=\"/v/a.mp4\"\n\"FileName1\"=\"\"\n\"NumFiles\"=dword:00000001\n");
    Open();
    Click(4 + 2 * 40, 75, 40, 12);  // "File List"
    Click(56, 244, 44, 14);         // Clear All
    Answer("Confirm", "alt+y");
    Click(244, 27, 47, 14);  // Cancel
    Answer("Make a donation", "alt+n");
    EXPECT_EQ(zelm->Wait(60), 0);
    RegDocument saved = Settings();
    EXPECT_EQ(*saved.Find(kKey, "FileName0"), RegValue::String(""));
    EXPECT_EQ(*saved.Find(kKey, "NumFiles"), RegValue::Dword(0));
}

std::string PublishUpdate(test::TempDir& home, const std::string& host,
                          const std::string& message) {
    mkdir((home / "site").c_str(), 0755);
    mkdir((home / "site/ftp").c_str(), 0755);
    test::WriteFile(home / "site/ftp/zelmfullversion.txt", "2104\n");
    test::WriteFile(home / "site/ftp/zelmfullmessage.txt", message);
    mkdir((home / "config/RQZ").c_str(), 0700);
    test::WriteFile(home / "config/RQZ/user.reg",
                    "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\RQZ\\Zelm\\Update]\n"
                    "\"Host\"=\"" +
                        host + "\"\n");
    return home / "site";
}

TEST_F(ConfigE2E, UpdateCheckOffersTheNewerVersion) {
    mkdir((home / "site").c_str(), 0755);
    test::LocalServer site(home / "site", 0, "");
    PublishUpdate(home, site.Host());
    Open();
    Click(126, 27, 105, 13);  // "Check internet for an update"
    // The offer belongs to the dialog: a window of its own, transient for the dialog.
    auto offer =
        Xdotool({"search", "--sync", "--onlyvisible", "--name", "^Get ZELM V2.104 now\\?$"});
    ASSERT_EQ(offer.exitCode, 0);
    const auto transientFor = test::RunProcess(
        {"xprop", "-id", offer.out.substr(0, offer.out.find('\n')), "WM_TRANSIENT_FOR"}, Env());
    unsigned long owner = 0;
    ASSERT_EQ(std::sscanf(transientFor.out.c_str() + transientFor.out.find("# "), "# %lx", &owner),
              1)
        << transientFor.out;
    EXPECT_EQ(owner, std::stoul(window));
    Answer("Get ZELM V2.104 now?", "alt+n");
    Answer("Cancellation", "Return");
    Click(244, 27, 47, 14);  // Cancel
    Answer("Make a donation", "alt+n");
    EXPECT_EQ(zelm->Wait(60), 0);
    EXPECT_NE(site.Requests().find("PATH ///ftp///zelmfullversion.txt"), std::string::npos);
}

TEST_F(ConfigE2E, TheServersMessageIsShownAsPlainText) {
    // As markup, the heading would make the box taller than for "x" alone; as text, the tags
    // are a few more characters on the same line.
    const auto plain = OfferSize("x");
    const auto tagged = OfferSize("<h1>x</h1>");
    EXPECT_EQ(tagged.second, plain.second);
}

TEST_F(ConfigE2E, TheDialogKeepsPaintingWhileTheUpdateCheckWaits) {
    // A server that takes the request and never answers until the test lets it go.
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 4), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    mkdir((home / "config/RQZ").c_str(), 0700);
    test::WriteFile(
        home / "config/RQZ/user.reg",
        "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\RQZ\\Zelm\\Update]\n\"Host\"=\"127.0.0.1:" +
            std::to_string(ntohs(address.sin_port)) + "\"\n");
    Open();
    const int x = originX + 285 * baseX / 4, y = originY + 120 * baseY / 8;  // the pane's white
    test::TestScreen screen;
    ASSERT_TRUE(WaitUntil([&] { return screen.PixelAt(x, y).r > 200; }, test::kEventTimeoutMs));
    Xdotool({"mousemove", std::to_string(originX + 178 * baseX / 4),
             std::to_string(originY + 33 * baseY / 8)});  // over the button
    const unsigned long idle = screen.CursorSerial();
    Click(126, 27, 105, 13);  // "Check internet for an update"
    pollfd pending{listener, POLLIN, 0};
    ASSERT_EQ(poll(&pending, 1, 10000), 1);  // the request is on its way
    const int held = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(held, 0);
    // The busy pointer shows while the request waits.
    EXPECT_TRUE(WaitUntil([&] { return screen.CursorSerial() != idle; }, test::kEventTimeoutMs));
    // Something covers the dialog and goes: the dialog draws itself again meanwhile.
    const auto cover = screen.CreateWindow(x - 20, y - 20, 40, 40, 0x0000ff);
    ASSERT_TRUE(WaitUntil([&] { return screen.PixelAt(x, y).IsBlue(); }, test::kEventTimeoutMs));
    screen.DestroyWindow(cover);
    EXPECT_TRUE(WaitUntil([&] { return screen.PixelAt(x, y).r > 200; }, test::kEventTimeoutMs))
        << screen.PixelAt(x, y).Text();
    close(held);
    close(listener);  // the dialog is ended with the test
}

TEST_F(ConfigE2E, UpdateCheckThroughAnAuthenticatingProxy) {
    mkdir((home / "site").c_str(), 0755);
    test::LocalServer proxyServer(home / "site", 407, "me:s3cret");
    PublishUpdate(home, "updates.zelm.test");
    proxy = "http://" + proxyServer.Host();
    Open();
    Click(126, 27, 105, 13);
    // The first challenge after the dialog opens always asks.
    auto box = Xdotool({"search", "--sync", "--name", "^Proxy authentication required$"});
    ASSERT_EQ(box.exitCode, 0);
    const std::string id = box.out.substr(0, box.out.find('\n'));
    // Its introduction needs more lines with this font than its box has: the dialog grows by
    // as much, so that no word is lost.
    const DialogTemplate& proxyDialog = ProxyDialogTemplate();
    const DialogControl& intro = proxyDialog.controls[0];
    const QFontMetrics metrics(QApplication::font());
    const int boxHeight = intro.rect.height * baseY / 8;
    const int needed = metrics
                           .boundingRect(QRect(0, 0, intro.rect.width * baseX / 4, 100000),
                                         Qt::TextWordWrap, intro.text)
                           .height();
    const auto size = Xdotool({"getwindowgeometry", "--shell", id}).out;
    int height = 0;
    ASSERT_EQ(std::sscanf(size.c_str() + size.find("HEIGHT="), "HEIGHT=%d", &height), 1);
    if (needed > boxHeight) {
        EXPECT_GE(height, proxyDialog.height * baseY / 8 + needed - boxHeight - 2);
    } else {
        EXPECT_NEAR(height, proxyDialog.height * baseY / 8, 2);
    }
    Xdotool({"windowfocus", "--sync", id, "type", "--delay", "10", "me"});
    Xdotool({"key", "Tab"});
    Xdotool({"type", "--delay", "10", "s3cret"});
    Xdotool({"key", "Return"});
    Answer("Get ZELM V2.104 now?", "alt+n");
    Answer("Cancellation", "Return");
    Click(244, 27, 47, 14);
    Answer("Make a donation", "alt+n");
    EXPECT_EQ(zelm->Wait(60), 0);
    // Stored for next time: the password protected, never in the clear.
    const std::string file = test::ReadFile(home / "config/RQZ/user.reg");
    EXPECT_EQ(file.find("s3cret"), std::string::npos);
    EXPECT_NE(file.find("\"ProxyPassword\"=hex:"), std::string::npos) << file;
    EXPECT_NE(file.find("\"ProxyUsername\"="), std::string::npos);
}

}  // namespace
}  // namespace zelm
