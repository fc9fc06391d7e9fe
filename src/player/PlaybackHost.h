// What playback asks of the window that hosts it and of the platform around it.
#pragma once

#include <cstdlib>

#include "base/Geometry.h"
#include "base/WindowHandle.h"

namespace zelm {

// How long a window's end may spend stopping and releasing the media graph before the process
// ends anyway: a graph can hang there (a third-party filter, a renderer that deadlocks).
inline constexpr int kCloseBoundMs = 5000;

class IPlaybackHost {
  public:
    virtual ~IPlaybackHost() = default;
    virtual WindowHandle OwnWindow() = 0;
    // Tells the platform whether a screen saver runs; returns the previous state.
    virtual bool SetScreenSaverRunning(bool running) = 0;
    // The window's timer, close request and the end of the process's event loop.
    virtual void StartTimer() = 0;
    virtual void StopTimer() = 0;
    virtual void RequestClose() = 0;
    virtual void PostQuitMessage(int exitCode) = 0;
};

// The C library's generator: seeded with the time in seconds, numbers from 0 to RAND_MAX.
class IRandom {
  public:
    virtual ~IRandom() = default;
    virtual void SeedWithTime() = 0;
    virtual int Rand() = 0;
    // The largest number Rand returns.
    virtual int RandMax() { return RAND_MAX; }
};

class CLibraryRandom : public IRandom {
  public:
    void SeedWithTime() override;
    int Rand() override;
};

}  // namespace zelm
