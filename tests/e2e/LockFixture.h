// The real `zelm /s` as a screen lock, tried as an attacker would: a second client checks the
// grab, a window behind the saver records the keys that reach it.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#include "SaverFixture.h"

namespace zelm {

class LockE2E : public SaverE2E {
  protected:
    // The lock over a red clip on the 640x480 server, "sesame" its password and the prompt due
    // at once; returns once the picture shows.
    void StartLockWithPassword() {
        StartServer();
        ConfigurePam("sesame");
        Settings({test::ColourClip("red", 160, 120, 10)}, {{"PasswordDelay", 0}});
        Start({"/s"}, WithPam());
        WaitForSaver(320, 240);
    }
    bool Locked() {
        return screen->KeyboardGrabbedElsewhere() && screen->PointerGrabbedElsewhere();
    }
    // A refused password: the prompt closes and the saver goes on, locked.
    void ExpectRefusedAndStillLocked() {
        ASSERT_TRUE(WaitUntil([&] { return !PromptShown(); }, test::kEventTimeoutMs));
        EXPECT_TRUE(GoesOn(Ticks()));
        EXPECT_TRUE(Locked());
    }
    // The player (the prompt) process zelm started, or -1.
    int PlayerPid() { return ChildPid("zelm-player"); }
    int PromptPid() { return ChildPid("zelm-prompt"); }
    int ChildPid(const std::string& name) {
        const auto out =
            test::RunProcess({"pgrep", "-P", std::to_string(zelm->Pid()), "-x", name}, {}).out;
        return out.empty() ? -1 : std::atoi(out.c_str());
    }
    // The lock's black cover over the screen.
    std::optional<test::TestScreen::FoundWindow> SaverWindow() {
        return screen->FindWindow(
            [](const std::string& name) { return name == "zelm: locked screen"; });
    }
    // The prompt's height in pixels, or -1 when it is not shown.
    int PromptHeight() {
        const auto prompt = PromptWindow("^Zelm");
        return prompt ? prompt->height : -1;
    }
};

}  // namespace zelm
