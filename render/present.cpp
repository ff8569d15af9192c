#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "decode/frame_image.h"
#include "render/gpu.h"
#include "render/texture_limit.h"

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
        case PixelFormat::RgbaHalf:
            return {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT};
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

// Uploads the frame unless the texture holds it already; false when the GL refused it (out of
// memory on the graphics card): the texture then holds nothing it can name, one line says so
// until an upload succeeds again, and the next presentation tries again.
bool uploadIfChanged(DisplayResources& gpu, const FrameImage& frame, PictureIdentity identity) {
    if (gpu.displayTexture != 0 && gpu.uploaded == identity) return true;
    while (glGetError() != GL_NO_ERROR) {
    }  // an error left by other code is not this upload's
    FrameImage reducedForTexture;  // only for a frame beyond the largest texture
    uploadPicture(gpu, frameWithinTextureLimit(frame, gpu.maxTextureSize, reducedForTexture));
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        // What the storage holds is not known now: the next upload specifies it afresh.
        gpu.uploaded = PictureIdentity{};
        gpu.textureWidth = gpu.textureHeight = 0;
        gpu.textureInternalFormat = 0;
        if (!gpu.uploadFailureTold)
            std::fprintf(stderr,
                         "[Render] A %dx%d frame could not be put on the graphics card (GL "
                         "error 0x%04X); it shows black until it can\n",
                         frame.width, frame.height, error);
        gpu.uploadFailureTold = true;
        return false;
    }
    gpu.uploadFailureTold = false;
    gpu.uploaded = identity;
    gpu.uploadedFloat = floatPixelFormat(frame.format);
    gpu.uploadedPremultiplied = frame.alphaPremultiplied;
    return true;
}

// The checkerboard's cells are 16 window units whatever the zoom.
constexpr float checkerCellUnits = 16.0f;

int32_t backgroundMode(const DisplayResources& gpu, const PictureLook& look) {
    if (!look.checkerboard) return 0;
    return gpu.uploadedPremultiplied ? 2 : 1;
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
                         const PictureLook& look, float contentScale) {
    // Every adjustment at its default: the frame's own colours, or a float frame's values through
    // its exposure and view, by the programs that do only that.
    const bool neutral = colourAdjustmentsNeutral(look);
    const bool plain = neutral && !gpu.uploadedFloat;
    const bool floatPlain = neutral && gpu.uploadedFloat;
    clearImageArea(panelPixels, layout.areaWidth, panelPixels + layout.areaHeight);
    glUseProgram(plain        ? gpu.plainProgramId
                 : floatPlain ? gpu.floatPlainProgramId
                              : gpu.displayProgramId);
    glBindVertexArray(gpu.vertexArrayId);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, gpu.displayTexture);
    // Decided on the texture's size, which is smaller than the frame's only for a frame beyond
    // the largest texture: that one is enlarged on screen even at 1:1.
    useTextureFilter(gpu, textureFilterFor(layout.drawWidth, layout.drawHeight, gpu.textureWidth,
                                           gpu.textureHeight, look.nearestWhenEnlarged));
    const int32_t* at = plain        ? gpu.plainUniformLocations
                        : floatPlain ? gpu.floatPlainUniformLocations
                                     : gpu.uniformLocations;
    glUniform1i(at[uTexSlot], 0);
    glUniform2f(at[uScaleSlot], layout.scaleX, layout.scaleY);
    glUniform2f(at[uOffsetSlot], layout.offsetX, layout.offsetY);
    if (floatPlain) {
        glUniform1f(at[uExposureSlot], std::exp2(look.exposureStops));
        glUniform1i(at[uViewSlot], static_cast<int32_t>(look.view));
    } else if (!plain) {
        glUniform1f(at[uHueSlot], look.hue);
        glUniform1f(at[uSatSlot], look.saturation);
        glUniform1f(at[uValSlot], look.value);
        glUniform1f(at[uBrightSlot], look.brightness);
        glUniform1f(at[uContrastSlot], look.contrast);
        glUniform1f(at[uGammaSlot], look.gamma);
        glUniform1i(at[uChannelSlot], look.channelMode);
        glUniform1i(at[uFloatSlot], gpu.uploadedFloat ? 1 : 0);
        glUniform1f(at[uExposureSlot], std::exp2(look.exposureStops));
        glUniform1i(at[uViewSlot], static_cast<int32_t>(look.view));
        glUniform1i(at[uBackgroundSlot], backgroundMode(gpu, look));
        glUniform1f(at[uCheckerCellSlot], checkerCellUnits * std::max(contentScale, 0.01f));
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
            if (!uploadIfChanged(gpu, *picture.frame, picture.identity)) {
                clearImageArea(picture.panelPixels, picture.framebufferWidth,
                               picture.framebufferHeight);
                return;
            }
            drawUploadedPicture(gpu, picture.layout, picture.panelPixels, picture.look,
                                picture.contentScale);
            return;
    }
}
