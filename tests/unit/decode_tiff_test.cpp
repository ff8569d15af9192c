// TIFF: the 16-bit paths (striped, by scanline, and tiled, by tile), the general RGBA path for
// the rest, and the layouts the 16-bit paths cannot read safely. 16-bit samples are encoded like
// 8-bit ones: each is rounded to its byte, with no curve.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <tiffio.h>

#include <cstdlib>
#include <new>

#include "app/frames.h"
#include "cache/frame_cache.h"
#include "decode/decoders.h"
#include "decode/frame_image.h"
#include "tests/support/fixtures.h"
#include "tests/support/sanitizers.h"
#include "tests/support/temp_dir.h"

namespace {

const std::vector<uint16_t> kLevels = {0, 1, 257, 32768, 65535};
const std::vector<uint8_t> kRounded = {0, 0, 1, 128, 255};  // (v + 128) / 257
const std::vector<uint8_t> kCut = {0, 0, 1, 128, 255};      // libtiff's reduction to 8 bits

// A 5 x 1 image of kLevels in every sample, but sample `distinct` (if any) reversed.
std::vector<uint16_t> levelSamples(int samplesPerPixel, int distinct = -1) {
    std::vector<uint16_t> samples;
    for (size_t x = 0; x < kLevels.size(); ++x)
        for (int s = 0; s < samplesPerPixel; ++s)
            samples.push_back(s == distinct ? kLevels[kLevels.size() - 1 - x] : kLevels[x]);
    return samples;
}

std::vector<uint8_t> channel(const FrameImage& frame, int c) {
    std::vector<uint8_t> out;
    for (size_t i = c; i < frame.pixels.size(); i += 4) out.push_back(frame.pixels[i]);
    return out;
}

std::vector<uint8_t> reversed(std::vector<uint8_t> v) { return {v.rbegin(), v.rend()}; }

// A little-endian TIFF with one strip: width x length, samples of `bits`, one sample per
// pixel, and `data` as the strip although its byte count says `stripBytes`.
std::string handMadeTiff(uint32_t width, uint32_t length, uint16_t bits, uint32_t stripBytes,
                         const std::string& data) {
    auto entry = [](uint16_t tag, uint16_t type, uint32_t value) {
        std::string e(12, '\0');
        e[0] = char(tag & 0xFF), e[1] = char(tag >> 8), e[2] = char(type), e[4] = 1;
        for (int i = 0; i < 4; ++i) e[8 + i] = char((value >> (8 * i)) & 0xFF);
        return e;
    };
    const uint16_t kShort = 3, kLong = 4;
    const uint32_t dataOffset = 8 + 2 + 9 * 12 + 4;
    return std::string("II*\0\x08\0\0\0", 8) + std::string("\x09\0", 2) + entry(256, kLong, width) +
           entry(257, kLong, length) + entry(258, kShort, bits) + entry(259, kShort, 1) +
           entry(262, kShort, 1) + entry(273, kLong, dataOffset) + entry(277, kShort, 1) +
           entry(278, kLong, length) + entry(279, kLong, stripBytes) + std::string(4, '\0') + data;
}

// Peak resident memory of this process so far, in bytes.
uint64_t peakResidentBytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<uint64_t>(usage.ru_maxrss) * 1024;
}

// Decodes `path` and tells whether the peak resident memory grew by less than `limit`.
bool decodeStaysUnder(const std::string& path, uint64_t limit) {
    const uint64_t before = peakResidentBytes();
    FrameImage frame = decodeFrame(path, DecodeSettings{});
    return !frame.valid && peakResidentBytes() - before < limit;
}

}  // namespace

