// The plain rules of presenting a frame: kept apart from the GL code in present.cpp so that the
// viewer's core and its tests build and run without GL.
#include <algorithm>
#include <cmath>

#include "render/picture_look.h"
#include "render/render.h"
#include "render/zoom_rules.h"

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
    const bool windowUsable = windowHasRoomAbovePanel(
        in.windowWidth, in.windowHeight, panelHeightUnits(in.frameCount, in.exposureRow));
    const int32_t viewing = windowUsable ? in.windowWidth : in.framebufferWidth;
    const ReferenceSize reference =
        referenceSize(in.nativeWidth, in.nativeHeight, in.frameWidth, in.frameHeight);
    out.displayScale = baseDisplayScale(viewing, reference.width) * in.zoom;

    // Scale from the reference width, size from the frame itself: every frame of a sequence
    // is shown at frame 0's scale even when the sizes differ.
    out.drawWidth = in.contentScale * out.displayScale * static_cast<float>(in.frameWidth);
    out.drawHeight = in.contentScale * out.displayScale * static_cast<float>(in.frameHeight);
    // One to one up to float residue is drawn exactly one to one: a size a hair short of the
    // frame's would shift the sampling point across the image by up to that hair, and a
    // nearest sample on a texel's edge may take its neighbour.
    if (drawnAtImageSize(out.drawWidth, in.frameWidth) &&
        drawnAtImageSize(out.drawHeight, in.frameHeight)) {
        out.drawWidth = static_cast<float>(in.frameWidth);
        out.drawHeight = static_cast<float>(in.frameHeight);
    }
    out.panX = clampPan(in.panX, out.drawWidth, fbW);
    out.panY = clampPan(in.panY, out.drawHeight, area);
    out.scaleX = out.drawWidth / fbW;
    out.scaleY = out.drawHeight / area;
    // The image's corner goes on a whole pixel, so that shown 1:1 every pixel centre meets a
    // texel centre and the sample is the texel itself, never a blend of two or its neighbour.
    // A pan of half a pixel, or an odd area around an even image, rounds to the next pixel.
    out.imageLeft = std::floor((fbW - out.drawWidth) * 0.5f + out.panX + 0.5f);
    out.imageBottom = std::floor((area - out.drawHeight) * 0.5f + out.panY + 0.5f);
    out.offsetX = (2.0f * out.imageLeft + out.drawWidth) / fbW - 1.0f;
    out.offsetY = (2.0f * out.imageBottom + out.drawHeight) / area - 1.0f;
    return out;
}

bool drawnAtImageSize(float drawn, int32_t imageSize) {
    const float size = static_cast<float>(imageSize);
    return std::fabs(drawn - size) <= std::min(0.5f, size * 1e-4f);
}

TextureFilter textureFilterFor(float drawWidth, float drawHeight, int32_t textureWidth,
                               int32_t textureHeight, bool nearestWhenEnlarged) {
    if (textureWidth <= 0 || textureHeight <= 0) return TextureFilter::linear;
    const bool sameWidth = drawnAtImageSize(drawWidth, textureWidth);
    const bool sameHeight = drawnAtImageSize(drawHeight, textureHeight);
    if (sameWidth && sameHeight) return TextureFilter::nearest;
    const bool reduced = (!sameWidth && drawWidth < static_cast<float>(textureWidth)) ||
                         (!sameHeight && drawHeight < static_cast<float>(textureHeight));
    return nearestWhenEnlarged && !reduced ? TextureFilter::nearest : TextureFilter::linear;
}

std::optional<FramePixel> imagePixelAt(const PresentLayout& layout, const PresentInput& in,
                                       double cursorX, double cursorY) {
    if (!layout.drawable || !(layout.drawWidth > 0) || !(layout.drawHeight > 0) ||
        in.frameWidth <= 0 || in.frameHeight <= 0)
        return std::nullopt;
    // Window units to framebuffer pixels on each axis, as the window system scales them.
    const double toPixelsX = in.windowWidth > 0
                                 ? static_cast<double>(in.framebufferWidth) / in.windowWidth
                                 : static_cast<double>(in.contentScale);
    const double toPixelsY = in.windowHeight > 0
                                 ? static_cast<double>(in.framebufferHeight) / in.windowHeight
                                 : static_cast<double>(in.contentScale);
    // The framebuffer pixel under the pointer; the area is the top rows of the framebuffer.
    const double column = std::floor(cursorX * toPixelsX);
    const double rowFromTop = std::floor(cursorY * toPixelsY);
    if (column < 0 || column >= layout.areaWidth || rowFromTop < 0 ||
        rowFromTop >= layout.areaHeight)
        return std::nullopt;
    // Its centre in the area's own coordinates, bottom-up as GL counts, then in the image:
    // the first row of the frame is at the image's top.
    const double centreX = column + 0.5;
    const double centreY = layout.areaHeight - rowFromTop - 0.5;
    const double u = (centreX - layout.imageLeft) / layout.drawWidth;
    const double v = (layout.imageBottom + layout.drawHeight - centreY) / layout.drawHeight;
    if (!(u >= 0 && u < 1 && v >= 0 && v < 1)) return std::nullopt;
    FramePixel pixel;
    pixel.x = std::min(static_cast<int32_t>(u * in.frameWidth), in.frameWidth - 1);
    pixel.y = std::min(static_cast<int32_t>(v * in.frameHeight), in.frameHeight - 1);
    return pixel;
}

bool colourAdjustmentsNeutral(const PictureLook& look) {
    const bool rgbView = look.channelMode < 1 || look.channelMode > 4;  // unknown: RGB
    return look.hue == 0.0f && look.saturation == 1.0f && look.value == 1.0f &&
           look.brightness == 1.0f && look.contrast == 1.0f && look.gamma == 1.0f && rgbView &&
           !look.checkerboard;
}

ViewTransform nextViewTransform(ViewTransform view) {
    const int32_t count = static_cast<int32_t>(viewTransformNames.size());
    const int32_t next = (static_cast<int32_t>(view) + 1) % count;
    return static_cast<ViewTransform>(next < 0 ? 0 : next);
}

float exposureStepped(float stops, float delta) {
    return std::clamp(stops + delta, minExposureStops, maxExposureStops);
}
