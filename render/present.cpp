#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

#include "decode/frame_image.h"
#include "render/render.h"
#include "render/texture_limit.h"
#include "render/zoom_rules.h"

namespace {

// How the GL is told the layout of a frame's pixels and how it stores them.
struct TextureFormat {
    GLint internalFormat;
    GLenum format;
    GLenum type;
};

// All zero for a value that names no format: the GL refuses that as an invalid enum.
TextureFormat textureFormatFor(PixelFormat format) {
    switch (format) {
        case PixelFormat::Rgba8:
            return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE};
    }
    return {0, 0, 0};
}

// The largest alignment the GL takes (1, 2, 4 or 8) that divides a pixel's bytes, and so every
// row of packed pixels: rows are read exactly as tightly as they are stored.
GLint unpackAlignmentFor(PixelFormat format) {
    const uint32_t pixelBytes = bytesPerPixel(format);
    for (GLint alignment = 8; alignment > 1; alignment /= 2)
        if (pixelBytes % static_cast<uint32_t>(alignment) == 0) return alignment;
    return 1;
}

void specifyTexture(DisplayResources& gpu, const FrameImage& frame) {
    const TextureFormat gl = textureFormatFor(frame.format);
    glTexImage2D(GL_TEXTURE_2D, 0, gl.internalFormat, frame.width, frame.height, 0, gl.format,
                 gl.type, frame.pixels.data());
    gpu.textureWidth = frame.width;
    gpu.textureHeight = frame.height;
    gpu.textureInternalFormat = gl.internalFormat;
}

// The texture's filters are set only when the rule's answer changes: a presentation at an
// unchanged scale makes no extra GL call. Expects the texture bound.
void useTextureFilter(DisplayResources& gpu, TextureFilter filter) {
    const GLint wanted = filter == TextureFilter::nearest ? GL_NEAREST : GL_LINEAR;
    if (gpu.textureFilter == wanted) return;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, wanted);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, wanted);
    gpu.textureFilter = wanted;
}

// Uploads the frame unless the texture holds it already.
void uploadIfChanged(DisplayResources& gpu, const FrameImage& frame, PictureIdentity identity) {
    if (gpu.displayTexture != 0 && gpu.uploaded == identity) return;
    FrameImage reducedForTexture;  // only for a frame beyond the largest texture
    uploadPicture(gpu, frameWithinTextureLimit(frame, gpu.maxTextureSize, reducedForTexture));
    gpu.uploaded = identity;
}

}  // namespace

// The texture is created once; later frames replace its contents in place, and its storage
// is specified again only when the frame size or format changes.
void uploadPicture(DisplayResources& gpu, const FrameImage& frame) {
    glActiveTexture(GL_TEXTURE0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignmentFor(frame.format));
    if (gpu.displayTexture == 0) {
        glGenTextures(1, &gpu.displayTexture);
        glBindTexture(GL_TEXTURE_2D, gpu.displayTexture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gpu.textureFilter = GL_LINEAR;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        specifyTexture(gpu, frame);
        return;
    }
    glBindTexture(GL_TEXTURE_2D, gpu.displayTexture);
    const TextureFormat gl = textureFormatFor(frame.format);
    if (frame.width == gpu.textureWidth && frame.height == gpu.textureHeight &&
        gl.internalFormat == gpu.textureInternalFormat) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, frame.width, frame.height, gl.format, gl.type,
                        frame.pixels.data());
    } else
        specifyTexture(gpu, frame);
}

// The clear is not limited to the viewport: the panel is drawn over its own area afterwards.
void clearImageArea(int32_t panelPixels, int32_t framebufferWidth, int32_t framebufferHeight) {
    const int32_t areaHeight = framebufferHeight - panelPixels;
    if (framebufferWidth <= 0 || areaHeight <= 0) return;
    glViewport(0, panelPixels, framebufferWidth, areaHeight);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

void drawUploadedPicture(DisplayResources& gpu, const PresentLayout& layout, int32_t panelPixels,
                         const PictureLook& look) {
    const bool plain = colourAdjustmentsNeutral(look);
    clearImageArea(panelPixels, layout.areaWidth, panelPixels + layout.areaHeight);
    glUseProgram(plain ? gpu.plainProgramId : gpu.displayProgramId);
    glBindVertexArray(gpu.vertexArrayId);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, gpu.displayTexture);
    // Decided on the texture's size, which is smaller than the frame's only for a frame beyond
    // the largest texture: that one is enlarged on screen even at 1:1.
    useTextureFilter(gpu, textureFilterFor(layout.drawWidth, layout.drawHeight, gpu.textureWidth,
                                           gpu.textureHeight, look.nearestWhenEnlarged));
    const int32_t* at = plain ? gpu.plainUniformLocations : gpu.uniformLocations;
    glUniform1i(at[uTexSlot], 0);
    glUniform2f(at[uScaleSlot], layout.scaleX, layout.scaleY);
    glUniform2f(at[uOffsetSlot], layout.offsetX, layout.offsetY);
    if (!plain) {
        glUniform1f(at[uHueSlot], look.hue);
        glUniform1f(at[uSatSlot], look.saturation);
        glUniform1f(at[uValSlot], look.value);
        glUniform1f(at[uBrightSlot], look.brightness);
        glUniform1f(at[uContrastSlot], look.contrast);
        glUniform1f(at[uGammaSlot], look.gamma);
        glUniform1i(at[uChannelSlot], look.channelMode);
    }
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);  // the image rectangle; the clear made the rest black
}

void drawPicture(DisplayResources& gpu, const PictureToDraw& picture) {
    if (!gpu.glResourcesReady) return;
    switch (picture.content) {
        case PictureContent::none:
            return;
        case PictureContent::black:
            clearImageArea(picture.panelPixels, picture.framebufferWidth, picture.framebufferHeight);
            return;
        case PictureContent::frame:
            uploadIfChanged(gpu, *picture.frame, picture.identity);
            drawUploadedPicture(gpu, picture.layout, picture.panelPixels, picture.look);
            return;
    }
}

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
    const bool windowUsable =
        windowHasRoomAbovePanel(in.windowWidth, in.windowHeight, panelHeightUnits(in.frameCount));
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
           look.brightness == 1.0f && look.contrast == 1.0f && look.gamma == 1.0f && rgbView;
}
