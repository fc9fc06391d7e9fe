// Recording fakes of the saver's and the preview's window platforms and of the password check,
// logging into the same call log as the media fakes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "FakePlayback.h"
#include "saver/PreviewWnd.h"
#include "saver/SaverWnd.h"

namespace zelm::test {

// Writes into the call log it is given. When that is also the media fakes' log, window calls and
// graph calls can be checked in one sequence.
class FakeSaverPlatform : public ISaverPlatform {
  public:
    explicit FakeSaverPlatform(CallLog& log) : m_log(log) {}
    bool CreateTopmostWindow(CSaverWnd&) override {
        m_log.push_back("CreateTopmostWindow");
        // The attempt is logged even when creates is false.
        return creates;
    }
    WindowHandle Handle() override { return 77; }
    Rect DesktopClipBox() override { return desktop; }
    int ScreenWidth() override { return 1920; }
    int ScreenHeight() override { return 1080; }
    Point ScreenOrigin() override { return origin; }
    void MoveWindow(int l, int t, int w, int h) override {
        m_log.push_back("MoveWindow " + std::to_string(l) + " " + std::to_string(t) + " " +
                        std::to_string(w) + " " + std::to_string(h));
    }
    void ShowCursor(bool show) override {
        // The net of shows and hides, like the display counter in Windows: two hides and one show
        // leave -1. A cursor properly restored ends at the value it began with.
        cursorCount += show ? 1 : -1;
        m_log.push_back(std::string("ShowCursor ") + (show ? "1" : "0"));
    }
    Point GetCursorPos() override { return cursor; }
    void SetCursorPos(Point p) override {
        // The move takes effect, so the next GetCursorPos() returns the new place.
        cursor = p;
        m_log.push_back("SetCursorPos " + std::to_string(p.x) + " " + std::to_string(p.y));
    }
    bool SetScreenSaverRunning(bool running) override {
        m_log.push_back(std::string("SetScreenSaverRunning ") + (running ? "1" : "0"));
        bool previous = saverRunning;
        saverRunning = running;
        return previous;
    }
    void SetTimer(int ms) override { m_log.push_back("SetTimer " + std::to_string(ms)); }
    void PostClose() override {
        // No close message arrives by itself; a test reads the count and drives the close on its
        // own.
        ++closesPosted;
        m_log.push_back("PostClose");
    }
    void HideWindow() override { m_log.push_back("HideWindow"); }
    void EndProcessWithin(int ms) override {
        m_log.push_back("EndProcessWithin " + std::to_string(ms));
    }
    void DestroyWindow() override { m_log.push_back("DestroyWindow"); }
    // Time stands still until a test changes nowMs, which makes timeouts exact.
    std::int64_t MonotonicMs() override { return nowMs; }
    // Kept apart from the call log: the watch brackets the graph's work, whose calls are there.
    void WatchHungWork(const HungWorkWatch* watch) override {
        // The values are turned into text at once, so the record does not depend on how long the
        // watch object lives. A watch at 500, 400 with sensitivity 3 reads "watch 500 400 3";
        // null, the end of a watch, reads "done".
        watches.push_back(watch ? "watch " + std::to_string(watch->savedCursor.x) + " " +
                                      std::to_string(watch->savedCursor.y) + " " +
                                      std::to_string(watch->mouseSensitivity)
                                : "done");
        // Ties each entry to a place in the call log. Lengths of 3 at a watch and 7 at its "done"
        // mean that the log's entries 3 to 6 were made under that watch.
        watchedAt.push_back(m_log.size());
    }

    bool creates = true;
    Point origin{0, 0};
    // The left edge is negative, so the whole is 3200 wide although the primary screen has 1920.
    // Code that takes the origin as 0 shows up in the logged MoveWindow.
    Rect desktop{-1280, 0, 1920, 1080};  // a second monitor left of the primary
    Point cursor{500, 400};
    int cursorCount = 0;
    bool saverRunning = false;
    int closesPosted = 0;
    std::int64_t nowMs = 1000;  // the clock's origin is anywhere
    std::vector<std::string> watches;
    std::vector<std::size_t> watchedAt;  // the call log's length at each

  private:
    CallLog& m_log;
};

class FakePassword : public IScreenSaverPassword {
  public:
    explicit FakePassword(CallLog& log) : m_log(log) {}
    bool IsAvailable() override {
        // Counted apart from MayBeAvailable(), though both answer with the same flag, so a test
        // can tell which of the two checks was made.
        ++lookups;
        return available;
    }
    bool MayBeAvailable() override {
        ++fileLooks;
        return available;
    }
    bool Verify(WindowHandle window) override {
        m_log.push_back("Verify " + std::to_string(window));
        // The callback stands for what happens while the password is being asked. It runs before
        // answer is read and may still change it; an empty std::function would throw when called,
        // hence the check.
        if (onVerify)
            onVerify();
        return answer;
    }
    bool available = true;
    int lookups = 0;
    int fileLooks = 0;
    bool answer = true;
    std::function<void()> onVerify;

  private:
    CallLog& m_log;
};

class FakePreviewPlatform : public IPreviewPlatform {
  public:
    explicit FakePreviewPlatform(CallLog& log) : m_log(log) {}
    bool GetClientRect(WindowHandle parent, Rect& rect) override {
        // 4242 is the one parent window that exists here. For any other handle the rectangle is
        // left untouched.
        if (parent != 4242)
            return false;
        rect = {0, 0, 152, 112};
        return true;
    }
    bool CreateChildWindow(WindowHandle parent, const Rect& r, CPreviewWnd&) override {
        // Logged before the parent is checked, so a refused attempt is seen too. Right and bottom
        // stand for the size because the client rectangle starts at 0, 0, giving "152x112" for the
        // rectangle above.
        m_log.push_back("CreateChildWindow " + std::to_string(parent) + " " +
                        std::to_string(r.right) + "x" + std::to_string(r.bottom));
        return parent == 4242;
    }
    WindowHandle Handle() override { return 9; }
    void SetTimer(int ms) override { m_log.push_back("SetTimer " + std::to_string(ms)); }
    void KillTimer() override { m_log.push_back("KillTimer"); }
    void DestroyWindow() override { m_log.push_back("DestroyWindow"); }
    void EndProcessWithin(int ms) override {
        m_log.push_back("EndProcessWithin " + std::to_string(ms));
    }
    // Unlike a real process exit, this returns, so the statements behind the call still run in a
    // test.
    void ExitProcess(int code) override { m_log.push_back("ExitProcess " + std::to_string(code)); }
    // The entry is "Quit" with the code, whereas FakeHost logs "PostQuitMessage", so the two can
    // be told apart in a shared log.
    void PostQuitMessage(int code) override { m_log.push_back("Quit " + std::to_string(code)); }

  private:
    CallLog& m_log;
};

}  // namespace zelm::test
