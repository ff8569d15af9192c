#include "shell/window_system_faults.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <X11/Xlib.h>

#include <cstdio>

#include "platform/platform.h"
#include "shell/shell_state.h"

// The window's destruction reaches GLFW's connection too, but GLFW drops the event. A second
// connection of our own asks to hear of it, and is read without disturbing GLFW's queue.

namespace {

WindowSystemWatch& watch() { return gShell.windowSystem; }

int onDisplayLost(Display* display) {
    std::fprintf(stderr, "[GLFW] Lost the connection to the display %s\n",
                 display ? DisplayString(display) : "");
    endProcessNow(1);
}

// Only while the watch is set up: the window may be gone already.
int onWatchError(Display*, XErrorEvent* error) {
    if (error->resourceid == watch().watchedWindow) watch().destroyed = true;
    return 0;
}

}  // namespace

void watchWindowSystemFaults(GLFWwindow* window) {
    Display* display = glfwGetX11Display();
    if (!display || !window) return;
    // Process-wide, so it serves GTK's connection as well as GLFW's.
    XSetIOErrorHandler(onDisplayLost);
    WindowSystemWatch& w = watch();
    w.watchedWindow = glfwGetX11Window(window);
    w.watcher = XOpenDisplay(DisplayString(display));
    if (!w.watcher) return;
    XErrorHandler previous = XSetErrorHandler(onWatchError);
    XSelectInput(w.watcher, w.watchedWindow, StructureNotifyMask);
    XSync(w.watcher, False);
    XSetErrorHandler(previous);
}

void stopWatchingWindowSystemFaults() {
    WindowSystemWatch& w = watch();
    if (w.watcher) XCloseDisplay(w.watcher);
    w = WindowSystemWatch{};
}

bool windowDestroyedElsewhere() {
    WindowSystemWatch& w = watch();
    if (!w.watcher || w.destroyed) return w.destroyed;
    XSync(w.watcher, False);
    while (XPending(w.watcher) > 0) {
        XEvent event;
        XNextEvent(w.watcher, &event);
        if (event.type == DestroyNotify && event.xdestroywindow.window == w.watchedWindow)
            w.destroyed = true;
    }
    return w.destroyed;
}
