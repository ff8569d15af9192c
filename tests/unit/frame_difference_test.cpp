// Whether two versions of a frame differ: more than one code in 8 bits, more than 0.1 % in
// float; exactly one code is rounding, not a change.
#include <Imath/half.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "decode/frame_image.h"

namespace {

constexpr int side = 70;  // 70 x 70 x 4 bytes: more than one run of the comparison

// Width, height and format are set before the buffer is allocated because frameByteSize works from
// the frame itself.
FrameImage frameOf(PixelFormat format) {
    FrameImage frame;
    frame.width = frame.height = side;
    frame.format = format;
    frame.pixels = ByteBuffer::allocate(frameByteSize(frame));
    for (size_t i = 0; i < frameByteSize(frame); ++i)
        frame.pixels[i] = static_cast<uint8_t>(i * 7 % 251);
    // Read as halves, some bytes of the pattern above would be NaN or infinity. Half frames are
    // overwritten with values from 0.25 to 9.85, positive and normal, so adding one to the bits
    // gives the next larger half.
    if (format == PixelFormat::RgbaHalf) {
        uint16_t* values = reinterpret_cast<uint16_t*>(frame.pixels.data());
        for (size_t i = 0; i < frameByteSize(frame) / 2; ++i)
            values[i] = Imath::half(0.25f + static_cast<float>(i % 97) / 10.0f).bits();
    }
    frame.valid = true;
    return frame;
}

// The copy gets its own buffer, so a test can alter it and leave the original as it was. A field
// added to FrameImage that the comparison reads must be copied here too.
FrameImage copyOf(const FrameImage& frame) {
    FrameImage copy;
    copy.width = frame.width;
    copy.height = frame.height;
    copy.format = frame.format;
    copy.pixels = ByteBuffer::allocate(frameByteSize(frame));
    std::memcpy(copy.pixels.data(), frame.pixels.data(), frameByteSize(frame));
    copy.valid = frame.valid;
    return copy;
}

// The half at channel index `i` (late in the frame, past the first run) set to `value`.
void setHalf(FrameImage& frame, size_t i, float value) {
    reinterpret_cast<uint16_t*>(frame.pixels.data())[i] = Imath::half(value).bits();
}
void setHalfBits(FrameImage& frame, size_t i, uint16_t bits) {
    reinterpret_cast<uint16_t*>(frame.pixels.data())[i] = bits;
}

}  // namespace

TEST(FrameDifference, EightBitMoreThanOneCode) {
    const FrameImage a = frameOf(PixelFormat::Rgba8);
    // Index 19600 - 5 = 19595 holds 119 in the pattern, so the deltas give 117 to 219 and nothing
    // wraps. A 0 lowered by one would become 255 and count as a large change.
    const size_t late = frameByteSize(a) - 5;  // a byte in the last run
    const struct {
        const char* what;
        int delta;
        bool differ;
    } cases[] = {{"equal", 0, false},    {"one code up", 1, false},    {"one code down", -1, false},
                 {"two codes", 2, true}, {"two codes down", -2, true}, {"far", 100, true}};
    for (const auto& c : cases) {
        FrameImage b = copyOf(a);
        b.pixels[late] = static_cast<uint8_t>(b.pixels[late] + c.delta);
        EXPECT_EQ(framesDiffer(a, b), c.differ) << c.what;
        EXPECT_EQ(framesDiffer(b, a), c.differ) << c.what << ", the other way round";
    }
}

TEST(FrameDifference, HalfMoreThanATenthOfAPercent) {
    const FrameImage a = frameOf(PixelFormat::RgbaHalf);
    // Index 19600 - 3 = 19597 holds 0.25 + 3 / 10 = 0.55. Halves there lie about 0.00049 apart:
    // one step is 0.089 %, within the limit, and two are 0.18 %, beyond it.
    const size_t late = frameByteSize(a) / 2 - 3;
    const uint16_t bits = reinterpret_cast<const uint16_t*>(a.pixels.data())[late];
    // Static, so that the lambdas below can use them without a capture; with one they would not
    // convert to the table's function pointer.
    static const float nan = std::numeric_limits<float>::quiet_NaN();
    static const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* what;
        void (*change)(FrameImage&, size_t, uint16_t);
        bool differ;
    } cases[] = {
        {"equal", [](FrameImage&, size_t, uint16_t) {}, false},
        {"one half code (0.05 to 0.1 %)",
         [](FrameImage& f, size_t i, uint16_t b) { setHalfBits(f, i, b + 1); }, false},
        {"two half codes", [](FrameImage& f, size_t i, uint16_t b) { setHalfBits(f, i, b + 2); },
         true},
        {"zero against a tiny value",
         [](FrameImage& f, size_t i, uint16_t) { setHalf(f, i, 1e-4f); }, true},
        {"NaN against a number", [](FrameImage& f, size_t i, uint16_t) { setHalf(f, i, nan); },
         true},
        {"infinity against a number", [](FrameImage& f, size_t i, uint16_t) { setHalf(f, i, inf); },
         true},
    };
    for (const auto& c : cases) {
        FrameImage b = copyOf(a);
        c.change(b, late, bits);
        EXPECT_EQ(framesDiffer(a, b), c.differ) << c.what;
    }
    // NaN is unequal to itself and infinity minus infinity is NaN, so these pairs need an answer
    // that plain arithmetic does not give.
    FrameImage x = copyOf(a), y = copyOf(a);
    setHalf(x, late, nan);
    setHalf(y, late, nan);
    EXPECT_FALSE(framesDiffer(x, y)) << "NaN against NaN";
    setHalf(x, late, inf);
    setHalf(y, late, inf);
    EXPECT_FALSE(framesDiffer(x, y)) << "infinity against itself";
    setHalf(y, late, -inf);
    EXPECT_TRUE(framesDiffer(x, y)) << "infinities of two signs";
}

TEST(FrameDifference, OtherSizesFormatsAndInvalidFramesDiffer) {
    const FrameImage a = frameOf(PixelFormat::Rgba8);
    FrameImage smaller = copyOf(a);
    // Only the height changes. The buffer keeps its 70 rows, so the bytes alone would not show a
    // difference.
    smaller.height = side - 1;
    EXPECT_TRUE(framesDiffer(a, smaller));
    EXPECT_TRUE(framesDiffer(a, frameOf(PixelFormat::RgbaHalf)));
    FrameImage invalid = copyOf(a);
    invalid.valid = false;
    EXPECT_TRUE(framesDiffer(a, invalid));
}
