// How each frame says its alpha and its 8-bit encoding are to be read, so that the picture is
// composited over the checkerboard by the right rule: a TIFF's associated alpha taken as
// straight darkened every soft edge, and libtiff's RGBA interface multiplies colour by
// unassociated alpha itself without saying so.
#include <gtest/gtest.h>
#include <tiffio.h>

#include "decode/frame_image.h"
#include "tests/support/fixtures.h"
#include "tests/support/temp_dir.h"

namespace {

std::vector<uint8_t> firstPixel(const FrameImage& frame) {
    return {frame.pixels[0], frame.pixels[1], frame.pixels[2], frame.pixels[3]};
}

// libtiff's own product of a colour byte and an unassociated alpha byte.
uint8_t premultipliedByte(unsigned v, unsigned a) {
    return static_cast<uint8_t>((v * a + 127) / 255);
}

}  // namespace

TEST(DecodeAlphaKind, TiffsSayWhetherTheirColourIsMultipliedByAlpha) {
    const uint8_t r = 200, g = 100, b = 50, a = 128;
    const struct {
        const char* what;
        int bits, samplesPerPixel, alphaKind;
        bool separatePlanes;
        bool premultiplied;
        std::vector<uint8_t> expected;  // the first pixel
    } cases[] = {
        // libtiff's RGBA interface multiplies colour by unassociated alpha.
        {"8-bit RGBA, unassociated",
         8,
         4,
         EXTRASAMPLE_UNASSALPHA,
         false,
         true,
         {premultipliedByte(r, a), premultipliedByte(g, a), premultipliedByte(b, a), a}},
        {"8-bit RGBA, associated", 8, 4, EXTRASAMPLE_ASSOCALPHA, false, true, {r, g, b, a}},
        // ... but leaves grey as stored.
        {"8-bit grey and alpha, unassociated",
         8,
         2,
         EXTRASAMPLE_UNASSALPHA,
         false,
         false,
         {r, r, r, a}},
        {"8-bit grey and alpha, associated",
         8,
         2,
         EXTRASAMPLE_ASSOCALPHA,
         false,
         true,
         {r, r, r, a}},
        {"8-bit RGB", 8, 3, EXTRASAMPLE_UNASSALPHA, false, false, {r, g, b, 255}},
        // The 16-bit paths keep the samples as stored, and the frame says which they are.
        {"16-bit RGBA, associated", 16, 4, EXTRASAMPLE_ASSOCALPHA, false, true, {r, g, b, a}},
        {"16-bit RGBA, unassociated", 16, 4, EXTRASAMPLE_UNASSALPHA, false, false, {r, g, b, a}},
        {"16-bit grey and alpha, associated",
         16,
         2,
         EXTRASAMPLE_ASSOCALPHA,
         false,
         true,
         {r, r, r, a}},
        {"16-bit RGB", 16, 3, EXTRASAMPLE_UNASSALPHA, false, false, {r, g, b, 255}},
        // Separate planes go through libtiff's RGBA interface, which multiplies them too.
        {"16-bit RGBA planes, unassociated",
         16,
         4,
         EXTRASAMPLE_UNASSALPHA,
         true,
         true,
         {premultipliedByte(r, a), premultipliedByte(g, a), premultipliedByte(b, a), a}},
    };
    TempDir dir;
    for (const auto& c : cases) {
        const uint16_t scale = c.bits == 16 ? 257 : 1;
        const std::vector<uint8_t> pixel =
            c.samplesPerPixel <= 2 ? std::vector<uint8_t>{r, a} : std::vector<uint8_t>{r, g, b, a};
        std::vector<uint16_t> samples;
        for (int i = 0; i < 4; ++i)
            for (int s = 0; s < c.samplesPerPixel; ++s)
                samples.push_back(static_cast<uint16_t>(pixel[static_cast<size_t>(s)] * scale));
        TiffOptions options;
        options.bitsPerSample = c.bits;
        options.samplesPerPixel = c.samplesPerPixel;
        options.alphaKind = c.alphaKind;
        options.separatePlanes = c.separatePlanes;
        const std::string path = dir.file("alpha.tif");
        ASSERT_TRUE(writeTiff(path, 2, 2, samples, options)) << c.what;
        const FrameImage frame = decodeFrame(path, DecodeSettings{});
        ASSERT_TRUE(frame.valid) << c.what << ": " << frame.failure;
        EXPECT_EQ(frame.alphaPremultiplied, c.premultiplied) << c.what;
        EXPECT_EQ(firstPixel(frame), c.expected) << c.what;
        EXPECT_FALSE(frame.toneCurveEncoded) << c.what;
    }
}

TEST(DecodeAlphaKind, OpenExrIsPremultipliedAndItsBytesAreTheToneCurve) {
    TempDir dir;
    const std::string exr = dir.file("soft.exr"), png = dir.file("soft.png");
    ASSERT_TRUE(writeExr(exr, 2, 1, {0.4607f, 0.4607f, 0.4607f, 0.625f, 1, 1, 1, 1}));
    ASSERT_TRUE(writePng(png, solidImage(2, 1, 10, 20, 30, 40)));
    DecodeSettings keepFloat;
    keepFloat.keepFloat = true;
    const struct {
        std::string path;
        bool keepFloat, premultiplied, toneCurve;
    } cases[] = {
        {exr, false, true, true},
        {exr, true, true, false},  // the values themselves
        {png, false, false, false},
    };
    for (const auto& c : cases) {
        FrameImage frame = decodeFrame(c.path, c.keepFloat ? keepFloat : DecodeSettings{});
        ASSERT_TRUE(frame.valid) << c.path;
        EXPECT_EQ(frame.alphaPremultiplied, c.premultiplied) << c.path << " " << c.keepFloat;
        EXPECT_EQ(frame.toneCurveEncoded, c.toneCurve) << c.path << " " << c.keepFloat;
        // A reduction keeps what the frame says.
        FrameImage reduced = downscaledCopy(frame, 2);
        ASSERT_TRUE(reduced.valid);
        EXPECT_EQ(reduced.alphaPremultiplied, c.premultiplied);
        EXPECT_EQ(reduced.toneCurveEncoded, c.toneCurve);
    }
}
