// Which display system the windows go to. The platform's window rules need X11: a program
// places and centres its own windows, a caption-less window moves by its background, and
// other programs list and read its windows. Wayland allows none of these to a client, so the
// stand-in runs on X11 wherever an X display answers (a Wayland desktop with Xwayland
// included), and on Wayland only where nothing else is there.
#include <QByteArray>

#include <cstdio>

#include <X11/Xlib.h>

#include "user/UserInternal.h"

namespace standin::user {

namespace {

bool XDisplayAnswers() {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) return false;
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    XCloseDisplay(d);
    return true;
}

}  // namespace

void ChooseDisplaySystem() {
    // A platform named by the caller stays, unless it is Wayland (a desktop may name it for
    // every program): offscreen for a program nobody sees, xcb, the tests' own choices.
    const QByteArray named = qgetenv("QT_QPA_PLATFORM");
    if (!named.isEmpty() && !named.startsWith("wayland")) return;
    if (XDisplayAnswers()) {
        qputenv("QT_QPA_PLATFORM", "xcb");
        return;
    }
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) return;
    qputenv("QT_QPA_PLATFORM", "wayland");
    std::fprintf(stderr,
                 "stand-in user: Wayland without X11: windows open where the desktop puts them, "
                 "do not move by their background, and other programs cannot read them\n");
}

}  // namespace standin::user
