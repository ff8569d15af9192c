#include "app/presentation.h"

#include "app/frames.h"
#include "app/viewer_state.h"
#include "app/viewer_window.h"
#include "app/window.h"
#include "decode/frame_image.h"
#include "render/texture_limit.h"

namespace {

// The drawable frame at the playhead, when there is something to draw it with.
const FrameImage* frameToDraw() {
    if (!gViewer.window || !gViewer.display.glResourcesReady || gViewer.frameCount == 0)
        return nullptr;
    return getFrame(gViewer.currentFrame);
}

// Uploads the frame unless the texture holds it already: the same index at the same cache
// generation is the same pixels.
void uploadIfChanged(DisplayResources& gpu, const FrameImage& frame) {
    const UploadedPicture now{gViewer.currentFrame, gViewer.cache.generation};
    if (gpu.displayTexture != 0 && gpu.uploaded.index == now.index &&
        gpu.uploaded.cacheGeneration == now.cacheGeneration)
        return;
    FrameImage reducedForTexture;  // only for a frame beyond the largest texture
    uploadPicture(gpu, frameWithinTextureLimit(frame, gpu.maxTextureSize, reducedForTexture));
    gpu.uploaded = now;
}

}  // namespace

PictureLook pictureLookNow() {
    const ViewerState& v = gViewer;
    PictureLook look;
    look.hue = v.hue;
    look.saturation = v.saturation;
    look.value = v.value;
    look.brightness = v.brightness;
    look.contrast = v.contrast;
    look.gamma = v.gamma;
    look.channelMode = v.channelMode;
    look.nearestWhenEnlarged = v.nearestWhenEnlarged;
    return look;
}

void presentFrame() { gViewer.presentRequested = true; }

PresentInput presentInputFor(const FrameImage& frame) {
    PresentInput in;
    in.frameWidth = frame.width;
    in.frameHeight = frame.height;
    in.nativeWidth = gViewer.nativeWidth;
    in.nativeHeight = gViewer.nativeHeight;
    const WindowSize framebuffer = gViewer.window->framebufferSize();
    const WindowSize window = gViewer.window->size();
    in.framebufferWidth = framebuffer.width;
    in.framebufferHeight = framebuffer.height;
    in.windowWidth = window.width;
    in.windowHeight = window.height;
    in.frameCount = gViewer.frameCount;
    // From the sizes read above: asking the window again would be four more round trips.
    in.panelPixels =
        scaledPanelHeight(panelHeightUnits(in.frameCount), framebuffer.height, window.height);
    in.contentScale = contentScaleFor(window, framebuffer);
    in.zoom = gViewer.zoom;
    in.panX = gViewer.panX;
    in.panY = gViewer.panY;
    return in;
}

void drawCurrentFrame() {
    gViewer.presentRequested = false;
    const FrameImage* frame = frameToDraw();
    if (!frame) return;
    if (!frameDrawable(*frame)) {
        const WindowSize framebuffer = gViewer.window->framebufferSize();
        clearImageArea(panelHeightPixels(), framebuffer.width, framebuffer.height);
        return;
    }
    const PresentInput in = presentInputFor(*frame);
    const PresentLayout layout = presentLayout(in);
    if (!layout.drawable) return;  // minimised, or no room above the panel: pan kept as it is

    gViewer.displayScale = layout.displayScale;
    gViewer.panX = layout.panX;
    gViewer.panY = layout.panY;
    uploadIfChanged(gViewer.display, *frame);
    drawPicture(gViewer.display, layout, in.panelPixels, pictureLookNow());
}

std::optional<PixelUnderPointer> currentFramePixelAt(double cursorX, double cursorY) {
    const FrameImage* frame = frameToDraw();
    if (!frame || !frameDrawable(*frame)) return std::nullopt;
    const PresentInput in = presentInputFor(*frame);
    const std::optional<FramePixel> pixel = imagePixelAt(presentLayout(in), in, cursorX, cursorY);
    if (!pixel) return std::nullopt;
    PixelUnderPointer under;
    under.pixel = *pixel;
    framePixelRgba8(*frame, pixel->x, pixel->y, under.rgba);
    return under;
}