TEST(DecodeTiff, SixteenBitSamplesAreRoundedToBytes) {
    // They once went through a 1/2.2 power as if they were linear light: 32768 showed as 186
    // and every 16-bit scan looked washed out.
    const std::vector<uint8_t> opaque(5, 255);
    const struct {
        int samplesPerPixel;
        int distinct;  // the sample that holds the levels reversed
        std::vector<uint8_t> r, g, b, a;
    } cases[] = {
        {1, -1, kRounded, kRounded, kRounded, opaque},
        // Grey and alpha. Sample 1 once went to green, with sample 0 in red and blue: a grey
        // image with a mask was painted magenta and green.
        {2, 1, kRounded, kRounded, kRounded, reversed(kCut)},
        {3, 2, kRounded, kRounded, reversed(kRounded), opaque},
        // Alpha: 16-bit value / 65535 to a byte.
        {4, 3, kRounded, kRounded, kRounded, reversed(kCut)},
    };
    TempDir dir;
    for (int compression : {COMPRESSION_NONE, COMPRESSION_LZW, COMPRESSION_ADOBE_DEFLATE})
        for (const auto& c : cases) {
            TiffOptions options;
            options.bitsPerSample = 16;
            options.samplesPerPixel = c.samplesPerPixel;
            options.compression = compression;
            // Striped, then in tiles: both read the samples themselves.
            options.tiled = compression == COMPRESSION_LZW;
            std::string path = dir.file("levels.tif");
            ASSERT_TRUE(
                writeTiff(path, 5, 1, levelSamples(c.samplesPerPixel, c.distinct), options));
            FrameImage frame = decodeFrame(path, DecodeSettings{});
            ASSERT_TRUE(frame.valid) << c.samplesPerPixel;
            EXPECT_EQ(channel(frame, 0), c.r) << c.samplesPerPixel << " " << compression;
            EXPECT_EQ(channel(frame, 1), c.g) << c.samplesPerPixel << " " << compression;
            EXPECT_EQ(channel(frame, 2), c.b) << c.samplesPerPixel << " " << compression;
            EXPECT_EQ(channel(frame, 3), c.a) << c.samplesPerPixel << " " << compression;
        }
}

TEST(DecodeTiff, Striped16BitRowsLandTopFirstAcrossStrips) {
    TempDir dir;
    const int width = 3, height = 20;
    std::vector<uint16_t> samples;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) samples.push_back(y == 0 ? 65535 : (y == 19 ? 257 : 0));
    TiffOptions options;
    options.bitsPerSample = 16;
    options.samplesPerPixel = 1;
    options.rowsPerStrip = 7;
    std::string path = dir.file("rows.tif");
    ASSERT_TRUE(writeTiff(path, width, height, samples, options));
    FrameImage frame = decodeFrame(path, DecodeSettings{});
    ASSERT_TRUE(frame.valid);
    EXPECT_EQ(frame.pixels[0], 255);
    EXPECT_EQ(frame.pixels[(1 * width) * 4], 0);
    EXPECT_EQ(frame.pixels[(19 * width + 2) * 4], 1);
}

TEST(DecodeTiff, OtherLayoutsTakeTheGeneralPath) {
    const struct {
        const char* what;
        TiffOptions options;
        std::vector<uint8_t> expected;  // red of the five levels
    } cases[] = {
        {"8-bit", {8, 1}, {0, 1, 1, 0, 255}},  // the low byte of each level
        // The scanline holds one plane only: reading spp samples from it would overrun.
        {"16-bit separate planes", {16, 3, false, true}, kCut},
        // No samples-per-pixel tag: 4 is assumed, libtiff lays the line out for 1.
        {"16-bit without samples-per-pixel tag", {16, 1, false, false, false}, kCut},
    };
    TempDir dir;
    for (const auto& c : cases) {
        std::string path = dir.file("general.tif");
        ASSERT_TRUE(writeTiff(path, 5, 1, levelSamples(c.options.samplesPerPixel), c.options))
            << c.what;
        FrameImage frame = decodeFrame(path, DecodeSettings{});
        ASSERT_TRUE(frame.valid) << c.what;
        EXPECT_EQ(channel(frame, 0), c.expected) << c.what;
        EXPECT_EQ(channel(frame, 3), std::vector<uint8_t>(5, 255)) << c.what;
    }
}

