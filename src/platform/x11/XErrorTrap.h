// X errors as answers, not crashes. Xlib's default error handler ends the whole process, and a
// window can go away under us at any time (an owner destroyed first, a handle from the command
// line that names no window, mpv replacing its window).
#pragma once

struct _XDisplay;

namespace zelm {

// Sets the handler that ignores X errors. mpv puts Xlib's default handler back whenever a
// player closes, so call it again before each group of requests.
void IgnoreXErrors();

// Brackets a group of requests on one connection: the ignoring handler is set at the start,
// and the requests are synced at the end while it is still in place.
class XErrorTrap {
  public:
    explicit XErrorTrap(_XDisplay* display);
    ~XErrorTrap();
    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;

  private:
    _XDisplay* m_display;
};

}  // namespace zelm
