// The Media Foundation graph's lifetime, its control and position entries, and the session's
// events, taken on the graph's thread whenever playback asks something of it.
#include "platform/win32/MediaFoundationGraph.h"

#include <cstdio>
#include <cstdlib>

namespace zelm {

namespace {

// Handles this thread's sent messages (a renderer may send some) until done() or the time is
// out, or (inputEnds) until input waits in this thread's queue; posted ones, the ticks and the
// input among them, wait.
bool AwaitMessages(const std::function<bool()>& done, DWORD timeoutMs, bool inputEnds = false) {
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    for (;;) {
        if (done())
            return true;
        if (GetTickCount64() >= end || (inputEnds && HIWORD(GetQueueStatus(QS_INPUT)) != 0))
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10,
                                  inputEnds ? QS_SENDMESSAGE | QS_INPUT : QS_SENDMESSAGE);
        MSG message;
        PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

}  // namespace

// COM stays started on this thread for as long as the session lives, whatever the graphs'
// own brackets do.
MediaFoundationRun::~MediaFoundationRun() {
    EndSession();
    if (m_hiddenWindow)
        DestroyWindow(m_hiddenWindow);
    // Media Foundation's shutdown waits for the work on its threads to end, which a stuck
    // session's never does: after one, Media Foundation is left running.
    if (!abandoned)
        mf.shutdown();
    if (m_comStarted)
        CoUninitialize();
}

IMFMediaSession* MediaFoundationRun::Session() {
    if (!m_comStarted)
        m_comStarted = SUCCEEDED(CoInitialize(nullptr));
    if (!m_session && FAILED(mf.createMediaSession(nullptr, &m_session)))
        m_session = nullptr;
    return m_session;
}

HWND MediaFoundationRun::HiddenWindow() {
    if (!m_hiddenWindow)
        m_hiddenWindow = MakeHiddenWindow();
    return m_hiddenWindow;
}

void MediaFoundationRun::Abandon() {
    abandoned = true;
    m_startedOnce = false;
    ReleaseAndClear(m_session);
}

void MediaFoundationRun::EndSession() {
    if (!m_session)
        return;
    bool closed = false;
    const bool closing = SUCCEEDED(m_session->Close());
    if (closing && AwaitMessages(
                       [&] {
                           IMFMediaEvent* event = nullptr;
                           while (!closed &&
                                  SUCCEEDED(m_session->GetEvent(MF_EVENT_FLAG_NO_WAIT, &event)) &&
                                  event) {
                               MediaEventType type = MEUnknown;
                               event->GetType(&type);
                               event->Release();
                               closed = type == MESessionClosed;
                           }
                           return closed;
                       },
                       kAnswerTimeoutMs)) {
        m_session->Shutdown();
        ReleaseAndClear(m_session);
        m_startedOnce = false;
        return;
    }
    Abandon();
}

// The session is left to the next file, stopped and without this file's topology; a session
// that failed this file, or never connected it, is ended, so that the next file gets a new one.
MediaFoundationGraph::~MediaFoundationGraph() {
    if (m_session && (m_failed || !m_connected || !m_run.reuse))
        m_run.EndSession();
    else if (m_session && !Finish()) {
        NoteStuck();
        m_run.Abandon();
    }
    LetGo();
}

// Stops the session if it plays and takes this file's topology out of it; false when it does
// not answer.
bool MediaFoundationGraph::Finish() {
    HandleEvents();
    m_running = false;
    m_nextStart.reset();
    if (m_started && !m_stopped) {
        if (!m_stopping && FAILED(m_session->Stop()))
            return false;
        m_stopping = true;
        if (!Await([this] { return m_stopped; }, kAnswerTimeoutMs))
            return false;
    }
    m_session->ClearTopologies();
    m_session->SetTopology(MFSESSION_SETTOPOLOGY_CLEAR_CURRENT, nullptr);
    return true;
}

bool MediaFoundationGraph::RenderFile(const std::string& path) {
    if (path.empty() || m_session || m_source)
        return false;
    m_path = path;
    m_hiddenWindow = m_run.HiddenWindow();
    m_target = m_hiddenWindow;
    return m_hiddenWindow && Open();
}

void MediaFoundationGraph::Run() {
    HandleEvents();
    if (m_failed || m_running)
        return;
    m_running = true;
    // While a stop is under way, its answer starts playback.
    if (!m_stopping)
        StartAtNext();
}

void MediaFoundationGraph::Stop() {
    HandleEvents();
    if (m_running && m_started && !m_stopping && !m_stopped && !m_failed)
        m_session->Pause();
    m_running = false;
}

double MediaFoundationGraph::get_CurrentPosition() {
    HandleEvents();
    if (m_stopping && GetTickCount64() - m_stopSince > kAnswerTimeoutMs)
        Reopen(true);
    // A session that started a file before and does not start this one cannot take another
    // presentation: this file and the later ones get sessions of their own.
    if (m_starting && m_reused && GetTickCount64() - m_startSince > kAnswerTimeoutMs) {
        m_run.reuse = false;
        Reopen(false);
    }
    if (m_ended || m_failed)
        return m_duration;
    MFTIME time = 0;
    if (m_stopping || m_stopped || m_starting || !m_clock || FAILED(m_clock->GetTime(&time)))
        return m_position;
    m_position = static_cast<double>(time) / k100nsPerSecond;
    // Some sources never say that they ended: their clock runs on past the length.
    if (m_running && m_position >= m_duration) {
        m_ended = true;
        return m_duration;
    }
    return m_position;
}

// The session takes a new start only once it has stopped (a start right after a stop can
// be lost, and the session with it): the start waits for the stop's event. A session that
// has reached the end of its file stops by itself: then it is not asked to stop again.
void MediaFoundationGraph::put_CurrentPosition(double seconds) {
    HandleEvents();
    if (m_failed)
        return;
    m_ended = false;
    m_position = seconds;
    m_nextStart = seconds;
    if (!m_started || m_stopping)
        return;
    if (m_stopped) {
        if (m_running)
            StartAtNext();
        return;
    }
    if (SUCCEEDED(m_session->Stop()))
        AwaitStop();
}

// A session that does not answer (stuck) or cannot start this file is let go and the file
// opened again in a new one, where it was to start, in the same window at the same level.
void MediaFoundationGraph::Reopen(bool stuck) {
    if (stuck)
        NoteStuck();
    m_run.Abandon();
    LetGo();
    m_stopping = m_stopped = m_starting = m_started = false;
    m_target = m_hiddenWindow;
    if (!Open()) {
        m_failed = true;
        return;
    }
    ShowPicture();
    if (m_attenuation)
        put_Volume(*m_attenuation);
    if (m_running && !m_ended)
        StartAtNext();
}

// Starts where put_CurrentPosition asked, else where the file stands.
void MediaFoundationGraph::StartAtNext() {
    PROPVARIANT start;
    PropVariantInit(&start);
    // A file's first start is at its beginning: where a session that played another file
    // stands is not this file's.
    if (!m_started && !m_nextStart)
        m_nextStart = 0.0;
    if (m_nextStart) {
        start.vt = VT_I8;
        start.hVal.QuadPart = static_cast<LONGLONG>(*m_nextStart * k100nsPerSecond);
        m_nextStart.reset();
    }
    m_starting = SUCCEEDED(m_session->Start(&GUID_NULL, &start));
    m_startSince = GetTickCount64();
    m_started = m_started || m_starting;
    m_stopped = m_stopped && !m_starting;
}

// A witness for the tests under wine, whose renderer can deadlock when the clock stops: when
// the environment names a file in ZELM_MEDIA_TRACE, each session that did not answer adds
// a line to it, so that a test can tell that from a fault of ours. Without the variable
// (any normal run) nothing is written.
void MediaFoundationGraph::NoteStuck() {
    m_run.stuck = true;
    const char* path = std::getenv("ZELM_MEDIA_TRACE");
    if (!path)
        return;
    if (std::FILE* file = std::fopen(path, "ab")) {
        std::fputs("a session did not answer\n", file);
        std::fclose(file);
    }
}

void MediaFoundationGraph::AwaitStop() {
    m_stopping = true;
    m_stopSince = GetTickCount64();
}

// Takes every event the session has queued, without waiting.
void MediaFoundationGraph::HandleEvents() {
    if (!m_session)
        return;
    for (;;) {
        IMFMediaEvent* event = nullptr;
        if (FAILED(m_session->GetEvent(MF_EVENT_FLAG_NO_WAIT, &event)) || !event)
            return;
        MediaEventType type = MEUnknown;
        HRESULT status = S_OK;
        UINT32 topologyStatus = 0;
        event->GetType(&type);
        event->GetStatus(&status);
        if (type == MESessionTopologyStatus)
            event->GetUINT32(MF_EVENT_TOPOLOGY_STATUS, &topologyStatus);
        event->Release();
        if (FAILED(status)) {
            // A file that cannot go on counts as ended, so that playback moves on.
            m_failed = true;
            continue;
        }
        switch (type) {
            case MESessionTopologyStatus:
                if (topologyStatus == MF_TOPOSTATUS_READY)
                    m_connected = true;
                break;
            case MESessionStarted:
                m_starting = false;
                m_run.NoteStarted();
                break;
            case MEEndOfPresentation:
                // An end from before a new start is not the new start's end.
                if (!m_stopping && !m_starting)
                    m_ended = true;
                // The session now stops by itself and says so with MESessionEnded.
                if (!m_stopping)
                    AwaitStop();
                break;
            case MESessionStopped:
            case MESessionEnded:
                m_stopping = false;
                m_stopped = true;
                if (m_running && m_nextStart)
                    StartAtNext();
                else if (type == MESessionEnded && !m_starting)
                    m_ended = true;
                break;
            default:
                break;
        }
    }
}

// Handles events until done() or the time is out. After a session got stuck, Media Foundation
// may read nothing more in this process (wine's does not), and each read and build would hold
// the window's thread for its whole bound, the saver's input with it, where no hang watch ends
// the saver (a password due): input then ends the wait, and the file counts as unreadable.
bool MediaFoundationGraph::Await(const std::function<bool()>& done, DWORD timeoutMs) {
    return AwaitMessages(
        [&] {
            HandleEvents();
            return done();
        },
        timeoutMs, m_run.stuck);
}

}  // namespace zelm
