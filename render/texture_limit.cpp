#include "render/texture_limit.h"

#include <algorithm>
#include <new>

namespace {

int32_t ceilingQuotient(int32_t value, int32_t divisor) {
    return static_cast<int32_t>((static_cast<int64_t>(value) + divisor - 1) / divisor);
}

}  // namespace

int32_t textureReductionFactor(int32_t width, int32_t height, int32_t maxTextureSize) {
    if (maxTextureSize <= 0) return 1;
    return std::max(
        {1, ceilingQuotient(width, maxTextureSize), ceilingQuotient(height, maxTextureSize)});
}

const FrameImage& frameWithinTextureLimit(const FrameImage& frame, int32_t maxTextureSize,
                                          FrameImage& reduced) {
    int32_t factor = textureReductionFactor(frame.width, frame.height, maxTextureSize);
    if (factor <= 1) return frame;
    // The box filter of the load sizes: each side divided by the whole factor, truncated,
    // which keeps it within the limit (w / ceil(w / max) <= max).
    // Without the memory for the copy, or for a format the filter does not read, the frame
    // goes as it is, and the driver refuses it.
    try {
        reduced = downscaledCopy(frame, factor);
    } catch (const std::bad_alloc&) {
        return frame;
    }
    return reduced.valid ? reduced : frame;
}
