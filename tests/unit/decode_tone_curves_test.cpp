// The fixed curves for high-dynamic-range data: values worked out from the formulas, and the
// lookup tables the decoders use, checked against the curves over every possible input.
#include <Imath/half.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "decode/tone_curves.h"

namespace {

float singlePrecisionGamma() {
    volatile float gamma = 1.0f;  // keeps the division at run time, in single precision
    return gamma / 2.2f;
}

float halfBitsToFloat(uint32_t bits) {
    half h;
    h.setBits(static_cast<uint16_t>(bits));
    return h;
}

}  // namespace

TEST(ToneCurves, GammaIsTheSinglePrecisionQuotient) {
    uint32_t bits = 0;
    std::memcpy(&bits, &kEncodingGamma, sizeof bits);
    EXPECT_EQ(bits, 0x3EE8BA2Eu);
    EXPECT_EQ(kEncodingGamma, singlePrecisionGamma());
}

TEST(ToneCurves, ExrValueTable) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float value;
        int colour;
        int alpha;
    };
    const Case cases[] = {
        {0.0f, 0, 0},         {0.25f, 123, 64}, {0.5f, 155, 128}, {1.0f, 186, 255},
        {2.0f, 212, 255},     {4.0f, 230, 255}, {8.0f, 242, 255}, {100.0f, 254, 255},
        {65504.0f, 255, 255}, {-0.5f, 0, 0},    {-inf, 0, 0},     {-0.0f, 0, 0},
        {inf, 255, 255},      {nan, 255, 0},
    };
    for (const Case& c : cases) {
        // Through a half, as the decoder sees it.
        float v = half(c.value);
        EXPECT_EQ(exrColourByte(v), c.colour) << c.value;
        EXPECT_EQ(exrAlphaByte(v), c.alpha) << c.value;
        EXPECT_EQ(exrColourTable()[half(c.value).bits()], c.colour) << c.value;
        EXPECT_EQ(exrAlphaTable()[half(c.value).bits()], c.alpha) << c.value;
    }
}

TEST(ToneCurves, Tiff16ValueTable) {
    struct Case {
        uint16_t sample;
        int colour;
        int alpha;
    };
    const Case cases[] = {
        // Colour rounded to the nearest byte, no curve: 16-bit TIFFs are encoded like 8-bit ones.
        {0, 0, 0},         {1, 0, 0},         {128, 0, 0},       {129, 1, 1},
        {257, 1, 1},       {32767, 127, 127}, {32768, 128, 128}, {65406, 254, 254},
        {65407, 255, 255}, {65535, 255, 255},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tiff16ColourByte(c.sample), c.colour) << c.sample;
        EXPECT_EQ(tiff16AlphaByte(c.sample), c.alpha) << c.sample;
    }
}

// The tables are what the decoders read; the scalar functions are what the value tables above
// pin down. Every one of the 65 536 inputs must agree.
TEST(ToneCurves, TablesHoldTheCurvesForEveryInput) {
    const uint8_t* exrColour = exrColourTable();
    const uint8_t* exrAlpha = exrAlphaTable();
    const uint8_t* tiffColour = tiff16ColourTable();
    const uint8_t* tiffAlpha = tiff16AlphaTable();
    int mismatches = 0;
    for (uint32_t i = 0; i < 65536; ++i) {
        float v = halfBitsToFloat(i);
        auto s = static_cast<uint16_t>(i);
        if (exrColour[i] != exrColourByte(v) || exrAlpha[i] != exrAlphaByte(v) ||
            tiffColour[i] != tiff16ColourByte(s) || tiffAlpha[i] != tiff16AlphaByte(s)) {
            if (++mismatches <= 5) ADD_FAILURE() << "input " << i;
        }
    }
    EXPECT_EQ(mismatches, 0);
}
