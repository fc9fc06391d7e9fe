// The media-graph seam: the service that plays one file into a video window, split into the
// interfaces playback asks for.
//
// It keeps the shape of a COM media graph on purpose. On Windows the adapter is the platform's
// own media graph, the interfaces one for one; on Linux it translates to one libmpv player. Do
// not reshape it to suit one player: the playback logic, its order of calls and its tests are
// written against this shape.
//
// Rules for every adapter:
// - All calls come from the user-interface thread, one graph per file; a graph is built,
//   queried, run, stopped and released in that order and never reused for another file.
// - Each interface pointer handed out holds one reference; Release gives it back, and the last
//   Release destroys the graph (an adapter may keep its player for the next graph).
// - No call throws; a call that cannot do its work does nothing (only the build reports failure).
// - Positions and times are in seconds; sizes and positions of the video window in pixels, in
//   the owner window's client coordinates.
#pragma once

#include <string>

#include "base/WindowHandle.h"

namespace zelm {

// Window styles handed to the video window.
inline constexpr long kWsChild = 0x40000000;
inline constexpr long kWsVisible = 0x10000000;
inline constexpr long kWsClipSiblings = 0x04000000;
inline constexpr long kSaverVideoStyle = kWsChild | kWsClipSiblings;  // 0x44000000
inline constexpr long kPreviewVideoStyle = kWsChild | kWsVisible;     // 0x50000000

// Attenuation in hundredths of a decibel: 0 is full level, this is silence.
inline constexpr long kSilentVolume = -10000;

class IGraphObject {
  public:
    // Gives back one reference; the object may be gone afterwards.
    virtual void Release() = 0;

  protected:
    ~IGraphObject() = default;
};

class IBasicVideo : public virtual IGraphObject {
  public:
    // The video's own size in pixels; width and height stay as they were when there is none.
    virtual void GetVideoSize(long& width, long& height) = 0;
};

class IVideoWindow : public virtual IGraphObject {
  public:
    // Makes the video window a child of owner, at its current position; 0 detaches it (hidden).
    virtual void put_Owner(WindowHandle owner) = 0;
    // Where input over the picture goes: it must reach this window (the owner) in the end.
    virtual void put_MessageDrain(WindowHandle drain) = 0;
    // kWs* bits; kWsVisible shows the window at once, without it the window shows on Run.
    virtual void put_WindowStyle(long style) = 0;
    // The picture's box in the owner's client coordinates; a size below 1 shows no picture.
    virtual void SetWindowPosition(long left, long top, long width, long height) = 0;
    virtual void put_Visible(bool visible) = 0;
    // Hides (true) or shows the pointer while it is over the picture.
    virtual void HideCursor(bool hide) = 0;
};

class IBasicAudio : public virtual IGraphObject {
  public:
    // Attenuation in hundredths of a decibel, 0 (full level) to kSilentVolume (silence).
    virtual void put_Volume(long attenuation) = 0;
};

class IMediaControl : public virtual IGraphObject {
  public:
    // Starts or resumes playing (and shows the video window if it has an owner).
    virtual void Run() = 0;
    // Pauses; the picture stays where it is.
    virtual void Stop() = 0;
};

class IMediaPosition : public virtual IGraphObject {
  public:
    // Seconds from the start. A file that has played to its end reports its stop time exactly,
    // so that playback sees the end; a position that is not a number never counts as the end.
    virtual double get_CurrentPosition() = 0;
    // The file's length in seconds; infinity while a stream's length is not known.
    virtual double get_StopTime() = 0;
    // Seeks; 0 after the end plays the file again from the start.
    virtual void put_CurrentPosition(double seconds) = 0;
};

class IGraphBuilder : public virtual IGraphObject {
  public:
    // Builds the graph for one file (a full path) and returns when it is loaded and its video
    // size is known, or has failed; false when the file cannot be played. Nothing plays yet.
    virtual bool RenderFile(const std::string& path) = 0;
    // After a RenderFile that returned true: whether the graph plays only some of the file's
    // streams, one it has no decoder for left out (DirectShow's success codes
    // VFW_S_PARTIAL_RENDER and VFW_S_VIDEO_NOT_RENDERED), so that another player may do better.
    virtual bool RenderedInPart() { return false; }
    // Each returns a new reference, or null when the graph does not offer the interface.
    virtual IBasicVideo* QueryBasicVideo() = 0;
    virtual IVideoWindow* QueryVideoWindow() = 0;
    virtual IBasicAudio* QueryBasicAudio() = 0;
    virtual IMediaControl* QueryMediaControl() = 0;
    virtual IMediaPosition* QueryMediaPosition() = 0;
};

class IMediaService {
  public:
    virtual ~IMediaService() = default;
    // Brackets each graph's life on the calling thread; balanced by playback.
    virtual void CoInitialize() = 0;
    virtual void CoUninitialize() = 0;
    // A new, empty graph, or null on failure.
    virtual IGraphBuilder* CreateFilterGraph() = 0;
    // Asks that the current graph's picture stay on screen where it is until the next graph of
    // this service runs: the hide and detach that end the current graph wait until then, or
    // until the next build fails. Between two files of a list the screen then never goes
    // black. A service that cannot do this does nothing.
    virtual void KeepPictureForNextFile() {}
    // Tells the service that the graphs it builds from now on play at silence (the volume is
    // fixed for a run): they need open no sound output at all. Asked before each build. A
    // service that cannot do this does nothing; the graph's volume silences it anyway.
    virtual void PlayWithoutSound() {}
    // No graph will be made in this run (the play list has nothing to play): what the service
    // keeps ready for graphs (a player process) can go. A service with nothing of that kind does
    // nothing.
    virtual void NothingToPlay() {}
};

}  // namespace zelm
