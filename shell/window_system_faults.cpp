#include "shell/window_system_faults.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <X11/Xlib.h>

#include <cstdio>

#include "platform/platform.h"

namespace {

// The window's destruction reaches GLFW's connection too, but GLFW drops the event. A second
// connection of our own asks to hear of it, and is read without disturbing GLFW's queue.
Display* watcher = nullptr;
Window watchedWindow = 0;
bool destroyed = false;

int onDisplayLost(Display* display) {
    std::fprintf(stderr, "[GLFW] Lost the connection to the display %s\n",
                 display ? DisplayString(display) : "");
    endProcessNow(1);
}

// Only while the watch is set up: the window may be gone already.
int onWatchError(Display*, XErrorEvent* error) {
    if (error->resourceid == watchedWindow) destroyed = true;
    return 0;
}

}  // namespace

void watchWindowSystemFaults(GLFWwindow* window) {
    Display* display = glfwGetX11Display();
    if (!display || !window) return;
    // Process-wide, so it serves GTK's connection as well as GLFW's.
    XSetIOErrorHandler(onDisplayLost);
    watchedWindow = glfwGetX11Window(window);
    watcher = XOpenDisplay(DisplayString(display));
    if (!watcher) return;
    XErrorHandler previous = XSetErrorHandler(onWatchError);
    XSelectInput(watcher, watchedWindow, StructureNotifyMask);
    XSync(watcher, False);
    XSetErrorHandler(previous);
}

bool windowDestroyedElsewhere() {
    if (!watcher || destroyed) return destroyed;
    XSync(watcher, False);
    while (XPending(watcher) > 0) {
        XEvent event;
        XNextEvent(watcher, &event);
        if (event.type == DestroyNotify && event.xdestroywindow.window == watchedWindow)
            destroyed = true;
    }
    return destroyed;
}
