// A float frame's range of values, for the Range view. Read from the halves' bits: a finite
// half's bits, with the sign turned into an order (negatives mirrored below the positives),
// sort as its value does, so the scan compares integers and converts only its two results.
#include <algorithm>
#include <cstring>

#include "decode/frame_image.h"
#include "decode/half_floats.h"

namespace {

// The half's bits as an integer that orders as its value: +0 and -0 both 0.
int32_t orderedHalf(uint16_t bits) {
    const int32_t magnitude = bits & 0x7fff;
    return (bits & 0x8000) ? -magnitude : magnitude;
}

float halfValue(int32_t ordered) {
    const uint16_t bits = static_cast<uint16_t>(ordered < 0 ? 0x8000 | -ordered : ordered);
    float value = 0;
    halvesToFloats(&bits, &value, 1);
    return value;
}

}  // namespace

// Every half below infinity is below 1e9 too (the largest is 65504): leaving out the
// non-finite ones leaves out a renderer's background, which a half holds as infinity.
ValueRange frameValueRange(const FrameImage& frame) {
    ValueRange range;
    if (!frameDrawable(frame) || frame.format != PixelFormat::RgbaHalf) return range;
    const size_t pixels = static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height);
    const uint8_t* bytes = frame.pixels.data();
    constexpr int32_t none = 0x7fff;  // beyond every finite half, either way
    int32_t lowest = none, highest = -none;
    for (size_t i = 0; i < pixels; ++i) {
        uint16_t rgba[4];
        std::memcpy(rgba, bytes + i * sizeof rgba, sizeof rgba);
        for (size_t c = 0; c < 3; ++c) {
            const bool finite = (rgba[c] & 0x7c00) != 0x7c00;
            const int32_t ordered = orderedHalf(rgba[c]);
            lowest = finite ? std::min(lowest, ordered) : lowest;
            highest = finite ? std::max(highest, ordered) : highest;
        }
    }
    if (lowest > highest) return range;
    range.known = true;
    range.min = halfValue(lowest);
    range.max = halfValue(highest);
    return range;
}
