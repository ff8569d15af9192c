#pragma once
// Frames larger than the GL's largest texture. A texture beyond GL_MAX_TEXTURE_SIZE on either
// side cannot be specified at all, and the image area stayed black; such a frame is reduced
// for display only, while the cached frame keeps its size (and with it the scale, the pan and
// everything the panel reports).

#include <cstdint>

#include "decode/frame_image.h"

// The whole factor by which a width x height frame is reduced so that both sides fit a
// texture of `maxTextureSize`: 1 when it fits (or the limit is unknown, 0 or less).
int32_t textureReductionFactor(int32_t width, int32_t height, int32_t maxTextureSize);

// The frame to upload: `frame` itself when a texture of `maxTextureSize` can hold it, else a
// reduced copy in the same format made in `reduced`, which must outlive the upload. Without
// memory for the copy, or for a format the reduction does not read (`reduced` then says so in
// its failure), it gives `frame`, which the driver then refuses as it refuses any texture
// beyond its largest: no picture, but nothing read out of bounds or shown scrambled.
const FrameImage& frameWithinTextureLimit(const FrameImage& frame, int32_t maxTextureSize,
                                          FrameImage& reduced);
