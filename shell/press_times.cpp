#include "shell/press_times.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <X11/Xlib.h>
// Xlib's hooks for the events it reads live in its header for extensions, which defines min and
// max as macros: included last, and the macros dropped.
#include <X11/Xlibint.h>
#undef min
#undef max

#include "shell/shell_state.h"

namespace {

using WireConverter = Bool (*)(Display*, XEvent*, xEvent*);

// GLFW's numbers for X's buttons: 1 left, 2 middle, 3 right, and from 8 on its fourth and later
// (4 to 7 are the wheel's).
unsigned xButtonOf(int glfwButton) {
    switch (glfwButton) {
        case 0:
            return 1;
        case 1:
            return 3;
        case 2:
            return 2;
        default:
            return static_cast<unsigned>(glfwButton) + 5;
    }
}

bool wheelButton(unsigned xButton) { return xButton >= 4 && xButton <= 7; }

PressWatch& watch() { return gShell.presses; }

// Runs inside Xlib as it reads an event off the connection, after Xlib's own conversion.
Bool notePressAsRead(Display* display, XEvent* event, xEvent* wire) {
    auto previous = reinterpret_cast<WireConverter>(watch().previousConverter);
    const Bool converted = previous(display, event, wire);
    if (converted && event->type == ButtonPress)
        notePressRead(watch().stamps, event->xbutton.button,
                      static_cast<uint32_t>(event->xbutton.time));
    return converted;
}

}  // namespace

void notePressRead(PressStamps& stamps, unsigned xButton, uint32_t serverMs) {
    if (wheelButton(xButton)) return;
    // A handler that never came for a press (a filtered event) must not let them pile up.
    constexpr size_t mostUnhandled = 64;
    if (stamps.unhandled.size() >= mostUnhandled) stamps.unhandled.erase(stamps.unhandled.begin());
    stamps.unhandled.push_back({xButton, serverMs});
    stamps.newestServerMs = serverMs;
}

double takePressMs(PressStamps& stamps, int glfwButton, double nowMs) {
    const unsigned xButton = xButtonOf(glfwButton);
    uint32_t serverMs = stamps.newestServerMs;
    auto it = stamps.unhandled.begin();
    while (it != stamps.unhandled.end() && it->xButton != xButton) ++it;
    if (it != stamps.unhandled.end()) serverMs = (it++)->serverMs;
    stamps.unhandled.erase(stamps.unhandled.begin(), it);
    if (!stamps.anchored) {
        stamps.anchored = true;
        stamps.anchorServerMs = serverMs;
        stamps.anchorMs = nowMs;
    }
    // The signed difference of the 32-bit times: right across the wrap, for presses less than
    // 24 days apart.
    stamps.anchorMs += static_cast<int32_t>(serverMs - stamps.anchorServerMs);
    stamps.anchorServerMs = serverMs;
    return stamps.anchorMs;
}

void forgetUnhandledPresses(PressStamps& stamps) { stamps.unhandled.clear(); }

void stampPresses() {
    stopStampingPresses();
    Display* display = glfwGetX11Display();
    if (!display) return;
    PressWatch& w = watch();
    w.display = display;
    w.previousConverter =
        reinterpret_cast<void (*)()>(XESetWireToEvent(display, ButtonPress, notePressAsRead));
}

void stopStampingPresses() {
    PressWatch& w = watch();
    if (w.display && w.previousConverter)
        XESetWireToEvent(w.display, ButtonPress,
                         reinterpret_cast<WireConverter>(w.previousConverter));
    w = PressWatch{};
}

double pressTimeMs(int glfwButton, double nowMs) {
    PressWatch& w = watch();
    return w.display ? takePressMs(w.stamps, glfwButton, nowMs) : nowMs;
}

void forgetUnhandledPresses() { forgetUnhandledPresses(watch().stamps); }
