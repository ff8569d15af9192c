#pragma once
// A window that records what the viewer told it and answers with a screen of the test's
// choosing, so the title, sizing and placement rules run without a display. It becomes the
// viewer's window while it lives. A size set is the size read back, as under a window system
// that grants it at once.

#include <optional>
#include <string>
#include <vector>

#include "app/viewer_window.h"

class RecordingWindow final : public ViewerWindow {
public:
    struct Placement {
        int32_t x, y, width, height;  // the client area
    };

    RecordingWindow(WindowSize screen, ScreenArea workArea, FrameExtents frame,
                    WindowSize client = {320, 290});
    ~RecordingWindow() override;

    // What it was told, in order.
    std::vector<std::string> titles;
    std::vector<WindowSize> sizesSet;
    std::vector<WindowSize> minimumSizes;  // 0 x 0: the limit lifted
    bool shown = false, focused = false, closeRequested = false;

    // Where the client area stands now and how large it is.
    Placement placement() const { return {x_, y_, size_.width, size_.height}; }
    std::string title() const { return titles.empty() ? std::string() : titles.back(); }

    void setTitle(const std::string& utf8Title) override { titles.push_back(utf8Title); }
    void setPosition(int32_t x, int32_t y) override {
        x_ = x;
        y_ = y;
    }
    void setSize(int32_t width, int32_t height) override;
    void setMinimumSize(int32_t width, int32_t height) override {
        minimumSizes.push_back({width, height});
    }
    void show() override { shown = true; }
    void focus() override { focused = true; }
    void requestClose() override { closeRequested = true; }

    WindowSize size() const override { return size_; }
    WindowSize framebufferSize() const override { return size_; }
    FrameExtents frameExtents() const override { return frame_; }
    std::optional<WindowSize> screenSize() const override { return screen_; }
    std::optional<ScreenArea> workArea() const override { return workArea_; }

private:
    WindowSize screen_;
    ScreenArea workArea_;
    FrameExtents frame_;
    WindowSize size_;
    int32_t x_ = 0, y_ = 0;
};
