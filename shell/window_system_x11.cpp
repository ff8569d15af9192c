// The X11 back end of shell/window_system.h: the one file of the viewer that calls Xlib.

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

#include <cstdio>

#include "platform/platform.h"
#include "platform/wake_signal.h"
#include "shell/press_times.h"
#include "shell/window_system.h"

// GLFW names the platform it runs on from 3.4; a 3.3 library built with X11 runs on X11 alone.
#define KINETTO_GLFW_NAMES_ITS_PLATFORM \
    (GLFW_VERSION_MAJOR > 3 || (GLFW_VERSION_MAJOR == 3 && GLFW_VERSION_MINOR >= 4))

namespace {

using WireConverter = Bool (*)(Display*, XEvent*, xEvent*);

class X11WindowSystem;
// The back end whose hooks are installed: Xlib calls them as plain functions.
X11WindowSystem* hooked = nullptr;

int onDisplayLost(Display* display) {
    std::fprintf(stderr, "[GLFW] Lost the connection to the display %s\n",
                 display ? DisplayString(display) : "");
    endProcessNow(1);
}

class X11WindowSystem final : public WindowSystem {
public:
    X11WindowSystem(Display* display, Window window) : display_(display), window_(window) {
        hooked = this;
        // The stamps are noted as Xlib reads the presses off GLFW's connection.
        previousConverter_ = XESetWireToEvent(display_, ButtonPress, notePressAsRead);
        // GLFW 3.3 wakes its event wait from another thread by sending an event through the
        // display connection it waits on, and Xlib reads every event waiting on the connection
        // into its queue as it flushes that send: a worker's wake-up could take its own event,
        // and a key typed at that moment, from under the main thread sleeping on the
        // connection, which then slept on with both queued (glfw#1281; 3.4 wakes through a
        // pipe). A paused viewer waits without a limit, so the key came only with the next
        // event. Here no other thread touches the connection: they raise a signal of the
        // process's own, and the main thread waits on both.
        routeMainLoopWake(raiseWakeUp);
    }

    ~X11WindowSystem() override {
        if (previousConverter_) XESetWireToEvent(display_, ButtonPress, previousConverter_);
        if (watcher_) XCloseDisplay(watcher_);
        if (hooked == this) hooked = nullptr;
    }

    void waitForEventsOrWake(double seconds) override {
        // Events Xlib has read already wait in its queue, not on the connection.
        if (XPending(display_) > 0) return;
        waitForInputOrWakeUp(ConnectionNumber(display_), seconds);
    }

    double pressTimeMs(int glfwButton, double nowMs) override {
        return takePressMs(stamps_, glfwButton, nowMs);
    }

    void eventsHandled() override { forgetUnhandledPresses(stamps_); }

    // The window's destruction reaches GLFW's connection too, but GLFW drops the event. A second
    // connection of our own asks to hear of it, and is read without disturbing GLFW's queue.
    void watchFaults() override {
        // Process-wide, so it serves GTK's connection as well as GLFW's.
        XSetIOErrorHandler(onDisplayLost);
        if (watcher_) return;
        watcher_ = XOpenDisplay(DisplayString(display_));
        if (!watcher_) return;
        XErrorHandler previous = XSetErrorHandler(onWatchError);
        XSelectInput(watcher_, window_, StructureNotifyMask);
        XSync(watcher_, False);
        XSetErrorHandler(previous);
    }

    bool windowDestroyedElsewhere() override {
        if (!watcher_ || destroyed_) return destroyed_;
        XSync(watcher_, False);
        while (XPending(watcher_) > 0) {
            XEvent event;
            XNextEvent(watcher_, &event);
            if (event.type == DestroyNotify && event.xdestroywindow.window == window_)
                destroyed_ = true;
        }
        return destroyed_;
    }

private:
    // Runs inside Xlib as it reads an event off the connection, after Xlib's own conversion.
    static Bool notePressAsRead(Display* display, XEvent* event, xEvent* wire) {
        if (!hooked) return False;
        const Bool converted = hooked->previousConverter_(display, event, wire);
        if (converted && event->type == ButtonPress)
            notePressRead(hooked->stamps_, event->xbutton.button,
                          static_cast<uint32_t>(event->xbutton.time));
        return converted;
    }

    // Only while the watch is set up: the window may be gone already.
    static int onWatchError(Display*, XErrorEvent* error) {
        if (hooked && error->resourceid == hooked->window_) hooked->destroyed_ = true;
        return 0;
    }

    Display* display_;
    Window window_;
    WireConverter previousConverter_ = nullptr;
    PressStamps stamps_;
    Display* watcher_ = nullptr;  // the connection that watches the window's destruction
    bool destroyed_ = false;
};

}  // namespace

std::unique_ptr<WindowSystem> connectX11WindowSystem(GLFWwindow* window) {
#if KINETTO_GLFW_NAMES_ITS_PLATFORM
    if (glfwGetPlatform() != GLFW_PLATFORM_X11) return nullptr;
#endif
    Display* display = glfwGetX11Display();
    if (!display || !window) return nullptr;
    return std::make_unique<X11WindowSystem>(display, glfwGetX11Window(window));
}
