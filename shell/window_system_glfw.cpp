// The choice of the window system's back end, the main loop's wake, and the back end for any
// window system but X11: GLFW's own wait and wake.

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <atomic>
#include <cmath>
#include <mutex>

#include "shell/window_system.h"

namespace {

std::atomic<void (*)()> wakeRoute{nullptr};

// Raised by a wake, cleared by the wait that answers it.
std::atomic<bool> wakeRaised{false};
// GLFW's empty event may be posted from any thread, but not once GLFW is terminated: the
// gate keeps the two apart for the moment a post takes.
std::mutex postGate;
bool posting = false;

void postEmptyEvent() {
    wakeRaised = true;
    std::lock_guard<std::mutex> lock(postGate);
    if (posting) glfwPostEmptyEvent();
}

class GlfwWindowSystem final : public WindowSystem {
public:
    GlfwWindowSystem() {
        {
            std::lock_guard<std::mutex> lock(postGate);
            posting = true;
        }
        routeMainLoopWake(postEmptyEvent);
    }
    ~GlfwWindowSystem() override {
        std::lock_guard<std::mutex> lock(postGate);
        posting = false;
    }

    // A wake raised before the wait posted an event that ends it at once, but it may have
    // come before the last events were handled: it is answered without a wait.
    void waitForEventsOrWake(double seconds) override {
        if (wakeRaised.exchange(false)) return;
        if (std::isinf(seconds))
            glfwWaitEvents();
        else if (seconds > 0)
            glfwWaitEventsTimeout(seconds);
        wakeRaised = false;
    }

    // No stamps: a press happened when it is handled.
    double pressTimeMs(int, double nowMs) override { return nowMs; }
    void eventsHandled() override {}
    void watchFaults() override {}
    bool windowDestroyedElsewhere() override { return false; }
};

}  // namespace

std::unique_ptr<WindowSystem> connectWindowSystem(GLFWwindow* window) {
#if KINETTO_GLFW_X11
    if (std::unique_ptr<WindowSystem> x11 = connectX11WindowSystem(window)) return x11;
#else
    (void)window;
#endif
    return std::make_unique<GlfwWindowSystem>();
}

void wakeMainLoop() {
    if (void (*wake)() = wakeRoute.load()) wake();
}

void routeMainLoopWake(void (*wake)()) { wakeRoute = wake; }
