// The window a hosted saver plays in on X11: a plain black child of the host's window, on a
// connection of its own. Only our own window's structure is watched (its destruction with the
// host's); the host window gets no input selected, and nothing is grabbed or warped.
#pragma once

#include <QSocketNotifier>
#include <QTimer>
#include <functional>
#include <memory>

#include "hosted/HostedSaver.h"

struct _XDisplay;

namespace zelm {

class QtHostedPlatform : public IHostedPlatform {
  public:
    // onTick: the saver's tick; onGone: the host window (and so ours) was destroyed. Made
    // before the application object, so that the host window is looked at first.
    QtHostedPlatform(std::function<void()> onTick, std::function<void()> onGone);
    ~QtHostedPlatform() override;

    // Opens the connection of our own; false when there is no X display.
    bool Connect();
    bool OpenHost(WindowHandle host) override;
    // Needs the application object (its event loop reads our connection).
    bool MakeWindow() override;
    WindowHandle Handle() override { return static_cast<WindowHandle>(m_window); }
    Size HostSize() override;
    void Resize(Size size) override;
    bool OnPrimaryMonitor() override;
    void SetTimer(int milliseconds) override { m_timer.start(milliseconds); }

  private:
    void SetHandlers();
    void ReadEvents();

    std::function<void()> m_onGone;
    _XDisplay* m_display = nullptr;
    unsigned long m_host = 0;
    unsigned long m_window = 0;
    QTimer m_timer;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

}  // namespace zelm
