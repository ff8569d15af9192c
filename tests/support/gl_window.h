#pragma once
// A real window with the viewer's OpenGL 3.3 core context and display program, for tests that
// draw through the GPU and read the pixels back. It becomes the viewer's window while it lives.

#include <cstdint>
#include <memory>
#include <vector>

#include "decode/frame_image.h"
#include "render/display_resources.h"
#include "tests/support/fixtures.h"

struct GLFWwindow;
class GlfwViewerWindow;

struct RgbaPixel {
    int r, g, b, a;
};

struct TestGlWindow {
    // A visible window of `width` x `height` units; `ready` is false when there is no display
    // or no 3.3 core context (the test should then skip).
    TestGlWindow(int width, int height);
    ~TestGlWindow();
    TestGlWindow(const TestGlWindow&) = delete;
    TestGlWindow& operator=(const TestGlWindow&) = delete;

    bool ready = false;
    // Waits (bounded) until the framebuffer has the new size; false if it never came.
    [[nodiscard]] bool resize(int width, int height);
    // The back buffer's pixel at (x, y), y counted from the top row, as drawn so far.
    RgbaPixel pixel(int x, int y) const;
    // The whole back buffer, rows top to bottom, RGBA8.
    std::vector<uint8_t> readBack(int& width, int& height) const;
    void fill(float r, float g, float b);  // clears the whole back buffer to a colour

    GLFWwindow* handle = nullptr;
    std::unique_ptr<GlfwViewerWindow> window;  // the viewer's window while this lives
    DisplayResources gpu;                      // the display program, drawn with as the shell does
};

// Replaces the viewer's sequence by frames given directly, as if each had been decoded and
// cached: frame i is `frames[i]`, and nativeWidth/Height come from frame 0 when it is valid.
void openCachedFrames(std::vector<FrameImage> frames);
// A valid frame holding the test image's pixels.
FrameImage frameFrom(const TestImage& image);
