// The desktop shell adapter against real programs on PATH: an xdg-open of the test's own, or
// none at all, as on a system without xdg-utils.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "Media.h"
#include "TestSupport.h"
#include "platform/xdg/DesktopShell.h"
#include "settings/Settings.h"

namespace zelm {
namespace {

using test::TempDir;

struct ShownBox {
    std::string text, caption;
    unsigned style;
};

class RecordingMessages : public IMessageBox {
  public:
    int Show(const std::string& text, const std::string& caption, unsigned style) override {
        shown.push_back({text, caption, style});
        return kIdOk;
    }
    std::vector<ShownBox> shown;
};

// PATH is this test's folder alone while it runs.
class DesktopShell : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* path = std::getenv("PATH");
        m_savedPath = path ? path : "";
        setenv("PATH", bin.Path().c_str(), 1);
    }
    void TearDown() override { setenv("PATH", m_savedPath.c_str(), 1); }

    // An xdg-open that writes its arguments to opened.txt, then exits with the status given.
    void InstallXdgOpen(int exitStatus) {
        const std::string script = bin / "xdg-open";
        test::WriteFile(script, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + (bin / "opened.txt") +
                                    "'\nexit " + std::to_string(exitStatus) + "\n");
        chmod(script.c_str(), 0755);
    }
    std::string Opened() { return test::ReadFile(bin / "opened.txt"); }

    TempDir bin;
    RecordingMessages messages;

  private:
    std::string m_savedPath;
};

TEST_F(DesktopShell, WithoutXdgOpenTheButtonsSaySoInABox) {
    XdgShell shell(messages);
    for (const std::string target : {"https://www.zelm.example/donate.php",
                                     "mailto:support@zelm.example?subject=ZELM Response"}) {
        SCOPED_TRACE(target);
        messages.shown.clear();
        shell.Open(target);
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, kNoXdgOpenText);
        EXPECT_EQ(messages.shown[0].caption, kAppName);
        EXPECT_EQ(messages.shown[0].style, kMbOk | kMbIconExclamation);
    }
}

TEST_F(DesktopShell, WithXdgOpenTheAddressIsHandedToItAndNoBoxShows) {
    InstallXdgOpen(0);
    XdgShell shell(messages);
    // A blank and a quote stay inside the one argument: no shell reads it.
    const std::string target = "mailto:support@zelm.example?subject=ZELM Response\"; true";
    shell.Open(target);
    ASSERT_TRUE(test::WaitUntil([&] { return Opened() == target + "\n"; }, test::kEventTimeoutMs))
        << Opened();
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(DesktopShell, TheLinkReadsXdgOpensStatusAndItsAbsence) {
    XdgLinkPlatform link(nullptr);
    EXPECT_EQ(link.ShellOpen("https://www.zelm.example"), 2) << "no xdg-open at all";
    const struct { int exitStatus, result; } cases[] = {{0, 42}, {1, 27}, {2, 2}, {3, 31}, {4, 31}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exitStatus);
        InstallXdgOpen(c.exitStatus);
        EXPECT_EQ(link.ShellOpen("https://www.zelm.example"), c.result);
        EXPECT_EQ(Opened(), "https://www.zelm.example\n");
    }
}

}  // namespace
}  // namespace zelm
