// The Media Foundation graph on one file, for the tests that drive it under wine from Linux.
//   MediaProbe <file> <attenuation>
// plays the file into a 640 x 480 window at the screen's top-left corner and says, a line each:
//   "built 0|1"                  whether the graph was built (the rest only when it was)
//   "size W H"                   the video's own size
//   "length S"                   the stop time in seconds
//   "volume A M"                 the amplitude and the mute read back after put_Volume
//   "muted M"                    the mute read back after put_Volume(-10000), then the level
//                                is set again
//   "playing S"                  the position has reached half a second
//   "ended S"                    the position has reached the stop time
//   "again S"                    after a rewind to 0, the position has reached half a second
//                                and is short of the end
// and ends with 0, or with 3 after two minutes without the next of these.
//   MediaProbe --builds <file> <count>
// builds the file count times, one graph after another, through the saver's own pair of
// engines (DirectShow, then Media Foundation), and says for each "build N MS": the time from the
// graph's creation to its RenderFile's return, in ms (-1: not built).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/win32/DirectShowMedia.h"
#include "platform/win32/MediaFoundationMedia.h"
#include "player/FallbackMedia.h"

#include "platform/win32/Win32Api.h"

namespace {

using namespace zelm;

void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

HWND MakeWindow() {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = "MediaProbe";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(WS_EX_TOPMOST, windowClass.lpszClassName, "MediaProbe",
                                  WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr,
                                  windowClass.hInstance, nullptr);
    UpdateWindow(window);
    return window;
}

// Handles this thread's messages, as the saver's loop does, until the condition holds: each
// 20 ms, the saver's tick, it is asked again.
template <typename Condition>
bool PumpUntil(Condition condition) {
    const ULONGLONG end = GetTickCount64() + 120000;
    while (!condition()) {
        if (GetTickCount64() >= end)
            return false;
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&message);
        Sleep(20);
    }
    return true;
}

std::string Seconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", seconds);
    return text;
}

int Builds(const char* file, int count) {
    DirectShowMediaService directShow;
    MediaFoundationMediaService mediaFoundation;
    FallbackMediaService media(directShow, mediaFoundation);
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    for (int number = 1; number <= count; ++number) {
        media.CoInitialize();
        LARGE_INTEGER start, end;
        QueryPerformanceCounter(&start);
        IGraphBuilder* graph = media.CreateFilterGraph();
        const bool built = graph->RenderFile(file);
        QueryPerformanceCounter(&end);
        const double ms = static_cast<double>(end.QuadPart - start.QuadPart) * 1000.0 /
                          static_cast<double>(frequency.QuadPart);
        Say("build " + std::to_string(number) + " " + (built ? Seconds(ms) : "-1"));
        graph->Release();
        media.CoUninitialize();
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--builds")
        return Builds(argv[2], std::atoi(argv[3]));
    if (argc != 3)
        return 2;
    const long attenuation = std::atol(argv[2]);
    const HWND window = MakeWindow();
    MediaFoundationMediaService media;
    media.CoInitialize();
    IGraphBuilder* graph = media.CreateFilterGraph();
    const bool built = graph && graph->RenderFile(argv[1]);
    Say(std::string("built ") + (built ? "1" : "0"));
    if (!built) {
        if (graph)
            graph->Release();
        media.CoUninitialize();
        return 0;
    }
    IBasicVideo* video = graph->QueryBasicVideo();
    IVideoWindow* picture = graph->QueryVideoWindow();
    IBasicAudio* audio = graph->QueryBasicAudio();
    IMediaControl* control = graph->QueryMediaControl();
    IMediaPosition* position = graph->QueryMediaPosition();
    long width = 0, height = 0;
    video->GetVideoSize(width, height);
    Say("size " + std::to_string(width) + " " + std::to_string(height));
    Say("length " + Seconds(position->get_StopTime()));

    picture->SetWindowPosition(0, 0, 640, 480);
    picture->put_Owner(static_cast<WindowHandle>(reinterpret_cast<std::intptr_t>(window)));
    float amplitude = -1;
    bool muted = true;
    audio->put_Volume(-10000);
    const bool silent = ReadMediaFoundationVolume(*audio, amplitude, muted) && muted;
    Say(std::string("muted ") + (silent ? "1" : "0"));
    audio->put_Volume(attenuation);
    if (ReadMediaFoundationVolume(*audio, amplitude, muted))
        Say("volume " + Seconds(amplitude) + " " + (muted ? "1" : "0"));
    control->Run();

    double at = 0;
    auto reached = [&](double seconds) {
        at = position->get_CurrentPosition();
        return at >= seconds;
    };
    int result = 3;
    if (PumpUntil([&] { return reached(0.5); })) {
        Say("playing " + Seconds(at));
        if (PumpUntil([&] { return reached(position->get_StopTime()); })) {
            Say("ended " + Seconds(at));
            position->put_CurrentPosition(0.0);
            if (PumpUntil([&] { return reached(0.5) && at < position->get_StopTime(); })) {
                Say("again " + Seconds(at));
                result = 0;
            }
        }
    }
    control->Stop();
    picture->put_Visible(false);
    picture->put_Owner(0);
    video->Release();
    position->Release();
    control->Release();
    audio->Release();
    picture->Release();
    graph->Release();
    media.CoUninitialize();
    DestroyWindow(window);
    return result;
}
