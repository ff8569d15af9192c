#include "shell/loop_wake.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <X11/Xlib.h>

#include <algorithm>

#include "platform/wake_signal.h"

// GLFW 3.3 wakes its event wait from another thread by sending an event through the display
// connection it waits on, and Xlib reads every event waiting on the connection into its queue
// as it flushes that send: a worker's wake-up could take its own event, and a key typed at that
// moment, from under the main thread sleeping on the connection, which then slept on with both
// queued (glfw#1281; 3.4 wakes through a pipe). A paused viewer waits without a limit, so the key
// came only with the next event, and a loading pass waiting for a worker's frame stalled till
// then. Here no other thread touches the connection: they raise a signal of the process's own,
// and the main thread waits on both.

void wakeMainLoop() { raiseWakeUp(); }

void waitForDisplayOrWake(double seconds) {
    Display* display = glfwGetX11Display();
    if (!display) {  // not on X: the window library's own wait, a short one so a wake is seen
        glfwWaitEventsTimeout(std::min(seconds, 0.005));
        return;
    }
    // Events Xlib has read already wait in its queue, not on the connection.
    if (XPending(display) > 0) return;
    waitForInputOrWakeUp(ConnectionNumber(display), seconds);
}
