/*
 * Replaces Xlib's process-wide error handler with one that discards errors; it stays installed
 * after a trap ends.
 */
#include "platform/x11/XErrorTrap.h"

#include <X11/Xlib.h>

namespace zelm {

namespace {
int IgnoreXError(Display*, XErrorEvent*) {
    return 0;
}
}  // namespace

void IgnoreXErrors() {
    XSetErrorHandler(IgnoreXError);
}

XErrorTrap::XErrorTrap(_XDisplay* display) : m_display(display) {
    IgnoreXErrors();
}

XErrorTrap::~XErrorTrap() {
    XSync(m_display, False);
}

}  // namespace zelm
