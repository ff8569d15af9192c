#include "app/presentation.h"

#include "app/frames.h"
#include "app/viewer_state.h"
#include "app/viewer_window.h"
#include "app/window.h"
#include "decode/frame_image.h"

namespace {

// The clip's frame at the playhead, when there is somewhere to draw it.
const FrameImage* frameToDraw(Clip& clip) {
    if (!gViewer.window || clip.frameCount == 0) return nullptr;
    return getFrame(clip, gViewer.currentFrame);
}

}  // namespace

void presentFrame() { gViewer.presentRequested = true; }

PresentInput presentInputFor(const Clip& clip, const FrameImage& frame) {
    PresentInput in;
    in.frameWidth = frame.width;
    in.frameHeight = frame.height;
    in.nativeWidth = clip.nativeWidth;
    in.nativeHeight = clip.nativeHeight;
    const WindowSize framebuffer = gViewer.window->framebufferSize();
    const WindowSize window = gViewer.window->size();
    in.framebufferWidth = framebuffer.width;
    in.framebufferHeight = framebuffer.height;
    in.windowWidth = window.width;
    in.windowHeight = window.height;
    in.frameCount = clip.frameCount;
    in.exposureRow = panelTopRowShown(clip);
    // From the sizes read above: asking the window again would be four more round trips.
    in.panelPixels = scaledPanelHeight(panelHeightUnits(in.frameCount, in.exposureRow),
                                       framebuffer.height, window.height);
    in.contentScale = contentScaleFor(window, framebuffer);
    in.zoom = gViewer.zoom;
    in.panX = gViewer.panX;
    in.panY = gViewer.panY;
    return in;
}

PictureToDraw describeCurrentPicture() {
    PictureToDraw picture;
    Clip& clip = shownClip();
    const FrameImage* frame = frameToDraw(clip);
    if (!frame) return picture;
    if (!frameDrawable(*frame)) {
        const WindowSize framebuffer = gViewer.window->framebufferSize();
        picture.content = PictureContent::black;
        picture.panelPixels = panelHeightPixels(clip);
        picture.framebufferWidth = framebuffer.width;
        picture.framebufferHeight = framebuffer.height;
        return picture;
    }
    const PresentInput in = presentInputFor(clip, *frame);
    const PresentLayout layout = presentLayout(in);
    if (!layout.drawable) return picture;  // minimised, or no room above the panel

    picture.content = PictureContent::frame;
    picture.pictureCount = 1;
    FramePicture& shown = picture.pictures[0];
    shown.frame = frame;
    // The same index at the same cache generation is the same pixels: the texture keeps them.
    shown.identity = PictureIdentity{gViewer.currentFrame, clip.cache.generation, clip.serial};
    shown.layout = layout;
    picture.look = gViewer.look;
    picture.colour = gViewer.colour.shader;
    picture.panelPixels = in.panelPixels;
    picture.framebufferWidth = in.framebufferWidth;
    picture.framebufferHeight = in.framebufferHeight;
    picture.contentScale = in.contentScale;
    return picture;
}

void notePictureDescribed(const PictureToDraw& picture) {
    gViewer.presentRequested = false;
    if (picture.content != PictureContent::frame || picture.pictureCount < 1) return;
    // Every picture is laid out with the one zoom and pan: the first one's say what they are.
    const PresentLayout& layout = picture.pictures[0].layout;
    gViewer.displayScale = layout.displayScale;
    gViewer.panX = layout.panX;
    gViewer.panY = layout.panY;
}

std::optional<PixelUnderPointer> currentFramePixelAt(Clip& clip, double cursorX, double cursorY) {
    const FrameImage* frame = frameToDraw(clip);
    if (!frame || !frameDrawable(*frame)) return std::nullopt;
    const PresentInput in = presentInputFor(clip, *frame);
    const std::optional<FramePixel> pixel = imagePixelAt(presentLayout(in), in, cursorX, cursorY);
    if (!pixel) return std::nullopt;
    PixelUnderPointer under;
    under.pixel = *pixel;
    framePixelRgba8(*frame, pixel->x, pixel->y, under.rgba);
    under.floatValues = floatPixelFormat(frame->format);
    if (under.floatValues) framePixelValues(*frame, pixel->x, pixel->y, under.values);
    return under;
}