TEST(DecodeTiff, SixteenBitImagesLookLikeTheirEightBitTwins) {
    // One picture written with 8 and with 16 bits a sample (each byte b as b * 257 give or take
    // 128, as a scanner's finer levels fall between the bytes): decoded, the 16-bit file, striped
    // or tiled (37 x 21 cuts the 16 x 16 tiles at the right and bottom), agrees with the 8-bit
    // one within a code in every channel, for every sample count. The 8-bit twin is striped:
    // libtiff's RGBA interface loses the alpha of an 8-bit grey and alpha tile cut by the edge.
    // Alpha is opaque: that interface multiplies 8-bit colour by alpha, the 16-bit paths do not.
    const int width = 37, height = 21;
    TestImage picture = patternImage(width, height);
    TempDir dir;
    for (int samplesPerPixel : {1, 2, 3, 4})
        for (bool tiled : {false, true}) {
            std::vector<uint16_t> eight, sixteen;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    for (int s = 0; s < samplesPerPixel; ++s) {
                        const bool alpha = s == (samplesPerPixel == 2 ? 1 : 3);
                        const uint16_t byte = alpha ? 255 : picture.at(x, y)[s];
                        eight.push_back(byte);
                        sixteen.push_back(static_cast<uint16_t>(
                            byte * 257 + (byte < 255 ? (x * 53 + y * 31) % 257 - 128 : 0) +
                            (byte == 0 ? 128 : 0)));
                    }
            TiffOptions options;
            options.samplesPerPixel = samplesPerPixel;
            const std::string eightPath = dir.file("eight.tif");
            const std::string sixteenPath = dir.file("sixteen.tif");
            ASSERT_TRUE(writeTiff(eightPath, width, height, eight, options));
            options.bitsPerSample = 16;
            options.tiled = tiled;
            ASSERT_TRUE(writeTiff(sixteenPath, width, height, sixteen, options));
            FrameImage a = decodeFrame(eightPath, DecodeSettings{});
            FrameImage b = decodeFrame(sixteenPath, DecodeSettings{});
            ASSERT_TRUE(a.valid && b.valid) << samplesPerPixel << " " << tiled;
            ASSERT_EQ(a.pixels.size(), b.pixels.size());
            int apart = 0;
            for (size_t i = 0; i < a.pixels.size(); ++i)
                if (std::abs(int(a.pixels[i]) - int(b.pixels[i])) > 1) ++apart;
            EXPECT_EQ(apart, 0) << samplesPerPixel << " samples, tiled " << tiled;
            // Not high-dynamic-range data: Float mode leaves them 8-bit frames.
            DecodeSettings keepFloat;
            keepFloat.keepFloat = true;
            EXPECT_EQ(decodeFrame(sixteenPath, keepFloat).format, PixelFormat::Rgba8);
        }
}

TEST(DecodeTiff, GeneralPathReadsTilesAndPlanesInPlace) {
    TempDir dir;
    TestImage image = patternImage(37, 21);
    std::vector<uint16_t> samples;
    for (size_t i = 0; i < image.rgba.size(); i += 4)
        for (int c = 0; c < 3; ++c) samples.push_back(image.rgba[i + c]);
    for (TiffOptions options : {TiffOptions{8, 3, true}, TiffOptions{8, 3, false, true}}) {
        std::string path = dir.file("layout.tif");
        ASSERT_TRUE(writeTiff(path, 37, 21, samples, options));
        FrameImage frame = decodeFrame(path, DecodeSettings{});
        ASSERT_TRUE(frame.valid);
        for (size_t i = 0; i < image.rgba.size(); i += 4) image.rgba[i + 3] = 255;
        EXPECT_EQ(std::vector<uint8_t>(frame.pixels.begin(), frame.pixels.end()), image.rgba)
            << options.tiled;
    }
}

TEST(DecodeTiff, ClaimedSizeBeyondMemoryThrowsAndTheCacheStoresInvalid) {
    // A hand-made header claiming 2^31 - 1 pixels on each side and one byte of data: the size
    // is checked before anything is allocated.
    std::string file = handMadeTiff(0x7FFFFFFF, 0x7FFFFFFF, 8, 1, "x");
    TempDir dir;
    std::string path = dir.file("huge.tif");
    writeFile(path, file);
    int32_t width = 0, height = 0;
    ASSERT_TRUE(probeImageSize(path, width, height));
    EXPECT_EQ(width, 0x7FFFFFFF);
    EXPECT_THROW(decodeFrame(path, DecodeSettings{}), std::bad_alloc);

    FrameCache cache;
    const FrameImage* frame = getFrame(cache, {path}, 0);
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(frame->valid);
    EXPECT_EQ(cache.cacheBytes, 0u);
}

TEST(DecodeTiff, FailedScanlineReadDiscardsTheWholeFrame) {
    // 16-bit, 2 x 4 pixels, one strip of 16 bytes of which the file holds 6.
    TempDir dir;
    std::string path = dir.file("short.tif");
    writeFile(path, handMadeTiff(2, 4, 16, 16, std::string(6, '\x40')));
    FrameImage frame = decodeFrame(path, DecodeSettings{});
    EXPECT_FALSE(frame.valid);
    EXPECT_EQ(frame.width, 0);
}

