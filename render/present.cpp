#include <epoxy/gl.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <algorithm>
#include <cmath>

#include "app/viewer_state.h"
#include "app/window.h"
#include "cache/frame_cache.h"
#include "render/render.h"
#include "render/texture_limit.h"

namespace {

bool canDraw(const FrameImage* frame) {
    if (!frame || !frame->valid || frame->width <= 0 || frame->height <= 0) return false;
    // The upload reads width * height * 4 bytes; a shorter buffer must never reach the driver.
    uint64_t needed =
        static_cast<uint64_t>(frame->width) * static_cast<uint64_t>(frame->height) * 4;
    return frame->pixels.size() >= needed;
}

void specifyTexture(DisplayResources& gpu, const FrameImage& frame) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, frame.width, frame.height, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, frame.pixels.data());
    gpu.textureWidth = frame.width;
    gpu.textureHeight = frame.height;
}

// The texture is created once; later frames replace its contents in place, and its storage
// is specified again only when the frame size changes.
void uploadFrame(DisplayResources& gpu, const FrameImage& frame) {
    glActiveTexture(GL_TEXTURE0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);  // rows are tightly packed
    if (gpu.displayTexture == 0) {
        glGenTextures(1, &gpu.displayTexture);
        glBindTexture(GL_TEXTURE_2D, gpu.displayTexture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        specifyTexture(gpu, frame);
        return;
    }
    glBindTexture(GL_TEXTURE_2D, gpu.displayTexture);
    if (frame.width == gpu.textureWidth && frame.height == gpu.textureHeight)
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, frame.width, frame.height, GL_RGBA,
                        GL_UNSIGNED_BYTE, frame.pixels.data());
    else
        specifyTexture(gpu, frame);
}

// The clear is not limited to the viewport: the panel is drawn over its own area afterwards.
void clearToBlack(int32_t panelPixels, int32_t areaWidth, int32_t areaHeight) {
    glViewport(0, panelPixels, areaWidth, areaHeight);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

// A frame that cannot be drawn still owns the image area: without this the area would show
// whatever the back buffer held, which after a swap is undefined.
void showUndrawableFrame() {
    int fbW = 0, fbH = 0;
    glfwGetFramebufferSize(gViewer.window, &fbW, &fbH);
    int32_t panel = panelHeightPixels();
    if (fbW <= 0 || fbH - panel <= 0) return;
    clearToBlack(panel, fbW, fbH - panel);
}

void drawFrame(const DisplayResources& gpu, const PresentLayout& layout, int32_t panelPixels) {
    // The colour fields are read once so every uniform of this draw comes from the same state.
    const float hue = gViewer.hue, saturation = gViewer.saturation, value = gViewer.value;
    const float contrast = gViewer.contrast, gamma = gViewer.gamma;
    const float brightness = gViewer.brightness;
    const int32_t channel = gViewer.channelMode;
    const bool plain =
        colourAdjustmentsNeutral(hue, saturation, value, brightness, contrast, gamma, channel);

    clearToBlack(panelPixels, layout.areaWidth, layout.areaHeight);
    glUseProgram(plain ? gpu.plainProgramId : gpu.displayProgramId);
    glBindVertexArray(gpu.vertexArrayId);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, gpu.displayTexture);
    const int32_t* at = plain ? gpu.plainUniformLocations : gpu.uniformLocations;
    glUniform1i(at[uTexSlot], 0);
    glUniform2f(at[uScaleSlot], layout.scaleX, layout.scaleY);
    glUniform2f(at[uOffsetSlot], layout.offsetX, layout.offsetY);
    if (!plain) {
        glUniform1f(at[uHueSlot], hue);
        glUniform1f(at[uSatSlot], saturation);
        glUniform1f(at[uValSlot], value);
        glUniform1f(at[uBrightSlot], brightness);
        glUniform1f(at[uContrastSlot], contrast);
        glUniform1f(at[uGammaSlot], gamma);
        glUniform1i(at[uChannelSlot], channel);
    }
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);  // the image rectangle; the clear made the rest black
}

}  // namespace

float clampPan(float pan, float drawnExtent, float areaExtent) {
    if (drawnExtent <= areaExtent + 1.0f) return 0.0f;
    float margin = (drawnExtent - areaExtent) * 0.5f;
    return std::min(std::max(pan, -margin), margin);
}

