#pragma once
// The window system under GLFW, where the viewer needs more of it than GLFW's portable calls:
// how the main loop sleeps and is woken, when each mouse press happened, and the window
// system's own faults. One back end per window system: X11's (shell/window_system_x11.cpp)
// waits on the display's connection and a wake-up of the process's own, reads the presses'
// stamps and watches for the window's destruction and the connection's loss; on any other
// (shell/window_system_glfw.cpp) GLFW's own wait and wake serve, and presses are timed as they
// are handled. Nothing else in the viewer knows which one runs. Main thread only, but for
// wakeMainLoop.

#include <memory>

struct GLFWwindow;

class WindowSystem {
public:
    // Unhooks and closes what the back end added to the window system; before glfwTerminate.
    virtual ~WindowSystem() = default;

    // Sleeps until the window system has events for GLFW, the loop is woken (wakeMainLoop) or
    // `seconds` pass (infinity: no limit). Never polls. GLFW handles the events after it
    // (glfwPollEvents); a back end whose wait is GLFW's may handle them itself.
    virtual void waitForEventsOrWake(double seconds) = 0;
    // When the press of GLFW's `glfwButton` being handled happened, in ms on a clock of the
    // presses' own; `nowMs` is the handling time (clockMs), which a back end without the
    // presses' times answers.
    virtual double pressTimeMs(int glfwButton, double nowMs) = 0;
    // After each glfwPollEvents: every event read so far was handled.
    virtual void eventsHandled() = 0;

    // From now on a lost connection ends the process with one line on standard error and exit
    // code 1, and the window's destruction by another program is watched for. Once every
    // connection to the display (GTK's too) is made.
    virtual void watchFaults() = 0;
    // True once another program has destroyed the window (GLFW goes on answering with the sizes
    // of a window that is gone). May ask the display, so that an event that woke the loop has
    // been seen: once a turn, before anything uses the window.
    virtual bool windowDestroyedElsewhere() = 0;
};

// The back end of the window system GLFW runs on, for its window `window`. After glfwInit and
// the window's creation.
std::unique_ptr<WindowSystem> connectWindowSystem(GLFWwindow* window);

// Wakes the loop's current or next wait: a decode worker with a frame done, the folder watch
// with a new file, a driver's timer. Any thread, at any time, also after the window library
// has been terminated. A worker never touches the window system's connection: the X11 back end
// raises a signal of the process's own, the others GLFW's empty event, which GLFW allows from
// any thread.
void wakeMainLoop();

// For the back ends: `wake` is what wakeMainLoop does from now on. Any thread must be able to
// call it at any time, for the rest of the process.
void routeMainLoopWake(void (*wake)());

// For connectWindowSystem: the X11 back end when GLFW runs on X11, otherwise null. Built only
// where GLFW has X11 (KINETTO_GLFW_X11, set by the build).
std::unique_ptr<WindowSystem> connectX11WindowSystem(GLFWwindow* window);
