// Recording fakes of the media-graph service, the playback host and the random generator.
// Every call lands in one log so that tests can check the order of calls across all of them.
#pragma once

#include <cmath>
#include <cstdlib>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "player/MediaGraph.h"
#include "player/PlaybackHost.h"

namespace zelm::test {

using CallLog = std::vector<std::string>;

// The objects of the graph read these values at the moment of each call, through the FakeMedia
// they came from, so a test may change them while a graph is alive.
struct GraphScript {
    bool createFails = false;
    bool renderFails = false;
    bool renderInPart = false;  // RenderFile builds the file without one of its streams
    std::string failingQuery;   // e.g. "IMediaControl": that query and the ones after fail
    long videoWidth = 640;
    long videoHeight = 480;
    double position = 0.0;
    double stopTime = 10.0;
    // Runs once inside the next RenderFile: what the platform may handle while a file loads.
    std::function<void()> duringRender;
};

// Hands out FakeObjects that write into its log and count themselves in liveReferences. They keep
// a reference to it, so it must outlive every one of them.
class FakeMedia : public IMediaService {
  public:
    explicit FakeMedia(CallLog& log) : m_log(log) {}
    void CoInitialize() override { m_log.push_back("CoInitialize"); }
    void CoUninitialize() override { m_log.push_back("CoUninitialize"); }
    IGraphBuilder* CreateFilterGraph() override;
    void KeepPictureForNextFile() override { m_log.push_back("KeepPictureForNextFile"); }
    void PlayWithoutSound() override { m_log.push_back("PlayWithoutSound"); }
    void NothingToPlay() override { m_log.push_back("NothingToPlay"); }

    GraphScript script;
    // Back at 0 after a teardown means that each object was released; above 0, something is still
    // held.
    int liveReferences = 0;  // references handed out and not yet released

