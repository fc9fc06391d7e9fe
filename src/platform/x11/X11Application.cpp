/*
 * Selects Qt's xcb platform and hands out the X connection Qt itself uses, null without an X11
 * application.
 */
#include "platform/x11/X11Application.h"

#include <QtGui/qguiapplication_platform.h>
#include <QApplication>

#include "platform/qt/QtApplication.h"

namespace zelm {

bool EnsureX11Application() {
    // Qt reads this variable while constructing the application; one that already exists keeps its
    // platform.
    if (!QApplication::instance())
        qputenv("QT_QPA_PLATFORM", "xcb");
    return EnsureQtApplication();
}

_XDisplay* QtX11Display() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

xcb_connection_t* QtXcbConnection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

}  // namespace zelm
