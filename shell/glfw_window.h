/*
 * Lets code that knows only the abstract window interface drive a GLFW window, while code that
 * calls GLFW directly can still get the raw handle.
 */
#pragma once
// The viewer's window over GLFW: the one implementation of ViewerWindow the program runs with.

#include "app/viewer_window.h"

struct GLFWwindow;

class GlfwViewerWindow final : public ViewerWindow {
public:
    explicit GlfwViewerWindow(GLFWwindow* window) : window_(window) {}
    GLFWwindow* handle() const { return window_; }

    void setTitle(const std::string& utf8Title) override;
    void setPosition(int32_t x, int32_t y) override;
    void setSize(int32_t width, int32_t height) override;
    void setMinimumSize(int32_t width, int32_t height) override;
    void show() override;
    void focus() override;
    void requestClose() override;

    WindowSize size() const override;
    WindowSize framebufferSize() const override;
    FrameExtents frameExtents() const override;
    std::optional<WindowSize> screenSize() const override;
    std::optional<ScreenArea> workArea() const override;

private:
    // Borrowed: this class neither creates nor destroys it, so it must outlive every call made
    // through here.
    GLFWwindow* window_;
};