  private:
    // Lets the objects write to the private log.
    friend class FakeObject;
    CallLog& m_log;
};

// One object per interface, so that each release is told apart.
class FakeObject final : public IGraphBuilder,
                         public IBasicVideo,
                         public IVideoWindow,
                         public IBasicAudio,
                         public IMediaControl,
                         public IMediaPosition {
  public:
    // Each object counts as one reference from its construction, so objects must be made with new
    // and given up through Release().
    FakeObject(FakeMedia& media, std::string name) : m_media(media), m_name(std::move(name)) {
        ++m_media.liveReferences;
    }
    void Release() override {
        // The name is a member, so the log entry has to come before the delete. After this call
        // the pointer is dead, and a second Release() on it is undefined.
        Log("Release " + m_name);
        --m_media.liveReferences;
        delete this;
    }
    bool RenderFile(const std::string& path) override {
        Log("RenderFile " + path);
        // The hook is taken out of the script before it runs. A RenderFile called from inside the
        // hook therefore does not run it again, and the hook may set a new one for a later file.
        if (auto meanwhile = std::exchange(m_media.script.duringRender, nullptr))
            meanwhile();
        // The script is read after the hook has run, so the hook can still decide the outcome. An
        // empty path fails whatever the script says.
        return !m_media.script.renderFails && !path.empty();
    }
    bool RenderedInPart() override { return m_media.script.renderInPart; }
    IBasicVideo* QueryBasicVideo() override { return Query<IBasicVideo>("IBasicVideo"); }
    IVideoWindow* QueryVideoWindow() override { return Query<IVideoWindow>("IVideoWindow"); }
    IBasicAudio* QueryBasicAudio() override { return Query<IBasicAudio>("IBasicAudio"); }
    IMediaControl* QueryMediaControl() override { return Query<IMediaControl>("IMediaControl"); }
    IMediaPosition* QueryMediaPosition() override {
        return Query<IMediaPosition>("IMediaPosition");
    }
    void GetVideoSize(long& w, long& h) override {
        Log("GetVideoSize");
        w = m_media.script.videoWidth;
        h = m_media.script.videoHeight;
    }
    void put_Owner(WindowHandle owner) override { Log("put_Owner " + std::to_string(owner)); }
    void put_MessageDrain(WindowHandle drain) override {
        Log("put_MessageDrain " + std::to_string(drain));
    }
    void put_WindowStyle(long style) override {
        char buf[32];
        // The style is logged in hexadecimal, so 255 reads "put_WindowStyle 0xff".
        std::snprintf(buf, sizeof buf, "put_WindowStyle 0x%lx", style);
        Log(buf);
    }
    void SetWindowPosition(long l, long t, long w, long h) override {
        Log("SetWindowPosition " + std::to_string(l) + " " + std::to_string(t) + " " +
            std::to_string(w) + " " + std::to_string(h));
    }
    void put_Visible(bool visible) override {
        Log(std::string("put_Visible ") + (visible ? "1" : "0"));
    }
    void HideCursor(bool hide) override { Log(std::string("HideCursor ") + (hide ? "1" : "0")); }
    void put_Volume(long v) override { Log("put_Volume " + std::to_string(v)); }
    void Run() override { Log("Run"); }
    void Stop() override { Log("Stop"); }
    double get_CurrentPosition() override {
        Log("get_CurrentPosition");
        // The position does not advance with time, not even after Run(). It changes when a test
        // sets it or when put_CurrentPosition is called.
        return m_media.script.position;
    }
    double get_StopTime() override {
        Log("get_StopTime");
        return m_media.script.stopTime;
    }
    void put_CurrentPosition(double s) override {
        // std::to_string writes six decimals, so a seek to 2.5 is logged as "put_CurrentPosition
        // 2.500000".
        Log("put_CurrentPosition " + std::to_string(s));
        m_media.script.position = s;
    }

  private:
    template <typename T>
    T* Query(const std::string& name) {
        // The query is logged before its outcome is decided, so a failed one appears in the log
        // too.
        Log("Query " + name);
        // What comes after the failing query is decided by this list, not by the order in which
        // the calls are made.
        static const std::vector<std::string> order = {"IBasicVideo", "IVideoWindow", "IBasicAudio",
                                                       "IMediaControl", "IMediaPosition"};
        const auto& failing = m_media.script.failingQuery;
        if (!failing.empty()) {
            // The walk ends at whichever comes first, the failing name or the asked one. With
            // "IBasicAudio" failing, a query for IVideoWindow meets its own name first and
            // succeeds, while one for IMediaControl meets IBasicAudio first and gets null. The
            // failing name is tested first so that its own query fails as well. A name that is not
            // in the list fails nothing.
            for (const auto& n : order) {
                if (n == failing)
                    return nullptr;
                if (n == name)
                    break;
            }
        }
        // A new object for each successful query, which the caller has to release separately from
        // the builder.
        return new FakeObject(m_media, name);
    }
    void Log(const std::string& entry) { m_media.m_log.push_back(entry); }

    FakeMedia& m_media;
    std::string m_name;
};

// Stands below FakeObject because new needs the complete class. A scripted failure is logged but
// creates no object, so liveReferences stays as it was.
inline IGraphBuilder* FakeMedia::CreateFilterGraph() {
    m_log.push_back("CreateFilterGraph");
    if (script.createFails)
        return nullptr;
    return new FakeObject(*this, "IGraphBuilder");
}

class FakeHost : public IPlaybackHost {
  public:
    explicit FakeHost(CallLog& log) : m_log(log) {}
    WindowHandle OwnWindow() override { return 42; }
    bool SetScreenSaverRunning(bool running) override {
        m_log.push_back(std::string("SetScreenSaverRunning ") + (running ? "1" : "0"));
        // The previous state is the answer, so a caller can put it back later. A test sets
        // saverRunning beforehand to play a saver that was already running.
        bool previous = saverRunning;
        saverRunning = running;
        return previous;
    }
    void StartTimer() override { m_log.push_back("StartTimer"); }
    void StopTimer() override { m_log.push_back("StopTimer"); }
    // Closing is only logged; a test has to carry it out itself.
    void RequestClose() override { m_log.push_back("RequestClose"); }
    void PostQuitMessage(int code) override {
        m_log.push_back("PostQuitMessage " + std::to_string(code));
    }

    bool saverRunning = false;

  private:
    CallLog& m_log;
};

// Hands out scripted numbers, then zeros; logs seeding.
class ScriptedRandom : public IRandom {
  public:
    // Without a log, seeding is merely counted.
    explicit ScriptedRandom(CallLog* log = nullptr) : m_log(log) {}
    void SeedWithTime() override {
        ++seeds;
        if (m_log)
            m_log->push_back("SeedWithTime");
    }
    int Rand() override {
        // Draws beyond the scripted values count too, so draws may exceed the number of values a
        // test supplied. They are not logged.
        ++draws;
        if (values.empty())
            return 0;
        int v = values.front();
        values.pop_front();
        return v;
    }
    int RandMax() override { return randMax; }
    std::deque<int> values;
    int randMax = RAND_MAX;
    int seeds = 0;
    int draws = 0;

  private:
    CallLog* m_log;
};

}  // namespace zelm::test
