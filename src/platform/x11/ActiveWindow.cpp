#include "platform/x11/ActiveWindow.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace zelm {

WindowHandle ActiveX11Window() {
    // The connection stays open until the next call or the process's end. Read before the
    // dialog's own connection is made, it may be the server's only client then: its close would
    // reset the server under the dialog's start, which can take the dialog's connection with it.
    static Display* kept = nullptr;
    Display* display = XOpenDisplay(nullptr);
    if (kept)
        XCloseDisplay(kept);
    kept = display;
    if (!display)
        return 0;
    WindowHandle active = 0;
    Atom property = XInternAtom(display, "_NET_ACTIVE_WINDOW", True);
    if (property != None) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, DefaultRootWindow(display), property, 0, 1, False,
                               AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
            data && format == 32 && count == 1) {
            active = static_cast<WindowHandle>(*reinterpret_cast<unsigned long*>(data));
        }
        if (data)
            XFree(data);
    }
    return active;
}

}  // namespace zelm