TEST(DecodeTiff, ClaimedHugeScanlineOverAShortStripFailsWithoutFillingMemory) {
    // 2^28 pixels of one 16-bit sample in a row: a 512 MB scanline, 16 bytes of strip. The read
    // fails at once; the scanline buffer must not have been written through before it.
    if (kAddressSanitizer) GTEST_SKIP() << "the sanitizer's allocator touches what it hands out";
    TempDir dir;
    std::string path = dir.file("wide.tif");
    writeFile(path, handMadeTiff(1u << 28, 1, 16, 16, std::string(16, '\x40')));
    // In a child process, so that its peak is its own.
    EXPECT_EXIT(std::_Exit(decodeStaysUnder(path, uint64_t(128) << 20) ? 0 : 1),
                ::testing::ExitedWithCode(0), "");
}

namespace {

// A 6 x 4 picture of distinct colours and alphas, as `samplesPerPixel` samples a pixel scaled
// by `scale` (1 for 8 bits, 257 for 16).
std::vector<uint16_t> pictureSamples(int samplesPerPixel, uint16_t scale) {
    TestImage picture = patternImage(6, 4, 0);
    std::vector<uint16_t> samples;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            for (int s = 0; s < samplesPerPixel; ++s) {
                const bool alpha = s == (samplesPerPixel <= 2 ? 1 : 3);
                const uint8_t byte =
                    alpha ? static_cast<uint8_t>(40 + 30 * x + y) : picture.at(x, y)[s];
                samples.push_back(static_cast<uint16_t>(byte * scale));
            }
    return samples;
}

// A frame's pixels as they would show over black: straight colour multiplied by its alpha.
std::vector<int> overBlack(const FrameImage& frame) {
    std::vector<int> shown;
    for (size_t i = 0; i < frame.pixels.size(); i += 4)
        for (size_t c = 0; c < 4; ++c) {
            const int v = frame.pixels[i + c], a = frame.pixels[i + 3];
            shown.push_back(c == 3 || frame.alphaPremultiplied ? v : (v * a + 127) / 255);
        }
    return shown;
}

int largestDifference(const std::vector<int>& a, const std::vector<int>& b) {
    if (a.size() != b.size()) return 1 << 30;
    int most = 0;
    for (size_t i = 0; i < a.size(); ++i) most = std::max(most, std::abs(a[i] - b[i]));
    return most;
}

std::vector<uint8_t> bytesOf(const FrameImage& frame) {
    return {frame.pixels.begin(), frame.pixels.end()};
}

}  // namespace

TEST(DecodeTiff, SixteenBitFilesShowAsTheirEightBitTwinsInEveryInterpretation) {
    // The 16-bit path read samples as stored: min-is-white showed inverted, and associated
    // alpha was taken as straight, darkening every soft edge. Each 16-bit file, striped and
    // tiled, shows (over black) what its 8-bit twin through libtiff's RGBA interface shows.
    const struct {
        const char* what;
        int photometric, samplesPerPixel, alphaKind;
    } cases[] = {
        {"min-is-white", PHOTOMETRIC_MINISWHITE, 1, EXTRASAMPLE_UNASSALPHA},
        {"min-is-white with alpha", PHOTOMETRIC_MINISWHITE, 2, EXTRASAMPLE_UNASSALPHA},
        {"min-is-black with associated alpha", PHOTOMETRIC_MINISBLACK, 2, EXTRASAMPLE_ASSOCALPHA},
        {"RGB with associated alpha", PHOTOMETRIC_RGB, 4, EXTRASAMPLE_ASSOCALPHA},
        {"RGB with unassociated alpha", PHOTOMETRIC_RGB, 4, EXTRASAMPLE_UNASSALPHA},
    };
    TempDir dir;
    for (const auto& c : cases)
        for (bool tiled : {false, true}) {
            TiffOptions options;
            options.photometric = c.photometric;
            options.samplesPerPixel = c.samplesPerPixel;
            options.alphaKind = c.alphaKind;
            const std::string eight = dir.file("eight.tif"), sixteen = dir.file("sixteen.tif");
            ASSERT_TRUE(writeTiff(eight, 6, 4, pictureSamples(c.samplesPerPixel, 1), options));
            options.bitsPerSample = 16;
            options.tiled = tiled;
            ASSERT_TRUE(writeTiff(sixteen, 6, 4, pictureSamples(c.samplesPerPixel, 257), options));
            const FrameImage a = decodeFrame(eight, DecodeSettings{});
            const FrameImage b = decodeFrame(sixteen, DecodeSettings{});
            ASSERT_TRUE(a.valid && b.valid) << c.what;
            EXPECT_LE(largestDifference(overBlack(a), overBlack(b)), 1) << c.what << " " << tiled;
        }
}