PresentLayout presentLayout(const PresentInput& in) {
    PresentLayout out;
    int32_t areaHeight = in.framebufferHeight - in.panelPixels;
    if (in.framebufferWidth <= 0 || areaHeight <= 0) return out;
    out.drawable = true;
    out.areaWidth = in.framebufferWidth;
    out.areaHeight = areaHeight;

    const float fbW = static_cast<float>(in.framebufferWidth);
    const float area = static_cast<float>(areaHeight);
    // A window too short to hold the panel says nothing about the viewing width.
    bool windowUsable = in.windowWidth > 0 && in.windowHeight - panelHeightUnits(in.frameCount) > 0;
    float viewing = windowUsable ? static_cast<float>(in.windowWidth) : fbW;
    bool haveReference = in.nativeWidth > 0 && in.nativeHeight > 0;
    float reference = static_cast<float>(haveReference ? in.nativeWidth : in.frameWidth);
    out.displayScale = std::min(viewing / reference, 1.0f) * in.zoom;

    // Scale from the reference width, size from the frame itself: every frame of a sequence
    // is shown at frame 0's scale even when the sizes differ.
    out.drawWidth = in.contentScale * out.displayScale * static_cast<float>(in.frameWidth);
    out.drawHeight = in.contentScale * out.displayScale * static_cast<float>(in.frameHeight);
    out.panX = clampPan(in.panX, out.drawWidth, fbW);
    out.panY = clampPan(in.panY, out.drawHeight, area);
    out.scaleX = out.drawWidth / fbW;
    out.scaleY = out.drawHeight / area;
    // The image's corner goes on a whole pixel, so that shown 1:1 every pixel centre meets a
    // texel centre and linear filtering returns the texel itself rather than a blend of two.
    float left = std::floor((fbW - out.drawWidth) * 0.5f + out.panX + 0.5f);
    float bottom = std::floor((area - out.drawHeight) * 0.5f + out.panY + 0.5f);
    out.offsetX = (2.0f * left + out.drawWidth) / fbW - 1.0f;
    out.offsetY = (2.0f * bottom + out.drawHeight) / area - 1.0f;
    return out;
}

bool colourAdjustmentsNeutral(float hue, float saturation, float value, float brightness,
                              float contrast, float gamma, int32_t channelMode) {
    bool rgbView = channelMode < 1 || channelMode > 4;  // an unknown view shows RGB
    return hue == 0.0f && saturation == 1.0f && value == 1.0f && brightness == 1.0f &&
           contrast == 1.0f && gamma == 1.0f && rgbView;
}

namespace {
bool deferPresentation = false;
bool presentationSkipped = false;  // asked for while deferred, not drawn since
}  // namespace

PresentationDeferral::PresentationDeferral(bool deferred) : previous_(deferPresentation) {
    deferPresentation = deferred;
    // Lifted by a window frame, which covers every earlier request even when it cannot draw
    // (a minimised window): a request left waiting would keep the loop from sleeping.
    if (!deferred) presentationSkipped = false;
}
PresentationDeferral::~PresentationDeferral() { deferPresentation = previous_; }
bool presentationDeferred() { return deferPresentation; }
bool presentationWaiting() { return presentationSkipped; }

void presentFrame() {
    if (deferPresentation) {
        presentationSkipped = true;
        return;
    }
    presentationSkipped = false;
    DisplayResources& gpu = gViewer.display;
    if (!gViewer.window || !gpu.glResourcesReady || gViewer.frameCount == 0) return;
    const FrameImage* frame = getFrame(gViewer.currentFrame);
    if (!canDraw(frame)) {
        showUndrawableFrame();
        return;
    }

    PresentInput in;
    in.frameWidth = frame->width;
    in.frameHeight = frame->height;
    in.nativeWidth = gViewer.nativeWidth;
    in.nativeHeight = gViewer.nativeHeight;
    glfwGetFramebufferSize(gViewer.window, &in.framebufferWidth, &in.framebufferHeight);
    glfwGetWindowSize(gViewer.window, &in.windowWidth, &in.windowHeight);
    in.panelPixels = panelHeightPixels();
    in.frameCount = gViewer.frameCount;
    in.contentScale = contentScale();
    in.zoom = gViewer.zoom;
    in.panX = gViewer.panX;
    in.panY = gViewer.panY;
    PresentLayout layout = presentLayout(in);
    if (!layout.drawable) return;  // minimised, or no room above the panel: pan kept as it is

    gViewer.displayScale = layout.displayScale;
    gViewer.panX = layout.panX;
    gViewer.panY = layout.panY;
    FrameImage reducedForTexture;  // only for a frame beyond the largest texture
    uploadFrame(gpu, frameWithinTextureLimit(*frame, gpu.maxTextureSize, reducedForTexture));
    drawFrame(gpu, layout, in.panelPixels);
}
