#pragma once
// The viewer's one window as the rules beneath the shell see it: what they may tell it and
// what they may ask of it. The shell implements it over the window system (shell/glfw_window.h);
// tests put a recording one in its place (tests/support/recording_window.h), so the title,
// sizing and placement rules run without a display. Main thread only.

#include <cstdint>
#include <optional>
#include <string>

struct WindowSize {
    int32_t width = 0, height = 0;
};
// The window manager's frame around the client area, in window units.
struct FrameExtents {
    int32_t left, top, right, bottom;
};
// A part of the desktop in screen coordinates: a monitor's work area is its screen less the
// task bars and docks.
struct ScreenArea {
    int32_t x, y, width, height;
};

class ViewerWindow {
public:
    virtual ~ViewerWindow() = default;

    virtual void setTitle(const std::string& utf8Title) = 0;
    // The client area's top-left corner, in screen coordinates.
    virtual void setPosition(int32_t x, int32_t y) = 0;
    // The client area's size in window units; the size callback follows.
    virtual void setSize(int32_t width, int32_t height) = 0;
    // The smallest client area the user may resize to; 0 x 0 lifts the limit.
    virtual void setMinimumSize(int32_t width, int32_t height) = 0;
    virtual void show() = 0;
    virtual void focus() = 0;
    // Asks the main loop to end after this turn, as the close box does.
    virtual void requestClose() = 0;

    virtual WindowSize size() const = 0;             // client area, window units
    virtual WindowSize framebufferSize() const = 0;  // client area, pixels
    virtual FrameExtents frameExtents() const = 0;   // 0 on every side without a frame
    // The primary monitor's screen size; none without a monitor.
    virtual std::optional<WindowSize> screenSize() const = 0;
    // The primary monitor's work area (its whole screen when the window manager names none);
    // none without a monitor.
    virtual std::optional<ScreenArea> workArea() const = 0;
};
