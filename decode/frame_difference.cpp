// Whether two versions of a frame differ: run on the decode workers for every matched pair, so
// it must cost a fraction of decoding one of them.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "decode/frame_image.h"
#include "decode/half_floats.h"

namespace {

// Bytes compared at once before a run is looked at value by value: equal runs, the common case
// of two renders of one shot, cost a memcmp.
constexpr size_t runBytes = 4096;

bool bytesDiffer(const uint8_t* a, const uint8_t* b, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (std::abs(static_cast<int>(a[i]) - static_cast<int>(b[i])) > 1) return true;
    return false;
}

bool halvesDiffer(const uint8_t* a, const uint8_t* b, size_t bytes) {
    constexpr size_t perRun = runBytes / sizeof(uint16_t);
    uint16_t ha[perRun], hb[perRun];
    float fa[perRun], fb[perRun];
    const size_t count = bytes / sizeof(uint16_t);
    std::memcpy(ha, a, count * sizeof(uint16_t));
    std::memcpy(hb, b, count * sizeof(uint16_t));
    halvesToFloats(ha, fa, count);
    halvesToFloats(hb, fb, count);
    for (size_t i = 0; i < count; ++i) {
        if (ha[i] == hb[i]) continue;
        const bool nanA = std::isnan(fa[i]), nanB = std::isnan(fb[i]);
        if (nanA || nanB) {
            if (nanA != nanB) return true;
            continue;
        }
        const float larger = std::max(std::fabs(fa[i]), std::fabs(fb[i]));
        // Infinities of one sign are equal; of two, or against a number, they differ.
        if (std::isinf(larger)) return true;
        if (std::fabs(fa[i] - fb[i]) > 0.001f * larger) return true;
    }
    return false;
}

}  // namespace

bool framesDiffer(const FrameImage& a, const FrameImage& b) {
    if (!a.valid || !b.valid || a.width != b.width || a.height != b.height || a.format != b.format)
        return true;
    const uint64_t bytes = frameByteSize(a);
    if (a.pixels.size() < bytes || b.pixels.size() < bytes) return true;
    const uint8_t* pa = a.pixels.data();
    const uint8_t* pb = b.pixels.data();
    const bool halves = floatPixelFormat(a.format);
    for (uint64_t at = 0; at < bytes; at += runBytes) {
        const size_t run = static_cast<size_t>(std::min<uint64_t>(runBytes, bytes - at));
        if (std::memcmp(pa + at, pb + at, run) == 0) continue;
        if (halves ? halvesDiffer(pa + at, pb + at, run) : bytesDiffer(pa + at, pb + at, run))
            return true;
    }
    return false;
}
