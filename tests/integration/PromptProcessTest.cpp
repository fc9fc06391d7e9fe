// The lock's side of the password prompt's process, against stand-in prompts (shell scripts) on
// the real event loop: only a report of success with the lock's word, then a clean exit, lets
// the saver close.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>

#include "TestSupport.h"
#include "platform/posix/EventLoop.h"
#include "platform/posix/PromptProcess.h"

namespace zelm {
namespace {

class PromptProcessTest : public ::testing::Test {
  protected:
    // A prompt that runs body with the lock's word in $w, its report on descriptor 3.
    bool Verify(const std::string& body, int idleBoundMs = 60000) {
        const std::string program = folder / "prompt";
        test::WriteFile(program, "#!/bin/sh\nread w\necho \"$@\" > '" + (folder / "args") + "'\n" +
                                     body + "\n");
        chmod(program.c_str(), 0700);
        PromptProcess prompt(
            loop, {program, idleBoundMs, idleBoundMs}, [] { return true; },
            {[this](auto onKey) { keys = static_cast<bool>(onKey); }, [](unsigned long) {}});
        return prompt.Verify(0);
    }
    test::TempDir folder;
    EventLoop loop;
    bool keys = false;
};

TEST_F(PromptProcessTest, OnlyTheWordThenACleanExitUnlocks) {
    struct Case {
        const char* name;
        const char* body;
        bool unlocks;
    } cases[] = {
        {"the word, then status 0", "printf 'accepted %s\\n' \"$w\" >&3; exit 0", true},
        {"a window first", "echo 'window 42' >&3; printf 'accepted %s\\n' \"$w\" >&3", true},
        {"status 0 alone (a module's _exit)", "exit 0", false},
        {"another word", "echo 'accepted 0123456789abcdef0123456789abcdef' >&3; exit 0", false},
        {"the word, then a failure", "printf 'accepted %s\\n' \"$w\" >&3; exit 1", false},
        {"the word, then a crash", "printf 'accepted %s\\n' \"$w\" >&3; kill -SEGV $$", false},
        {"the word and more", "printf 'accepted %s\\nmore\\n' \"$w\" >&3", false},
        {"a crash", "kill -ABRT $$", false},
        {"a refusal", "printf 'refused\\n' >&3; exit 1", false},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(Verify(each.body), each.unlocks);
        EXPECT_FALSE(keys);  // the keys go back to the saver
    }
}

TEST_F(PromptProcessTest, ARefusalIsShownByTheNextPrompt) {
    const std::string program = folder / "prompt";
    test::WriteFile(program, "#!/bin/sh\nread w\necho \"$@\" >> '" + (folder / "args") +
                                 "'\nprintf 'refused\\nWrong answer\\n' >&3\nexit 1\n");
    chmod(program.c_str(), 0700);
    PromptProcess prompt(loop, {program}, [] { return true; }, {[](auto) {}, [](unsigned long) {}});
    EXPECT_FALSE(prompt.Verify(0));
    EXPECT_FALSE(prompt.Verify(0));
    EXPECT_EQ(test::ReadFile(folder / "args"),
              "\n--message The password was not accepted.\nWrong answer\n");
}

// A key typed just as a prompt ends (refused, cancelled, crashed) finds its keys closed: the
// lock goes on, and the wait for that prompt ends then rather than at its bound.
TEST_F(PromptProcessTest, AKeyForAPromptThatClosedItsKeysEndsItsWait) {
    const std::string program = folder / "prompt";
    test::WriteFile(program,
                    "#!/bin/sh\nread w\nexec 0<&-\necho 'window 42' >&3\nexec sleep 600\n");
    chmod(program.c_str(), 0700);
    std::function<void(const ForwardedKey&)> forward;
    int keysSent = 0;
    PromptProcess prompt(loop, {program, 60000, 60000}, [] { return true; },
                         {[&](auto onKey) { forward = std::move(onKey); },
                          [&](unsigned long) {
                              // The window shows once its keys are closed: the user types on.
                              for (; keysSent < 3; ++keysSent)
                                  forward(ForwardedKey{.keysym = 0xff1b});
                          }});
    testing::internal::CaptureStderr();
    EXPECT_FALSE(prompt.Verify(0));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");  // not ended by its bound
    EXPECT_EQ(keysSent, 3);
}

TEST_F(PromptProcessTest, APromptSilentPastItsBoundIsEnded) {
    EXPECT_FALSE(Verify("exec sleep 600", 200));
}

}  // namespace
}  // namespace zelm
