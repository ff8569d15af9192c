/*
 * Gives a test a real GLFW window with an OpenGL context and fills the viewer's frame cache
 * without decoding a file. The constructor installs the window in the global gViewer, makes its
 * context current and builds the display program; the destructor undoes this while the context
 * still exists. Drawing and read-back both use the back buffer of the current context, and rows
 * are flipped so that y counts from the top. openCachedFrames works on gViewer alone and needs no
 * TestGlWindow.
 */
#include "tests/support/gl_window.h"

#include <epoxy/gl.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "app/frames.h"
#include "app/viewer_state.h"
#include "cache/frame_cache.h"
#include "render/gpu.h"
#include "shell/glfw_window.h"
#include "tests/support/window_harness.h"

namespace {

// One connection to the display for the whole test program: opening and closing it for every
// test now and then failed to connect on a busy shared display.
bool initialiseGlfwOnce() {
    // The lambda runs on the first call alone and its result is kept, so a failed start is not
    // tried again by later tests.
    static const bool initialised = [] {
        // Set before glfwInit so that errors during initialisation are printed too.
        glfwSetErrorCallback([](int code, const char* text) {
            std::fprintf(stderr, "GLFW error %d: %s\n", code, text);
        });
        if (!std::getenv("DISPLAY") || !glfwInit()) return false;
        std::atexit(glfwTerminate);
        return true;
    }();
    return initialised;
}

}  // namespace

// Each early return leaves `ready` false. The destructor looks at `handle` instead, so a window
// whose later set-up failed is still cleaned up.
TestGlWindow::TestGlWindow(int width, int height) {
    if (!initialiseGlfwOnce()) return;
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    handle = glfwCreateWindow(width, height, "Kinetto test", nullptr, nullptr);
    if (!handle) return;
    window = std::make_unique<GlfwViewerWindow>(handle);
    gViewer.window = window.get();
    // The version query and the display program below need a current context.
    glfwMakeContextCurrent(handle);
    // Buffer swaps do not wait for the screen's refresh.
    glfwSwapInterval(0);
    // epoxy codes the version as major * 10 + minor, so 33 is OpenGL 3.3.
    if (epoxy_gl_version() < 33 || !createDisplayProgram(gpu)) return;
    ready = resize(width, height);
}

TestGlWindow::~TestGlWindow() {
    if (!handle) return;
    // Cache and display resources go before the window, since destroying the window destroys its
    // context.
    clearFrameCache(shownClip());
    releaseDisplayResources(gpu);
    glfwDestroyWindow(handle);
    gViewer.window = nullptr;
}

bool TestGlWindow::resize(int width, int height) {
    glfwSetWindowSize(handle, width, height);
    const auto end =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(patientSeconds);
    for (;;) {
        // The new size arrives as an event, so events are polled before each reading.
        glfwPollEvents();
        int w = 0, h = 0;
        glfwGetFramebufferSize(handle, &w, &h);
        if (w == width && h == height) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::vector<uint8_t> TestGlWindow::readBack(int& width, int& height) const {
    glfwGetFramebufferSize(handle, &width, &height);
    std::vector<uint8_t> bottomUp(static_cast<size_t>(width) * height * 4);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    std::vector<uint8_t> topDown(bottomUp.size());
    size_t row = static_cast<size_t>(width) * 4;
    // OpenGL's first row is the bottom one: with a height of 3, output row 0 comes from row 2.
    for (int y = 0; y < height; ++y)
        std::copy_n(&bottomUp[(height - 1 - y) * row], row, &topDown[y * row]);
    return topDown;
}

RgbaPixel TestGlWindow::pixel(int x, int y) const {
    int width = 0, height = 0;
    glfwGetFramebufferSize(handle, &width, &height);
    uint8_t p[4] = {};
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, height - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2], p[3]};
}

void TestGlWindow::fill(float r, float g, float b) {
    int width = 0, height = 0;
    glfwGetFramebufferSize(handle, &width, &height);
    glViewport(0, 0, width, height);
    glClearColor(r, g, b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

void openCachedFrames(std::vector<FrameImage> frames) {
    ViewerState& v = gViewer;
    clearFrameCache(shownClip());
    shownClip(v).framePaths.assign(frames.size(),
                                   std::string("/nonexistent/cached-by-the-test.png"));
    shownClip(v).frameCount = static_cast<int32_t>(frames.size());
    v.currentFrame = 0;
    v.inFrame = 0;
    // The last frame is inclusive: 5 frames give 4, an empty list gives -1.
    v.outFrame = shownClip(v).frameCount - 1;
    // Cleared first, so that an empty list or an invalid frame 0 does not keep the previous
    // sequence's size.
    shownClip(v).nativeWidth = shownClip(v).nativeHeight = 0;
    if (!frames.empty() && frames[0].valid) {
        shownClip(v).nativeWidth = frames[0].width;
        shownClip(v).nativeHeight = frames[0].height;
        shownClip(v).nativeFormat = frames[0].format;
    }
    // Moves the images out, which is why frame 0's size is read above.
    for (size_t i = 0; i < frames.size(); ++i)
        storeFrame(shownClip(v).cache, static_cast<int32_t>(i), std::move(frames[i]), false);
}

FrameImage frameFrom(const TestImage& image) {
    FrameImage frame;
    frame.pixels = image.rgba;
    frame.width = image.width;
    frame.height = image.height;
    frame.format = PixelFormat::Rgba8;
    frame.valid = true;
    return frame;
}
