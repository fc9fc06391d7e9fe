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
#include <set>
#include <sstream>
#include <thread>

#include "ConfigFixture.h"
#include "LocalServer.h"
#include "Media.h"
#include "Screen.h"
#include "TestSupport.h"
#include "config/DialogTemplate.h"
#include "settings/RegText.h"

namespace zelm {
namespace {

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

TEST_F(ConfigE2E, AddFolderStoresTheChosenFolderAsItsRow) {
    const std::string clips = home / "videos/clips";
    mkdir(clips.c_str(), 0700);
    ChooseFrom(home / "videos");
    Open();
    Click(4 + 2 * 40, 75, 40, 12);  // "File List"
    Click(98, 226, 50, 14);         // "Add Folder..."
    auto found = Xdotool({"search", "--sync", "--onlyvisible", "--name", "^Add Folder$"});
    ASSERT_EQ(found.exitCode, 0);
    const std::string id = found.out.substr(0, found.out.find('\n'));
    // The folder's name field has the keyboard. Return may first take a completion that the
    // typing popped up; the next one takes the folder and the chooser goes.
    Xdotool({"windowfocus", "--sync", id, "type", "--delay", "10", clips});
    ASSERT_TRUE(WaitUntil(
        [&] {
            Xdotool({"key", "Return"});
            return Xdotool({"search", "--name", "^Add Folder$"}).exitCode != 0;
        },
        test::kEventTimeoutMs, 1000));
    Accept();
    Answer("Save Changes?", "alt+y");
    EXPECT_EQ(zelm->Wait(60), 0);
    RegDocument saved = Settings();
    ASSERT_NE(saved.Find(kKey, "NumFiles"), nullptr);
    EXPECT_EQ(*saved.Find(kKey, "NumFiles"), RegValue::Dword(1));
    EXPECT_EQ(*saved.Find(kKey, "FileName0"), RegValue::String(clips + "/"));
    EXPECT_EQ(*saved.Find(kKey, "Last Directory"), RegValue::String(clips));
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

}  // namespace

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

namespace {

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

// Whether, once a client had come, the server was left with none: an X server resets then, and
// a reset under a program's start takes its connection with it.
bool ServerWentEmpty(const std::string& auditLog) {
    std::istringstream lines(auditLog);
    std::set<std::string> open;
    bool came = false;
    for (std::string line; std::getline(lines, line);) {
        const auto client = line.find(": client ");
        if (client == std::string::npos)
            continue;
        std::istringstream words(line.substr(client + 9));
        std::string number, what;
        words >> number >> what;
        if (what == "connected") {
            open.insert(number);
            came = true;
        } else if (what == "disconnected") {
            open.erase(number);
            if (came && open.empty())
                return true;
        }
    }
    return false;
}

// The dialog started as the X server's only client (the first program of a session): whatever
// connection it opens before its window, the server never goes empty under its start, and the
// dialog comes up. No other client connects until the dialog's own connection is open, since
// any would hold the server up; several fresh servers, since a reset's harm depends on timing.
TEST(ConfigOnlyClientE2E, TheDialogAsTheServersOnlyClientComesUpWithoutAReset) {
    for (int start = 0; start < 6; ++start) {
        SCOPED_TRACE(start);
        test::TempDir home;
        mkdir((home / "config").c_str(), 0700);
        mkdir((home / "run").c_str(), 0700);
        const std::string audit = home / "audit";
        test::ResettingXvfbServer server(audit);
        ASSERT_FALSE(server.Display().empty());
        const test::Environment env = {{"DISPLAY", server.Display()},
                                       {"HOME", home.Path()},
                                       {"XDG_CONFIG_HOME", home / "config"},
                                       {"XDG_RUNTIME_DIR", home / "run"}};
        test::BackgroundProcess zelm({ZELM_BINARY, "/c"}, env, test::Output::Discard);
        const std::string itself = "pid=" + std::to_string(zelm.Pid()) + " )";
        const auto connections = [&] {
            const std::string log = test::ReadFile(audit);
            int count = 0;
            for (auto at = log.find(itself); at != std::string::npos; at = log.find(itself, at + 1))
                ++count;
            return count;
        };
        // The dialog's own connection is zelm's second (the first reads the active window).
        ASSERT_TRUE(
            WaitUntil([&] { return connections() >= 2 || !zelm.Alive(0); }, test::kEventTimeoutMs));
        ASSERT_TRUE(zelm.Alive(0)) << zelm.HowItEnded() << "\n" << test::ReadFile(audit);
        EXPECT_EQ(
            test::Xdotool({"search", "--sync", "--onlyvisible", "--name", kTitle}, env).exitCode,
            0);
        EXPECT_TRUE(zelm.Alive(0)) << zelm.HowItEnded();
        EXPECT_FALSE(ServerWentEmpty(test::ReadFile(audit))) << test::ReadFile(audit);
        zelm.Terminate();
    }
}

}  // namespace
}  // namespace zelm
