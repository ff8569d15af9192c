/*
 * Carries out the viewer's window requests through GLFW on one stored handle. Setters forward at
 * once and keep no copy, and queries ask GLFW afresh, so answers follow the user's own resizing.
 * Screen queries concern the primary monitor, wherever the window is.
 */
#include "shell/glfw_window.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace {

const GLFWvidmode* primaryVideoMode(GLFWmonitor* monitor) {
    return monitor ? glfwGetVideoMode(monitor) : nullptr;
}

}  // namespace

void GlfwViewerWindow::setTitle(const std::string& utf8Title) {
    glfwSetWindowTitle(window_, utf8Title.c_str());
}

void GlfwViewerWindow::setPosition(int32_t x, int32_t y) { glfwSetWindowPos(window_, x, y); }

void GlfwViewerWindow::setSize(int32_t width, int32_t height) {
    glfwSetWindowSize(window_, width, height);
}

void GlfwViewerWindow::setMinimumSize(int32_t width, int32_t height) {
    // Both must be 0 or less to lift the limit: (0, 300) still holds the height to 300.
    const bool lifted = width <= 0 && height <= 0;
    glfwSetWindowSizeLimits(window_, lifted ? GLFW_DONT_CARE : width,
                            lifted ? GLFW_DONT_CARE : height, GLFW_DONT_CARE, GLFW_DONT_CARE);
}

void GlfwViewerWindow::show() { glfwShowWindow(window_); }

void GlfwViewerWindow::focus() { glfwFocusWindow(window_); }

// Only raises GLFW's close flag; the window itself is not destroyed here.
void GlfwViewerWindow::requestClose() { glfwSetWindowShouldClose(window_, GLFW_TRUE); }

WindowSize GlfwViewerWindow::size() const {
    WindowSize s;
    glfwGetWindowSize(window_, &s.width, &s.height);
    return s;
}

// In pixels, where size() is in screen coordinates: on a scaled display the two can differ.
WindowSize GlfwViewerWindow::framebufferSize() const {
    WindowSize s;
    glfwGetFramebufferSize(window_, &s.width, &s.height);
    return s;
}

FrameExtents GlfwViewerWindow::frameExtents() const {
    FrameExtents e{0, 0, 0, 0};
    glfwGetWindowFrameSize(window_, &e.left, &e.top, &e.right, &e.bottom);
    return e;
}

std::optional<WindowSize> GlfwViewerWindow::screenSize() const {
    const GLFWvidmode* mode = primaryVideoMode(glfwGetPrimaryMonitor());
    if (!mode) return std::nullopt;
    return WindowSize{mode->width, mode->height};
}

std::optional<ScreenArea> GlfwViewerWindow::workArea() const {
    GLFWmonitor* monitor = glfwGetPrimaryMonitor();
    const GLFWvidmode* mode = primaryVideoMode(monitor);
    if (!mode) return std::nullopt;
    // The whole screen stands unless GLFW reports a non-empty area: {0, 40, 1920, 1040} would
    // replace {0, 0, 1920, 1080}.
    ScreenArea area{0, 0, mode->width, mode->height};
    int x = 0, y = 0, width = 0, height = 0;
    glfwGetMonitorWorkarea(monitor, &x, &y, &width, &height);
    if (width > 0 && height > 0) area = {x, y, width, height};
    return area;
}
