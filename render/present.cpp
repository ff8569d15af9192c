#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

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

void specifyTexture(PictureTexture& texture, const FrameImage& frame) {
    const TextureFormat gl = textureFormatFor(frame.format);
    glTexImage2D(GL_TEXTURE_2D, 0, gl.internalFormat, frame.width, frame.height, 0, gl.format,
                 gl.type, frame.pixels.data());
    texture.width = frame.width;
    texture.height = frame.height;
    texture.internalFormat = gl.internalFormat;
}

// The texture's filters are set only when the rule's answer changes: a presentation at an
// unchanged scale makes no extra GL call. Expects the texture bound.
void useTextureFilter(PictureTexture& texture, TextureFilter filter) {
    const GLint wanted = filter == TextureFilter::nearest ? GL_NEAREST : GL_LINEAR;
    if (texture.filter == wanted) return;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, wanted);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, wanted);
    texture.filter = wanted;
}

// Puts `frame` (drawable, within the largest texture) into the texture on `unit`, creating it
// the first time; later frames replace its contents in place, and its storage is specified
// again only when the frame size or format changes.
void uploadPicture(PictureTexture& texture, int32_t unit, const FrameImage& frame) {
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
    glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignmentFor(frame.format));
    if (texture.name == 0) {
        glGenTextures(1, &texture.name);
        glBindTexture(GL_TEXTURE_2D, texture.name);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        texture.filter = GL_LINEAR;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        specifyTexture(texture, frame);
        return;
    }
    glBindTexture(GL_TEXTURE_2D, texture.name);
    const TextureFormat gl = textureFormatFor(frame.format);
    if (frame.width == texture.width && frame.height == texture.height &&
        gl.internalFormat == texture.internalFormat) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, frame.width, frame.height, gl.format, gl.type,
                        frame.pixels.data());
    } else
        specifyTexture(texture, frame);
}

// Uploads the frame into the picture's texture unless it holds it already; false when the GL
// refused it (out of memory on the graphics card): the texture then holds nothing it can name,
// one line says so until an upload succeeds again, and the next presentation tries again.
bool uploadIfChanged(PictureTexture& texture, int32_t unit, int32_t maxTextureSize,
                     const FramePicture& picture) {
    if (texture.name != 0 && texture.uploaded == picture.identity) return true;
    const FrameImage& frame = *picture.frame;
    while (glGetError() != GL_NO_ERROR) {
    }                              // an error left by other code is not this upload's
    FrameImage reducedForTexture;  // only for a frame beyond the largest texture
    uploadPicture(texture, unit, frameWithinTextureLimit(frame, maxTextureSize, reducedForTexture));
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        // What the storage holds is not known now: the next upload specifies it afresh.
        texture.uploaded = PictureIdentity{};
        texture.width = texture.height = 0;
        texture.internalFormat = 0;
        if (!texture.uploadFailureTold)
            std::fprintf(stderr,
                         "[Render] A %dx%d frame could not be put on the graphics card (GL "
                         "error 0x%04X); it shows black until it can\n",
                         frame.width, frame.height, error);
        texture.uploadFailureTold = true;
        return false;
    }
    texture.uploadFailureTold = false;
    texture.uploaded = picture.identity;
    texture.values.floatValues = floatPixelFormat(frame.format);
    texture.values.premultiplied = frame.alphaPremultiplied;
    texture.values.toneCurveEncoded = frame.toneCurveEncoded;
    texture.values.vectorLayer = frame.vectorLayer;
    return true;
}

void setUniform(int32_t location, const UniformValue& value) {
    switch (value.type) {
        case UniformValue::Type::float1:
            glUniform1f(location, value.x);
            return;
        case UniformValue::Type::float2:
            glUniform2f(location, value.x, value.y);
            return;
        case UniformValue::Type::float4:
            glUniform4f(location, value.x, value.y, value.z, value.w);
            return;
        case UniformValue::Type::int1:
            glUniform1i(location, value.i);
            return;
    }
}

