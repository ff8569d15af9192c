#include "app/window.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <algorithm>
#include <cmath>

#include "app/transport.h"
#include "app/viewer_state.h"
#include "cache/frame_cache.h"

namespace {

FrameExtents windowFrameExtents(GLFWwindow* window) {
    FrameExtents e{0, 0, 0, 0};
    glfwGetWindowFrameSize(window, &e.left, &e.top, &e.right, &e.bottom);
    return e;
}

const GLFWvidmode* primaryVideoMode() {
    GLFWmonitor* monitor = glfwGetPrimaryMonitor();
    return monitor ? glfwGetVideoMode(monitor) : nullptr;
}

bool drawable(const FrameImage* frame) { return frame && frame->width > 0 && frame->height > 0; }

}  // namespace

int32_t scaledPanelHeight(int32_t unscaledHeight, int32_t framebufferHeight, int32_t windowHeight) {
    double ratio = windowHeight > 0 ? static_cast<double>(framebufferHeight) / windowHeight : 1.0;
    return static_cast<int32_t>(std::lround(unscaledHeight * ratio));
}

int32_t panelHeightPixels() {
    int32_t unscaled = panelHeightUnits(gViewer.frameCount);
    if (!gViewer.window) return unscaled;
    int winW = 0, winH = 0, fbW = 0, fbH = 0;
    glfwGetWindowSize(gViewer.window, &winW, &winH);
    glfwGetFramebufferSize(gViewer.window, &fbW, &fbH);
    return scaledPanelHeight(unscaled, fbH, winH);
}

float contentScale() {
    if (!gViewer.window) return 1.0f;
    int winW = 0, winH = 0, fbW = 0, fbH = 0;
    glfwGetWindowSize(gViewer.window, &winW, &winH);
    glfwGetFramebufferSize(gViewer.window, &fbW, &fbH);
    return winW > 0 ? static_cast<float>(fbW) / static_cast<float>(winW) : 1.0f;
}

WindowRect openDialogClientSize(FrameExtents frame, bool sequenceLayout) {
    int32_t width = 320 - frame.left - frame.right;
    int32_t height = (sequenceLayout ? 322 : 230) - frame.top - frame.bottom;
    if (width < 240 || height < 120) return {0, 0, 320, sequenceLayout ? 290 : 198};
    return {0, 0, width, height};
}

WindowRect centeredClientRect(int32_t width, int32_t height, FrameExtents frame,
                              int32_t screenWidth, int32_t screenHeight) {
    int32_t x = frame.left + (screenWidth - frame.right - frame.left - width) / 2;
    int32_t y = frame.top + (screenHeight - frame.bottom - frame.top - height) / 2;
    return {x, y, width, height};
}

WindowRect activatedWindowRect(int32_t frameWidth, int32_t frameHeight, int32_t frameCount,
                               int32_t screenWidth, int32_t screenHeight) {
    double scale =
        frameWidth <= screenWidth - 40 ? 1.0 : static_cast<double>(screenWidth - 40) / frameWidth;
    int32_t width = std::max(600, static_cast<int32_t>(frameWidth * scale));
    double imageHeight = std::min(static_cast<double>(screenHeight - 100), frameHeight * scale);
    int32_t height =
        std::max(300, static_cast<int32_t>(imageHeight) + panelHeightUnits(frameCount));
    return {(screenWidth - width) / 2, (screenHeight - height) / 2, width, height};
}

void sizeWindowForDialog(bool sequenceLayout) {
    if (!gViewer.window) return;
    WindowRect size = openDialogClientSize(windowFrameExtents(gViewer.window), sequenceLayout);
    glfwSetWindowSize(gViewer.window, size.width, size.height);
}

void setWindowTitle(const std::string& title) {
    if (gViewer.window) glfwSetWindowTitle(gViewer.window, title.c_str());
}

void centerWindow() {
    if (!gViewer.window) return;
    const GLFWvidmode* mode = primaryVideoMode();
    if (!mode) return;
    int w = 0, h = 0;
    glfwGetWindowSize(gViewer.window, &w, &h);
    WindowRect r =
        centeredClientRect(w, h, windowFrameExtents(gViewer.window), mode->width, mode->height);
    glfwSetWindowPos(gViewer.window, r.x, r.y);
}

FitResult fitZoom(int32_t windowWidth, int32_t windowHeight, int32_t panelHeight,
                  int32_t referenceWidth, int32_t referenceHeight) {
    FitResult result;
    if (windowWidth <= 0 || referenceWidth <= 0 || referenceHeight <= 0) return result;
    float area = static_cast<float>(windowHeight - panelHeight);
    if (!(area > 0.0f)) return result;
    result.fits = true;
    float widthRatio = static_cast<float>(windowWidth) / static_cast<float>(referenceWidth);
    float base = std::min(widthRatio, 1.0f);
    if (!(base > 0.0f)) return result;  // zoom 1
    float heightRatio = area / static_cast<float>(referenceHeight);
    result.zoom = std::min(heightRatio, widthRatio) / base;
    return result;
}

FitResult fitCurrentFrame() {
    if (!gViewer.window) return {};
    const FrameImage* frame = getFrame(gViewer.currentFrame);
    if (!drawable(frame)) return {};
    int w = 0, h = 0;
    glfwGetWindowSize(gViewer.window, &w, &h);
    bool haveReference = gViewer.nativeWidth > 0 && gViewer.nativeHeight > 0;
    return fitZoom(w, h, panelHeightUnits(gViewer.frameCount),
                   haveReference ? gViewer.nativeWidth : frame->width,
                   haveReference ? gViewer.nativeHeight : frame->height);
}

void fitToWindow() {
    FitResult fit = fitCurrentFrame();
    if (!fit.fits) return;
    gViewer.zoom = fit.zoom;
    gViewer.panX = 0;
    gViewer.panY = 0;
}

namespace {

// The window for the reference size (nativeWidth x nativeHeight), centred on the screen.
void sizeWindowToReference() {
    const GLFWvidmode* mode = primaryVideoMode();
    if (!gViewer.window || !mode) return;
    WindowRect r = activatedWindowRect(gViewer.nativeWidth, gViewer.nativeHeight,
                                       gViewer.frameCount, mode->width, mode->height);
    glfwSetWindowPos(gViewer.window, r.x, r.y);
    glfwSetWindowSize(gViewer.window, r.width, r.height);  // runs the size callback
}

}  // namespace

bool adoptReferenceFrame(const FrameImage* frame) {
    if (gViewer.nativeWidth > 0 && gViewer.nativeHeight > 0) return false;
    if (!drawable(frame)) return false;
    gViewer.nativeWidth = frame->width;
    gViewer.nativeHeight = frame->height;
    if (!gViewer.openDialogActive && gViewer.frameCount != 0) sizeWindowToReference();
    return true;
}

void onSequenceActivated() {
    const FrameImage* first = getFrame(0);
    bool firstDrawable = drawable(first);
    if (firstDrawable) {
        gViewer.nativeWidth = first->width;
        gViewer.nativeHeight = first->height;
    }
    gViewer.openDialogActive = false;
    if (gViewer.window) {
        if (gViewer.frameCount == 0) {
            gViewer.presentRequested = true;
            return;
        }
        if (firstDrawable) sizeWindowToReference();
    }
    if (gViewer.frameCount != 0) startPlayback();  // loadingPass is set: the loading pass begins
    gViewer.presentRequested = true;
}
