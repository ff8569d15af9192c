#include "app/presentation.h"

#include <algorithm>

#include "app/compare.h"
#include "app/frames.h"
#include "app/viewer_state.h"
#include "app/viewer_window.h"
#include "app/window.h"
#include "decode/frame_image.h"

namespace {

// Side by side, each picture is laid out in half of the window, with the one zoom and pan.
bool sideBySideShown() {
    return compareOpen(gViewer) && gViewer.compare.mode == CompareMode::sideBySide;
}

PixelUnderPointer pixelOf(const FrameImage& frame, FramePixel pixel) {
    PixelUnderPointer under;
    under.pixel = pixel;
    framePixelRgba8(frame, pixel.x, pixel.y, under.rgba);
    under.floatValues = floatPixelFormat(frame.format);
    if (under.floatValues) framePixelValues(frame, pixel.x, pixel.y, under.values);
    return under;
}

// The clip's frame at the playhead, when there is somewhere to draw it.
const FrameImage* frameToDraw(Clip& clip) {
    if (!gViewer.window || clip.frameCount == 0) return nullptr;
    return getFrame(clip, gViewer.currentFrame);
}

// B's frame matched with A's at the playhead, beside A's in `picture`, laid out as A's (right
// of it side by side), and how the two are put together.
void describeSecondPicture(PictureToDraw& picture, const PresentInput& in) {
    Clip& b = clipB(gViewer);
    const CompareState& compare = gViewer.compare;
    const int32_t index = matchedBFrame(gViewer, gViewer.currentFrame);
    const FrameImage* frame = index >= 0 ? getFrame(b, index) : nullptr;
    FramePicture& second = picture.pictures[1];
    const PresentLayout& first = picture.pictures[0].layout;
    picture.pictureCount = 2;
    picture.composition = compositionFor(compare);
    picture.secondMissing = !frame || !frameDrawable(*frame);
    if (!picture.secondMissing) {
        second.frame = frame;
        second.identity = PictureIdentity{index, b.cache.generation, b.serial};
    }
    second.layout = first;
    if (compare.mode == CompareMode::sideBySide)
        second.layout.imageLeft += static_cast<float>(in.framebufferWidth);
    picture.wipeX = first.imageLeft + compare.wipeAt * first.drawWidth;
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
    // Side by side, each picture has half the area, with the one zoom and pan.
    if (sideBySideShown()) {
        in.framebufferWidth /= 2;
        in.windowWidth /= 2;
    }
    return in;
}

std::optional<float> pictureFractionAt(double cursorX) {
    Clip& clip = shownClip();
    const FrameImage* frame = frameToDraw(clip);
    if (!frame || !frameDrawable(*frame)) return std::nullopt;
    const PresentInput in = presentInputFor(clip, *frame);
    const PresentLayout layout = presentLayout(in);
    if (!layout.drawable || !(layout.drawWidth > 0) || in.windowWidth <= 0) return std::nullopt;
    const double toPixels = static_cast<double>(in.framebufferWidth) / in.windowWidth;
    const double fraction = (cursorX * toPixels - layout.imageLeft) / layout.drawWidth;
    return static_cast<float>(std::clamp(fraction, 0.0, 1.0));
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
    if (compareOpen(gViewer)) describeSecondPicture(picture, in);
    picture.look = gViewer.look;
    picture.colour = gViewer.colour.shader;
    picture.panelPixels = in.panelPixels;
    // The whole framebuffer's, also side by side, where each picture is laid out in half of it.
    picture.framebufferWidth =
        sideBySideShown() ? gViewer.window->framebufferSize().width : in.framebufferWidth;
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

std::optional<ComparedPixels> comparedPixelsAt(double cursorX, double cursorY) {
    if (!compareOpen(gViewer)) return std::nullopt;
    Clip& a = gViewer.clips[0];
    const FrameImage* frameA = frameToDraw(a);
    if (!frameA || !frameDrawable(*frameA)) return std::nullopt;
    const PresentInput in = presentInputFor(a, *frameA);
    double x = cursorX;
    if (sideBySideShown() && x >= in.windowWidth) x -= in.windowWidth;
    const std::optional<FramePixel> pixel = imagePixelAt(presentLayout(in), in, x, cursorY);
    if (!pixel) return std::nullopt;
    ComparedPixels pixels;
    pixels.a = pixelOf(*frameA, *pixel);
    const int32_t index = matchedBFrame(gViewer, gViewer.currentFrame);
    const FrameImage* frameB = index >= 0 ? getFrame(clipB(gViewer), index) : nullptr;
    if (frameB && frameDrawable(*frameB)) {
        // The same place on the picture: B may have been loaded at another size.
        FramePixel at;
        at.x = static_cast<int32_t>(static_cast<int64_t>(pixel->x) * frameB->width /
                                    std::max(frameA->width, 1));
        at.y = static_cast<int32_t>(static_cast<int64_t>(pixel->y) * frameB->height /
                                    std::max(frameA->height, 1));
        pixels.b = pixelOf(*frameB, at);
    }
    return pixels;
}

std::optional<PixelUnderPointer> currentFramePixelAt(Clip& clip, double cursorX, double cursorY) {
    const FrameImage* frame = frameToDraw(clip);
    if (!frame || !frameDrawable(*frame)) return std::nullopt;
    const PresentInput in = presentInputFor(clip, *frame);
    const std::optional<FramePixel> pixel = imagePixelAt(presentLayout(in), in, cursorX, cursorY);
    if (!pixel) return std::nullopt;
    return pixelOf(*frame, *pixel);
}