TEST(DecodeTiff, EveryOrientationStandsUpright) {
    // A rotated 16-bit TIFF showed as stored, and libtiff's RGBA interface only flips: the
    // quarter turns (5 to 8) showed on their side at 8 bits too. Every path now turns the
    // stored picture as a JPEG's EXIF orientation does, and the probe gives the upright sides.
    TempDir dir;
    const struct {
        const char* what;
        int bits;
        bool tiled, separatePlanes;
    } layouts[] = {
        {"8-bit", 8, false, false},
        {"16-bit", 16, false, false},
        {"16-bit tiled", 16, true, false},
        {"16-bit planes (RGBA interface)", 16, false, true},
    };
    for (const auto& layout : layouts) {
        TiffOptions options;
        options.bitsPerSample = layout.bits;
        options.samplesPerPixel = 3;
        options.tiled = layout.tiled;
        options.separatePlanes = layout.separatePlanes;
        const std::vector<uint16_t> samples = pictureSamples(3, layout.bits == 16 ? 257 : 1);
        const std::string stored = dir.file("stored.tif");
        ASSERT_TRUE(writeTiff(stored, 6, 4, samples, options));
        const FrameImage upright = decodeFrame(stored, DecodeSettings{});
        ASSERT_TRUE(upright.valid);
        for (int orientation = 2; orientation <= 8; ++orientation) {
            options.orientation = orientation;
            const std::string path = dir.file("turned.tif");
            ASSERT_TRUE(writeTiff(path, 6, 4, samples, options));
            FrameImage expected = decodeFrame(stored, DecodeSettings{});
            orientFrame(expected, orientation);
            const FrameImage frame = decodeFrame(path, DecodeSettings{});
            ASSERT_TRUE(frame.valid) << layout.what << " " << orientation;
            EXPECT_EQ(frame.width, expected.width) << layout.what << " " << orientation;
            EXPECT_EQ(bytesOf(frame), bytesOf(expected)) << layout.what << " " << orientation;
            int32_t width = 0, height = 0;
            ASSERT_TRUE(probeImageSize(path, width, height));
            EXPECT_EQ(width, orientation >= 5 ? 4 : 6) << layout.what << " " << orientation;
        }
    }
}

TEST(DecodeTiff, FloatSamplesDecodeAsTheirOpenExrTwin) {
    // Half and float TIFFs were read as integers: 1.0 showed as 23 % grey. They now give what
    // an OpenEXR file of the same values gives: the values themselves as halves in Float mode,
    // the same tone curve in 8-bit mode, and the Open dialog offers them the Pixels choice.
    const int width = 19, height = 18;  // cut the 16 x 16 tiles at the right and the bottom
    std::vector<float> rgba, grey, greyAsRgba;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Values a half holds exactly, beyond 1 and below 0 too; alpha below 1.
            const float v = static_cast<float>(x * 7 - y * 3) / 16.0f;
            const float a = static_cast<float>(x + y) / 64.0f;
            for (float s : {v, v * 0.5f, 4.0f - v, a}) rgba.push_back(s);
            grey.push_back(v);
            for (float s : {v, v, v, 1.0f}) greyAsRgba.push_back(s);
        }
    TempDir dir;
    const std::string exrRgba = dir.file("rgba.exr"), exrGrey = dir.file("grey.exr");
    ASSERT_TRUE(writeExr(exrRgba, width, height, rgba));
    ASSERT_TRUE(writeExr(exrGrey, width, height, greyAsRgba));
    DecodeSettings keepFloat;
    keepFloat.keepFloat = true;
    for (int bits : {16, 32})
        for (bool tiled : {false, true})
            for (int samplesPerPixel : {1, 4}) {
                TiffOptions options;
                options.bitsPerSample = bits;
                options.samplesPerPixel = samplesPerPixel;
                options.alphaKind = EXTRASAMPLE_ASSOCALPHA;  // as renderers write it
                options.tiled = tiled;
                options.compression = tiled ? COMPRESSION_ADOBE_DEFLATE : COMPRESSION_NONE;
                const std::string tif = dir.file("float.tif");
                ASSERT_TRUE(writeFloatTiff(tif, width, height, samplesPerPixel == 4 ? rgba : grey,
                                           options));
                const std::string& twin = samplesPerPixel == 4 ? exrRgba : exrGrey;
                const std::string what = std::to_string(bits) + "-bit, " +
                                         std::to_string(samplesPerPixel) + " samples, tiled " +
                                         std::to_string(tiled);
                for (const DecodeSettings& settings : {DecodeSettings{}, keepFloat}) {
                    const FrameImage frame = decodeFrame(tif, settings);
                    const FrameImage expected = decodeFrame(twin, settings);
                    ASSERT_TRUE(frame.valid) << what << ": " << frame.failure;
                    EXPECT_EQ(frame.format, expected.format) << what;
                    EXPECT_EQ(bytesOf(frame), bytesOf(expected))
                        << what << " " << settings.keepFloat;
                    EXPECT_EQ(frame.toneCurveEncoded, !settings.keepFloat) << what;
                    EXPECT_TRUE(frame.alphaPremultiplied || samplesPerPixel == 1) << what;
                }
                ImageProbe probe;
                ASSERT_TRUE(probeImageSize(tif, probe, true));
                EXPECT_TRUE(probe.highDynamicRange) << what;
                EXPECT_EQ(probe.format, PixelFormat::RgbaHalf) << what;
            }
}

