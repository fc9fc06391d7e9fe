// The Media Foundation graph's class, shared by the files that hold its parts:
// MediaFoundationGraph.cpp (lifetime, control, position and the session's events),
// MediaFoundationSession.cpp (the source, the topology and the services taken from the session)
// and MediaFoundationOutput.cpp (the picture's window and place, and the sound's level).
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/win32/ComSupport.h"
#include "platform/win32/MediaFoundationEntries.h"
#include "platform/win32/Win32Api.h"
#include "player/VideoShape.h"
#include "player/WholeGraph.h"
// After <windows.h>, like the headers in MediaFoundationEntries.h.
#include <mferror.h>

namespace zelm {

// How long a build may take to read the file's header, and to connect its decoders and
// renderers; how long a session may take to answer a stop or a close before it counts as stuck.
// Wine 8's video renderer can deadlock when the clock stops (often at a file's first end): told
// to stop, it waits for its drawing thread, which waits for a lock it holds. The session then
// never answers again, its shutdown would wait for ever, and no file can be read in the process
// after it. Every wait on the session is therefore bounded.
inline constexpr DWORD kReadTimeoutMs = 10000;
inline constexpr DWORD kBuildTimeoutMs = 30000;
inline constexpr DWORD kAnswerTimeoutMs = 2000;

inline constexpr double k100nsPerSecond = 1e7;

// The hidden window the renderer draws into while the picture has nowhere to go.
HWND MakeHiddenWindow();

// What the graphs of one process share: Media Foundation, started once; one session, which plays
// each file's topology in turn, as a play list of Media Foundation's own does (a session and
// Media Foundation's start each leave threads and memory behind, which a long list of files
// would pile up); and the hidden window. A session that did not answer is let go, and the next
// file gets a new one. Wine 8's session never starts a second presentation (it listens to the
// events of the first one's source only, so the new source's start is never heard): a session
// that does not start its second file is let go, and from then on each file gets a session of
// its own, closed at the file's end.
class MediaFoundationRun {
  public:
    explicit MediaFoundationRun(const MediaFoundationEntries& entries) : mf(entries) {}
    // Closes the session and ends Media Foundation, unless a session was let go unclosed.
    ~MediaFoundationRun();
    MediaFoundationRun(const MediaFoundationRun&) = delete;
    MediaFoundationRun& operator=(const MediaFoundationRun&) = delete;

    // The session, made when there is none; null when it cannot be made.
    IMFMediaSession* Session();
    HWND HiddenWindow();
    // Lets a session that does not answer go without waiting for it.
    void Abandon();
    // Closes the session (bounded) and shuts it down, so that the next file gets a new one.
    void EndSession();
    // Whether the session now given has started a file before.
    bool SessionStartedBefore() const { return m_startedOnce; }
    void NoteStarted() { m_startedOnce = m_session != nullptr; }

    const MediaFoundationEntries& mf;
    bool stuck = false;      // a session did not answer: reads may never answer either
    bool abandoned = false;  // a session let go unclosed: Media Foundation's shutdown would hang
    bool reuse = true;       // false once a session did not start its second file

  private:
    IMFMediaSession* m_session = nullptr;  // the run's, while this file is its topology
    HWND m_hiddenWindow = nullptr;
    bool m_comStarted = false;
    bool m_startedOnce = false;
};

// One file, as one topology of the run's session. The session's events are taken on this thread,
// whenever playback asks something of the graph (each tick asks for the position): no thread of
// ours ever touches the graph.
class MediaFoundationGraph final : public zelm::WholeGraph {
  public:
    explicit MediaFoundationGraph(MediaFoundationRun& run) : m_run(run), m_mf(run.mf) {}
    ~MediaFoundationGraph() override;

    bool RenderFile(const std::string& path) override;

    void GetVideoSize(long& width, long& height) override;

    void put_Owner(WindowHandle owner) override;
    // Input over the picture is the owner's own: there is no window in between.
    void put_MessageDrain(WindowHandle) override {}
    // No window of the graph's own to style: the picture shows once the session runs.
    void put_WindowStyle(long) override {}
    void SetWindowPosition(long left, long top, long width, long height) override;
    void put_Visible(bool visible) override;
    // The pointer over the picture is the owner's, shown or hidden by the owner.
    void HideCursor(bool) override {}

    void put_Volume(long attenuation) override;

    void Run() override;
    void Stop() override;

    double get_CurrentPosition() override;
    double get_StopTime() override { return m_duration; }
    void put_CurrentPosition(double seconds) override;

    bool ReadVolume(float& amplitude, bool& muted);

  private:
    // The session (MediaFoundationSession.cpp).
    bool Open();
    bool Connect(bool& sound);
    void LetGo();
    bool Finish();
    bool OpenSource(const std::string& path);
    bool StartSession(bool& sound);
    void AddBranch(IMFTopology& topology, IMFStreamDescriptor& stream, IMFActivate& renderer);
    void TakeServices();

    // The picture (MediaFoundationOutput.cpp).
    void ShowPicture();

    // Playback and the session's events (MediaFoundationGraph.cpp).
    void Reopen(bool stuck);
    void StartAtNext();
    void NoteStuck();
    void AwaitStop();
    void HandleEvents();
    bool Await(const std::function<bool()>& done, DWORD timeoutMs);

    MediaFoundationRun& m_run;
    const MediaFoundationEntries& m_mf;
    std::string m_path;
    IMFMediaSource* m_source = nullptr;
    IMFPresentationDescriptor* m_presentation = nullptr;
    IMFMediaSession* m_session = nullptr;  // the run's, while this file is its topology
    IMFVideoDisplayControl* m_display = nullptr;
    IMFSimpleAudioVolume* m_volume = nullptr;
    IMFPresentationClock* m_clock = nullptr;
    HWND m_hiddenWindow = nullptr;
    HWND m_target = nullptr;  // where the renderer draws now
    HWND m_owner = nullptr;
    RECT m_picture{};
    bool m_placed = false;
    bool m_visible = true;
    SIZE m_videoSize{};  // the renderer's, where the source's type gives no frame size
    VideoShape m_shape;  // the video stream's, as its source describes it
    std::optional<long> m_attenuation;  // the last level asked for
    double m_duration = 0.0;
    double m_position = 0.0;            // the last known, or the one asked for
    std::optional<double> m_nextStart;  // where the next start goes; else on from here
    bool m_connected = false;
    bool m_running = false;   // playback wants the file playing
    bool m_started = false;   // the session has been started once
    bool m_starting = false;  // started, and the session has not yet said so
    bool m_stopping = false;  // stopping, and the session has not yet said that it stopped
    bool m_stopped = false;   // the session has stopped: a start may follow at once
    ULONGLONG m_stopSince = 0;
    bool m_reused = false;  // the session started a file before this one
    ULONGLONG m_startSince = 0;
    bool m_ended = false;
    bool m_failed = false;
};

}  // namespace zelm
