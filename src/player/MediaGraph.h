// The media-graph service that plays one file into a video window, split into the interfaces
// playback asks for. Each interface pointer holds one reference; Release gives it back.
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
    virtual void put_Owner(WindowHandle owner) = 0;  // 0 detaches the video window
    virtual void put_MessageDrain(WindowHandle drain) = 0;
    virtual void put_WindowStyle(long style) = 0;
    virtual void SetWindowPosition(long left, long top, long width, long height) = 0;
    virtual void put_Visible(bool visible) = 0;
    virtual void HideCursor(bool hide) = 0;
};

class IBasicAudio : public virtual IGraphObject {
  public:
    virtual void put_Volume(long attenuation) = 0;  // 0 to -10000
};

class IMediaControl : public virtual IGraphObject {
  public:
    virtual void Run() = 0;
    virtual void Stop() = 0;
};

class IMediaPosition : public virtual IGraphObject {
  public:
    virtual double get_CurrentPosition() = 0;  // seconds
    virtual double get_StopTime() = 0;         // seconds
    virtual void put_CurrentPosition(double seconds) = 0;
};

class IGraphBuilder : public virtual IGraphObject {
  public:
    // Builds the graph for one file; false when the file cannot be played.
    virtual bool RenderFile(const std::string& path) = 0;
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
    virtual void CoInitialize() = 0;
    virtual void CoUninitialize() = 0;
    // A new, empty graph, or null on failure.
    virtual IGraphBuilder* CreateFilterGraph() = 0;
};

}  // namespace zelm
