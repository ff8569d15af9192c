// A float frame's range of values, for the Range view. Read from the halves' bits: a finite
// half's bits, with the sign turned into an order (negatives mirrored below the positives),
// sort as its value does, so the scan compares integers and converts only its two results.
#include <algorithm>
#include <cstring>

#include "decode/frame_image.h"
#include "decode/half_floats.h"

namespace {

float halfValue(int16_t ordered) {
    const uint16_t bits = static_cast<uint16_t>(ordered < 0 ? 0x8000 | -ordered : ordered);
    float value = 0;
    halvesToFloats(&bits, &value, 1);
    return value;
}

// The least and greatest ordered value of the finite halves among `count`, into `least` and
// `greatest`; a half whose `mask` is 0x7c00 counts as infinite. Written in 16-bit integer steps
// without a branch, so that the compiler runs the loop eight halves at a time.
void scanHalves(const uint16_t* halves, const uint16_t* mask, int32_t count, int16_t& least,
                int16_t& greatest) {
    int16_t lo = least, hi = greatest;
    for (int32_t i = 0; i < count; ++i) {
        const int16_t v = static_cast<int16_t>(halves[i] | mask[i]);
        const int16_t sign = static_cast<int16_t>(v >> 15);  // 0, or all ones when negative
        const int16_t ordered = static_cast<int16_t>(((v & 0x7fff) ^ sign) - sign);
        const int16_t infinite = static_cast<int16_t>((v & 0x7c00) == 0x7c00 ? -1 : 0);
        const int16_t forLeast = static_cast<int16_t>((ordered & ~infinite) | (0x7fff & infinite));
        const int16_t forGreatest =
            static_cast<int16_t>((ordered & ~infinite) | (-0x7fff & infinite));
        lo = std::min(lo, forLeast);
        hi = std::max(hi, forGreatest);
    }
    least = lo;
    greatest = hi;
}

}  // namespace

// Every half below infinity is below 1e9 too (the largest is 65504): leaving out the
// non-finite ones leaves out a renderer's background, which a half holds as infinity.
ValueRange frameValueRange(const FrameImage& frame) {
    ValueRange range;
    if (!frameDrawable(frame) || frame.format != PixelFormat::RgbaHalf) return range;
    const size_t halves = static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height) * 4;
    const uint8_t* bytes = frame.pixels.data();
    constexpr int16_t none = 0x7fff;  // beyond every finite half, either way
    // In blocks copied out as halves (the buffer is bytes), each a whole number of pixels;
    // alpha is left out by making it look infinite.
    constexpr int32_t blockHalves = 1024;
    uint16_t block[blockHalves];
    uint16_t alphaAsInfinite[blockHalves];
    for (int32_t i = 0; i < blockHalves; ++i) alphaAsInfinite[i] = (i & 3) == 3 ? 0x7c00 : 0;
    int16_t least = none, greatest = -none;
    for (size_t start = 0; start < halves; start += blockHalves) {
        const int32_t count = static_cast<int32_t>(std::min<size_t>(blockHalves, halves - start));
        std::memcpy(block, bytes + start * sizeof(uint16_t), static_cast<size_t>(count) * 2);
        scanHalves(block, alphaAsInfinite, count, least, greatest);
    }
    if (least > greatest) return range;
    range.known = true;
    range.min = halfValue(least);
    range.max = halfValue(greatest);
    return range;
}
