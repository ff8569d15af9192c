// The range of a float frame's values, found on the decode workers for every float frame: it
// must cost little beside the decode itself (a 1080p OpenEXR frame holds six million values).
// Halves are compared as integers: with the sign moved from the top bit to two's complement,
// their order is the order of their values, and sixteen of them fit a vector register.
#include <Imath/half.h>

#include <cstdint>
#include <cstring>

#include "decode/frame_image.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Sign and magnitude to two's complement: the order of the halves' values (both zeros are 0).
inline int16_t orderedKey(uint16_t bits) {
    const int16_t magnitude = static_cast<int16_t>(bits & 0x7FFF);
    return (bits & 0x8000) ? static_cast<int16_t>(-magnitude) : magnitude;
}

// The half of an ordered key (a zero is +0).
inline uint16_t halfOfKey(int16_t key) {
    return key < 0 ? static_cast<uint16_t>(0x8000 | -key) : static_cast<uint16_t>(key);
}

// An exponent of all ones: infinity or NaN. Every finite half lies below 65 504, within the 1e9
// that marks a renderer's background: infinities, which such values become when they are
// stored as halves, are what leaves it out.
constexpr int16_t kNonFiniteMagnitude = 0x7C00;

struct KeyRange {
    int16_t least = INT16_MAX;
    int16_t greatest = INT16_MIN;
};

void addPixelsPortable(const uint16_t* halves, size_t pixels, KeyRange& range) {
    for (size_t i = 0; i < pixels; ++i, halves += 4)
        for (size_t c = 0; c < 3; ++c) {
            if ((halves[c] & 0x7FFF) >= kNonFiniteMagnitude) continue;
            const int16_t key = orderedKey(halves[c]);
            if (key < range.least) range.least = key;
            if (key > range.greatest) range.greatest = key;
        }
}

#if defined(__SSE2__)

// Two pixels a register; alpha's lanes and the values that are not finite take no part.
void addPixelsSse2(const uint16_t* halves, size_t pixels, KeyRange& range) {
    const __m128i magnitudeBits = _mm_set1_epi16(0x7FFF);
    const __m128i nonFinite = _mm_set1_epi16(kNonFiniteMagnitude);
    const __m128i colourLanes = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
    __m128i least = _mm_set1_epi16(INT16_MAX), greatest = _mm_set1_epi16(INT16_MIN);
    const __m128i leastNeutral = least, greatestNeutral = greatest;
    size_t i = 0;
    for (; i + 2 <= pixels; i += 2) {
        const __m128i bits = _mm_loadu_si128(reinterpret_cast<const __m128i*>(halves + i * 4));
        const __m128i magnitude = _mm_and_si128(bits, magnitudeBits);
        const __m128i sign = _mm_srai_epi16(bits, 15);  // all ones for a negative value
        const __m128i key = _mm_sub_epi16(_mm_xor_si128(magnitude, sign), sign);
        const __m128i taken = _mm_and_si128(_mm_cmplt_epi16(magnitude, nonFinite), colourLanes);
        least = _mm_min_epi16(
            least, _mm_or_si128(_mm_and_si128(taken, key), _mm_andnot_si128(taken, leastNeutral)));
        greatest = _mm_max_epi16(greatest, _mm_or_si128(_mm_and_si128(taken, key),
                                                        _mm_andnot_si128(taken, greatestNeutral)));
    }
    int16_t lanes[8];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), least);
    for (int16_t lane : lanes)
        if (lane < range.least) range.least = lane;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), greatest);
    for (int16_t lane : lanes)
        if (lane > range.greatest) range.greatest = lane;
    addPixelsPortable(halves + i * 4, pixels - i, range);
}

#endif

}  // namespace

ValueRange frameValueRange(const FrameImage& frame) {
    ValueRange result;
    if (!frameDrawable(frame) || frame.format != PixelFormat::RgbaHalf) return result;
    const size_t pixels = static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height);
    // The block comes from malloc or a mapping: aligned for uint16_t.
    const auto* halves = reinterpret_cast<const uint16_t*>(frame.pixels.data());
    KeyRange range;
#if defined(__SSE2__)
    addPixelsSse2(halves, pixels, range);
#else
    addPixelsPortable(halves, pixels, range);
#endif
    if (range.least > range.greatest) return result;  // no finite value
    result.known = true;
    result.min = imath_half_to_float(halfOfKey(range.least));
    result.max = imath_half_to_float(halfOfKey(range.greatest));
    return result;
}