TEST(DecodeTiff, SamplesThatCannotBeReadRightAreRefusedWithTheReason) {
    // Signed, 16-bit CMYK and 16-bit YCbCr files were read as unsigned RGB: a signed frame
    // showed as one flat grey, CMYK as a colour negative. Each is now a failure saying why.
    const struct {
        const char* what;
        TiffOptions options;
        bool floats;
        const char* reason;  // a part of the failure
    } cases[] = {
        {"signed 16-bit",
         [] {
             TiffOptions o;
             o.bitsPerSample = 16, o.samplesPerPixel = 1, o.sampleFormat = SAMPLEFORMAT_INT;
             return o;
         }(),
         false, "signed"},
        {"16-bit CMYK",
         [] {
             TiffOptions o;
             o.bitsPerSample = 16, o.photometric = PHOTOMETRIC_SEPARATED;
             return o;
         }(),
         false, "separated"},
        {"16-bit YCbCr",
         [] {
             TiffOptions o;
             o.bitsPerSample = 16, o.samplesPerPixel = 3, o.photometric = PHOTOMETRIC_YCBCR;
             return o;
         }(),
         false, "YCbCr"},
        {"float in separate planes",
         [] {
             TiffOptions o;
             o.bitsPerSample = 32, o.samplesPerPixel = 3, o.separatePlanes = true;
             return o;
         }(),
         true, "separate planes"},
        {"float min-is-white",
         [] {
             TiffOptions o;
             o.bitsPerSample = 16, o.samplesPerPixel = 1, o.photometric = PHOTOMETRIC_MINISWHITE;
             return o;
         }(),
         true, "photometric"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        const std::string path = dir.file("refused.tif");
        const size_t count = size_t(6) * 4 * c.options.samplesPerPixel;
        ASSERT_TRUE(c.floats
                        ? writeFloatTiff(path, 6, 4, std::vector<float>(count, 0.5f), c.options)
                        : writeTiff(path, 6, 4, std::vector<uint16_t>(count, 30000), c.options))
            << c.what;
        const FrameImage frame = decodeFrame(path, DecodeSettings{});
        EXPECT_FALSE(frame.valid) << c.what;
        EXPECT_NE(frame.failure.find(c.reason), std::string::npos)
            << c.what << ": " << frame.failure;
    }
    // The 8-bit CMYK twin is read right, through libtiff: no ink is white.
    TiffOptions cmyk;
    cmyk.photometric = PHOTOMETRIC_SEPARATED;
    const std::string path = dir.file("cmyk8.tif");
    ASSERT_TRUE(writeTiff(path, 6, 4, std::vector<uint16_t>(6 * 4 * 4, 0), cmyk));
    const FrameImage frame = decodeFrame(path, DecodeSettings{});
    ASSERT_TRUE(frame.valid) << frame.failure;
    EXPECT_EQ(bytesOf(frame), std::vector<uint8_t>(6 * 4 * 4, 255));
}