// Draws the pictures' textures with the program of their stages into the area above the
// panel, the rest of the area black. `pictureCount` is within 1 and maxPictures.
void drawUploadedPictures(DisplayResources& gpu, const PictureToDraw& picture,
                          int32_t pictureCount) {
    const PictureTexture& first = gpu.pictures[0];
    const StageChoice choice = stageChoiceFor(picture.look, first.values, pictureCount,
                                              picture.composition, picture.colour);
    const AssembledProgram* program = assembledProgramFor(gpu, choice);
    const PresentLayout& layout = picture.pictures[0].layout;
    // Two pictures put together are drawn over the whole area above the panel.
    const int32_t areaWidth =
        drawnAsOnePicture(picture.composition) ? layout.areaWidth : picture.framebufferWidth;
    clearImageArea(picture.panelPixels, areaWidth, picture.panelPixels + layout.areaHeight);
    if (!program) return;  // said when it failed to build; the area stays black
    glUseProgram(program->program);
    glBindVertexArray(gpu.vertexArrayId);
    for (int32_t i = 0; i < pictureCount; ++i) {
        PictureTexture& texture = gpu.pictures[static_cast<size_t>(i)];
        const PresentLayout& at = picture.pictures[static_cast<size_t>(i)].layout;
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + i));
        glBindTexture(GL_TEXTURE_2D, texture.name);
        // Decided on the texture's size, which is smaller than the frame's only for a frame
        // beyond the largest texture: that one is enlarged on screen even at 1:1.
        useTextureFilter(
            texture, textureFilterFor(at.drawWidth, at.drawHeight, texture.width, texture.height,
                                      picture.look.nearestWhenEnlarged));
    }
    for (size_t k = 0; k < program->lookupTextures.size(); ++k) {
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + maxPictures + static_cast<int32_t>(k)));
        glBindTexture(program->lookupTargets[k], program->lookupTextures[k]);
    }
    glActiveTexture(GL_TEXTURE0);
    for (size_t u = 0; u < program->uniforms.size(); ++u)
        setUniform(program->locations[u], program->uniforms[u].value(picture));
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);  // the image rectangle; the clear made the rest black
}

// The wipe as two draws of one picture's program, each cut at the divider: every pixel is shaded
// once, where the program of the two pictures would, on a software rasteriser, run both sides
// of its choice on every pixel. Both pictures share the first one's rectangle.
void drawWipeAsTwoPictures(DisplayResources& gpu, const PictureToDraw& picture) {
    PictureToDraw each = picture;
    each.composition = Composition::onlyFirst;
    const PresentLayout& layout = picture.pictures[0].layout;
    const int32_t divider =
        std::clamp(static_cast<int32_t>(std::lround(picture.wipeX)), 0, layout.areaWidth);
    // Each draw clears its own side of the area, the scissor holding its clear too.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, picture.panelPixels, divider, layout.areaHeight);
    drawUploadedPictures(gpu, each, 1);
    glScissor(divider, picture.panelPixels, layout.areaWidth - divider, layout.areaHeight);
    // The second picture through the first one's unit and program.
    std::swap(gpu.pictures[0], gpu.pictures[1]);
    each.pictures[0].frame = picture.pictures[1].frame;
    drawUploadedPictures(gpu, each, 1);
    std::swap(gpu.pictures[0], gpu.pictures[1]);
    glDisable(GL_SCISSOR_TEST);
}

}  // namespace

// The clear is not limited to the viewport: the panel is drawn over its own area afterwards.
void clearImageArea(int32_t panelPixels, int32_t framebufferWidth, int32_t framebufferHeight) {
    const int32_t areaHeight = framebufferHeight - panelPixels;
    if (framebufferWidth <= 0 || areaHeight <= 0) return;
    glViewport(0, panelPixels, framebufferWidth, areaHeight);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

void drawPicture(DisplayResources& gpu, const PictureToDraw& picture) {
    if (!gpu.glResourcesReady) return;
    switch (picture.content) {
        case PictureContent::none:
            return;
        case PictureContent::black:
            clearImageArea(picture.panelPixels, picture.framebufferWidth,
                           picture.framebufferHeight);
            return;
        case PictureContent::frame: {
            const int32_t count = std::min(picture.pictureCount, maxPictures);
            bool uploaded = count > 0;
            for (int32_t i = 0; i < count && uploaded; ++i) {
                // A missing second picture is drawn transparent: its texture keeps what it has.
                if (i == 1 && picture.secondMissing) continue;
                uploaded =
                    uploadIfChanged(gpu.pictures[static_cast<size_t>(i)], i, gpu.maxTextureSize,
                                    picture.pictures[static_cast<size_t>(i)]);
            }
            if (!uploaded) {
                clearImageArea(picture.panelPixels, picture.framebufferWidth,
                               picture.framebufferHeight);
                return;
            }
            // The two pictures' values must be of one kind for one program to draw both.
            if (picture.composition == Composition::wipe && count == 2 && !picture.secondMissing &&
                gpu.pictures[0].values == gpu.pictures[1].values) {
                drawWipeAsTwoPictures(gpu, picture);
                return;
            }
            drawUploadedPictures(gpu, picture, count);
            return;
        }
    }
}
