// Frames kept as half floats: OpenEXR and Radiance HDR decoded to the file's own values, the
// reduction in float, the readout of such frames, and the half conversions under all of them.
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfRgbaFile.h>
#include <OpenEXR/ImfTiledRgbaFile.h>
#include <gtest/gtest.h>
#include <stb_image.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "decode/frame_image.h"
#include "decode/half_floats.h"
#include "render/texture_limit.h"
#include "tests/support/fixtures.h"
#include "tests/support/temp_dir.h"

namespace {

const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Factor 1, so frames come at full size, with keepFloat set; the load-size test builds the same
// settings with factors 2 and 4.
const DecodeSettings kKeepFloat{1, 0, true};

// Imath's own rounding, to the nearest half with ties to the even one and infinity from 65520 up.
// It is the reference the expected values below are made with.
uint16_t halfBits(float value) { return half(value).bits(); }

// Goes in by setBits because the argument is a bit pattern, not a number: 0x3C00 gives 1.0, not
// 15360. Every half is exact in a float, so nothing is lost on the way back.
float halfValue(uint16_t bits) {
    half value;
    value.setBits(bits);
    return static_cast<float>(value);
}

// The frame's halves as bits, R, G, B, A per pixel.
std::vector<uint16_t> frameHalves(const FrameImage& frame) {
    // Two bytes to a half, eight to a pixel: a 37 x 21 frame of 6216 bytes gives 3108 entries. The
    // bytes are copied rather than read through a cast pointer, which would break the aliasing
    // rules.
    std::vector<uint16_t> bits(frame.pixels.size() / 2);
    std::memcpy(bits.data(), frame.pixels.data(), bits.size() * 2);
    return bits;
}

// Builds a valid half frame without a decoder. `rgba` must hold width * height * 4 floats, as the
// size is not checked here; values a half cannot hold are rounded by halfBits.
FrameImage halfFrame(int width, int height, const std::vector<float>& rgba) {
    std::vector<uint8_t> bytes(rgba.size() * 2);
    for (size_t i = 0; i < rgba.size(); ++i) {
        const uint16_t bits = halfBits(rgba[i]);
        std::memcpy(&bytes[i * 2], &bits, 2);
    }
    FrameImage frame;
    frame.pixels = bytes;
    frame.width = width;
    frame.height = height;
    frame.format = PixelFormat::RgbaHalf;
    frame.valid = true;
    return frame;
}

// Every kind of half a render holds: signed zeros, subnormals, the largest, infinities, NaNs
// with different payloads (one signalling), then a gradient the compressors have work with.
std::vector<Imf::Rgba> renderHalves(int width, int height) {
    // Sixteen patterns at four channels a pixel fill the first four pixels whole, so the picture
    // needs at least four pixels to hold the full list.
    const uint16_t specials[] = {0x0000, 0x8000, 0x0001, 0x03FF, 0x3C00, 0x31C3, 0x7BFF, 0xFBFF,
                                 0x7C00, 0xFC00, 0x7E00, 0x7C01, 0xFE00, 0x4C00, 0xBC00, 0x5A3F};
    std::vector<Imf::Rgba> pixels(static_cast<size_t>(width) * height);
    // A fixed start makes the picture the same on each run, so a failure can be repeated.
    uint32_t noise = 1;
    for (size_t i = 0; i < pixels.size(); ++i) {
        half* channels[4] = {&pixels[i].r, &pixels[i].g, &pixels[i].b, &pixels[i].a};
        for (size_t c = 0; c < 4; ++c) {
            // The flat index of this channel over the whole picture, in the order frameHalves
            // gives, so specials[k] ends up at entry k of the compared bits.
            const size_t k = i * 4 + c;
            if (k < std::size(specials)) {
                // Set as bits, since a trip through float arithmetic could turn the signalling NaN
                // 0x7C01 into a quiet one and the test would no longer cover it.
                channels[c]->setBits(specials[k]);
                continue;
            }
            // The unsigned multiplication wraps modulo 2^32 by definition. The top four bits, 0 to
            // 15, add at most 0.15 to the gradient, so neighbouring samples are not perfectly
            // smooth.
            noise = noise * 1664525u + 1013904223u;
            const float x = static_cast<float>(i % static_cast<size_t>(width)) / width;
            const float y = static_cast<float>(i / static_cast<size_t>(width)) / height;
            *channels[c] = half((c == 3 ? 1 - y : 4 * x + y * c) + (noise >> 28) * 0.01f);
        }
    }
    return pixels;
}

// The defaults let a caller name just the leading fields: {} is a ZIP scan-line file with R, G, B
// and A, and {Imf::NO_COMPRESSION} changes the compression alone.
struct ExrFile {
    Imf::Compression compression = Imf::ZIP_COMPRESSION;
    Imf::RgbaChannels channels = Imf::WRITE_RGBA;
    bool tiled = false;
};

// `pixels` as an OpenEXR file whose data window starts at (-5, 3); true on success.
bool writeHalfExr(const std::string& path, int width, int height,
                  const std::vector<Imf::Rgba>& pixels, const ExrFile& file) {
    // A corner away from the origin, negative in x, shows up a decoder that takes file coordinates
    // for buffer positions.
    const Imath::V2i corner(-5, 3);
    // The box's max is inclusive, hence the - 1: 37 x 21 runs from (-5, 3) to (31, 23).
    Imath::Box2i window(corner, corner + Imath::V2i(width - 1, height - 1));
    Imf::Header header(window, window);
    header.compression() = file.compression;
    // The library addresses a pixel as base + y * width + x in file coordinates, so the base is
    // moved back by the corner's offset: 3 * 37 - 5 = 106 pixels at width 37, which puts (-5, 3)
    // on pixels[0]. The arithmetic has to be signed because a corner can be negative.
    const Imf::Rgba* base = pixels.data() - (static_cast<ptrdiff_t>(corner.y) * width + corner.x);
    // The writer is local to its branch, so its destructor has closed the file before true is
    // returned and the caller can decode it at once.
    try {
        if (file.tiled) {
            // With 16 x 16 tiles a 37 x 21 picture takes 3 x 2 of them, the last column and row
            // covering just 5 pixels, so partial tiles are exercised too.
            Imf::TiledRgbaOutputFile out(path.c_str(), header, file.channels, 16, 16,
                                         Imf::ONE_LEVEL);
            out.setFrameBuffer(base, 1, static_cast<size_t>(width));
            // Both tile ranges are inclusive, hence the - 1.
            out.writeTiles(0, out.numXTiles() - 1, 0, out.numYTiles() - 1);
        } else {
            Imf::RgbaOutputFile out(path.c_str(), header, file.channels);
            out.setFrameBuffer(base, 1, static_cast<size_t>(width));
            // The argument is a count of scan lines, not a last row, and writing starts at the
            // window's first line.
            out.writePixels(height);
        }
    } catch (const std::exception&) {
        // Turned into a result so that the caller's ASSERT_TRUE can name the case that failed.
        return false;
    }
    return true;
}

// What the library itself reads from the file through its RGBA interface, as bits.
std::vector<uint16_t> libraryHalves(const std::string& path) {
    // An exception from the library is not caught here: a file it cannot read fails the calling
    // test instead of giving an empty expectation.
    Imf::RgbaInputFile in(path.c_str());
    const Imath::Box2i& window = in.dataWindow();
    // Inclusive corners again: 31 - (-5) + 1 = 37.
    const int width = window.max.x - window.min.x + 1, height = window.max.y - window.min.y + 1;
    std::vector<Imf::Rgba> pixels(static_cast<size_t>(width) * height);
    // The same shift of the base as in writeHalfExr, this time from the window the file itself
    // states.
    in.setFrameBuffer(pixels.data() - (static_cast<ptrdiff_t>(window.min.y) * width + window.min.x),
                      1, static_cast<size_t>(width));
    // Takes a first and a last line in file coordinates, both included.
    in.readPixels(window.min.y, window.max.y);
    std::vector<uint16_t> bits;
    for (const Imf::Rgba& p : pixels)
        bits.insert(bits.end(), {p.r.bits(), p.g.bits(), p.b.bits(), p.a.bits()});
    return bits;
}

// Puts the written pixels in the layout of frameHalves. Bits are compared rather than floats
// because a NaN equals nothing, itself included, and -0 equals 0.
std::vector<uint16_t> bitsOf(const std::vector<Imf::Rgba>& pixels) {
    std::vector<uint16_t> bits;
    for (const Imf::Rgba& p : pixels)
        bits.insert(bits.end(), {p.r.bits(), p.g.bits(), p.b.bits(), p.a.bits()});
    return bits;
}

// Indices where two runs of halves differ, for a short message instead of thousands of lines.
size_t countDifferences(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b) {
    // Returns a count. Entries without a partner count as differences, so an empty or short result
    // cannot pass: runs of 8 and 12 halves differ by at least 4.
    size_t differences = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) differences += a[i] != b[i];
    return differences;
}

}  // namespace

// Bit for bit the file's values, for every compression the library writes: the lossless ones
// against the halves written, the lossy ones against what the library's own RGBA interface
// reads. The 37 x 21 window starting at (-5, 3) fills no compressor's blocks evenly.
TEST(DecodeFloat, OpenExrGivesTheFilesHalvesForEveryCompression) {
    const struct {
        const char* name;
        ExrFile file;
        bool lossless;
    } cases[] = {
        {"NONE", {Imf::NO_COMPRESSION}, true},
        {"RLE", {Imf::RLE_COMPRESSION}, true},
        {"ZIPS", {Imf::ZIPS_COMPRESSION}, true},
        {"ZIP", {Imf::ZIP_COMPRESSION}, true},
        {"PIZ", {Imf::PIZ_COMPRESSION}, true},
        {"PXR24", {Imf::PXR24_COMPRESSION}, true},  // loses bits of 32-bit floats only
        {"B44", {Imf::B44_COMPRESSION}, false},
        {"B44A", {Imf::B44A_COMPRESSION}, false},
        {"DWAA", {Imf::DWAA_COMPRESSION}, false},
        {"DWAB", {Imf::DWAB_COMPRESSION}, false},
        {"ZIP, tiled", {Imf::ZIP_COMPRESSION, Imf::WRITE_RGBA, true}, true},
    };
    const int width = 37, height = 21;
    const std::vector<Imf::Rgba> written = renderHalves(width, height);
    TempDir dir;
    for (const auto& c : cases) {
        const std::string path = dir.file("halves.exr");
        ASSERT_TRUE(writeHalfExr(path, width, height, written, c.file)) << c.name;
        FrameImage frame = decodeFrame(path, kKeepFloat);
        ASSERT_TRUE(frame.valid) << c.name << ": " << frame.failure;
        EXPECT_EQ(frame.format, PixelFormat::RgbaHalf) << c.name;
        EXPECT_EQ(frame.width, width) << c.name;
        EXPECT_EQ(frame.height, height) << c.name;
        // Checked before frameHalves is used: 37 * 21 pixels of 8 bytes make 6216.
        ASSERT_EQ(frame.pixels.size(), frameByteSize(frame)) << c.name;
        // A lossy file no longer holds the written halves, so the library's reading of that same
        // file is the expected result there; a lossless one must give back what went in.
        const std::vector<uint16_t> expected = c.lossless ? bitsOf(written) : libraryHalves(path);
        EXPECT_EQ(countDifferences(frameHalves(frame), expected), 0u) << c.name;
        // Without keepFloat the same file is the 8-bit frame it always was.
        EXPECT_EQ(decodeFrame(path, DecodeSettings{}).format, PixelFormat::Rgba8) << c.name;
    }
}

TEST(DecodeFloat, AbsentChannelsComeAsTheRgbaInterfaceFillsThem) {
    const int width = 6, height = 4;
    const std::vector<Imf::Rgba> written = renderHalves(width, height);
    TempDir dir;
    const std::string rgb = dir.file("rgb.exr");
    // The same pixels, with their alpha left out of the file.
    ASSERT_TRUE(writeHalfExr(rgb, width, height, written, {Imf::ZIP_COMPRESSION, Imf::WRITE_RGB}));
    FrameImage frame = decodeFrame(rgb, kKeepFloat);
    ASSERT_TRUE(frame.valid) << frame.failure;
    // The written alpha is still in writtenBits but never reached the file, so entries 3, 7, 11
    // and so on are compared with 1.0 (0x3C00) instead.
    const std::vector<uint16_t> bits = frameHalves(frame), writtenBits = bitsOf(written);
    for (size_t i = 0; i < bits.size(); ++i)
        EXPECT_EQ(bits[i], i % 4 == 3 ? uint16_t(0x3C00) : writtenBits[i]) << i;  // alpha 1

    // Luminance alone: R, G and B as the interface makes them from it.
    const std::string luminance = dir.file("y.exr");
    ASSERT_TRUE(
        writeHalfExr(luminance, width, height, written, {Imf::ZIP_COMPRESSION, Imf::WRITE_Y}));
    frame = decodeFrame(luminance, kKeepFloat);
    ASSERT_TRUE(frame.valid) << frame.failure;
    // The written R, G and B are no use as expected values here, because the file holds a
    // luminance worked out from them; the library's own reading is the reference.
    EXPECT_EQ(frameHalves(frame), libraryHalves(luminance));
}

TEST(DecodeFloat, DamagedOpenExrFilesAreInvalidAndNeverThrow) {
    TempDir dir;
    const std::string good = dir.file("good.exr");
    ASSERT_TRUE(writeHalfExr(good, 40, 40, renderHalves(40, 40), {}));
    const std::string bytes = readWholeFile(good);
    // The cuts run from the first four bytes to a file short of its very last byte, which must be
    // refused as well rather than shown with a gap.
    for (size_t length : {size_t(4), size_t(330), bytes.size() / 2, bytes.size() - 1}) {
        const std::string path = dir.file("cut.exr");
        writeFile(path, bytes.substr(0, length));
        FrameImage frame;
        // The frame is declared outside so that the assignment within the macro leaves its result
        // for the checks that follow.
        EXPECT_NO_THROW(frame = decodeFrame(path, kKeepFloat)) << length;
        EXPECT_FALSE(frame.valid) << length;
        EXPECT_EQ(frame.width, 0) << length;
        // The stream's "EXR: eof" reaches the user behind a plain sentence; decodeExrBytes, tested
        // on its own elsewhere, gives the bare text.
        EXPECT_EQ(frame.failure, "the file ends before its image data does: EXR: eof") << length;
    }
}

// Radiance values are what stb_image's float loader gives, each rounded to the nearest half;
// beyond the largest half they become infinity, and alpha is 1.
TEST(DecodeFloat, RadianceHdrGivesStbImagesFloatsRoundedToHalves) {
    // Zero, ordinary light, a value small enough to be a subnormal half (1e-6), the largest half,
    // and two beyond it. The checks at the end of the test index this list by position, so 1 must
    // stay at index 3 and 70000 at index 10.
    const float values[] = {0, 0.18f, 0.5f, 1, 1.5f, 3.3f, 100, 1e-3f, 1e-6f, 65504, 70000, 1e9f};
    const int width = static_cast<int>(std::size(values)), height = 3;
    std::vector<float> rgb;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            rgb.insert(rgb.end(), {values[x], values[x] * (y + 1) * 0.37f, 0.25f * y});
    TempDir dir;
    const std::string path = dir.file("light.hdr");
    ASSERT_TRUE(writeHdr(path, width, height, rgb));
    FrameImage frame = decodeFrame(path, kKeepFloat);
    ASSERT_TRUE(frame.valid) << frame.failure;
    EXPECT_EQ(frame.format, PixelFormat::RgbaHalf);
    ASSERT_EQ(frame.width, width);
    ASSERT_EQ(frame.height, height);

    const std::string bytes = readWholeFile(path);
    int w = 0, h = 0, channels = 0;
    // Asking for 4 channels makes the loader add an alpha of 1, so its floats line up entry for
    // entry with the frame's halves. The deleter is the library's own release function, which also
    // runs when an assertion leaves the test early.
    std::unique_ptr<float, void (*)(void*)> library(
        stbi_loadf_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                               static_cast<int>(bytes.size()), &w, &h, &channels, 4),
        stbi_image_free);
    ASSERT_NE(library, nullptr);
    std::vector<uint16_t> expected(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < expected.size(); ++i) expected[i] = halfBits(library.get()[i]);
    EXPECT_EQ(frameHalves(frame), expected);

    // Fixed patterns beside the comparison with the library: an entry of the first row is column *
    // 4 + channel, so 3 * 4 is the red of the value 1 and 10 * 4 that of 70000.
    const std::vector<uint16_t> bits = frameHalves(frame);
    EXPECT_EQ(bits[3 * 4], 0x3C00) << "1.0 is held exactly";
    EXPECT_EQ(bits[3], 0x3C00) << "alpha";
    EXPECT_EQ(bits[10 * 4], 0x7C00) << "70000 is beyond the largest half";

    EXPECT_EQ(decodeFrame(path, DecodeSettings{}).format, PixelFormat::Rgba8);
}

// The load sizes on a float frame: the decode's reduction is the box filter in float.
TEST(DecodeFloat, LoadSizesReduceInFloat) {
    TempDir dir;
    const std::string exr = dir.file("a.exr");
    // The first pixels hold NaNs and infinities, so the comparison below covers these in the
    // reduction too.
    ASSERT_TRUE(writeHalfExr(exr, 37, 21, renderHalves(37, 21), {}));
    const std::string hdr = dir.file("a.hdr");
    std::vector<float> rgb(37 * 21 * 3);
    // 0 to 39 in steps of 0.75. A row is 111 floats and 111 % 53 is 5, so the pattern shifts from
    // row to row and a mix-up of rows would show.
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<float>(i % 53) * 0.75f;
    ASSERT_TRUE(writeHdr(hdr, 37, 21, rgb));
    for (const std::string& path : {exr, hdr}) {
        FrameImage full = decodeFrame(path, kKeepFloat);
        ASSERT_TRUE(full.valid) << path;
        // Neither side divides evenly: 37 x 21 becomes 18 x 10 at 2 and 9 x 5 at 4, and the
        // leftover column and row are dropped.
        for (int32_t factor : {2, 4}) {
            FrameImage reduced = decodeFrame(path, DecodeSettings{factor, 0, true});
            ASSERT_TRUE(reduced.valid) << path << " at " << factor;
            EXPECT_EQ(reduced.format, PixelFormat::RgbaHalf);
            EXPECT_EQ(reduced.width, 37 / factor);
            EXPECT_EQ(reduced.height, 21 / factor);
            // Reducing during the decode must give the same bits as decoding in full and reducing
            // afterwards.
            EXPECT_EQ(frameHalves(reduced), frameHalves(downscaledCopy(full, factor)))
                << path << " at " << factor;
        }
    }
}

// Means in float, rounded to the nearest half; the same blocks as the 8-bit filter. Red holds
// the case's values, green, blue and alpha 0.5 (which every mean keeps).
TEST(DownscaleHalfFrame, AveragesBlocksInFloatAndRoundsToTheNearestHalf) {
    // Halves from 1 to 2 are 1/1024 apart, so these are 0x3C01 and 0x3C02. The mean of 1 and the
    // first lies midway and goes down to the even 0x3C00; the mean of the two goes up to the even
    // 0x3C02.
    const float justAboveOne = 1 + 1.0f / 1024, twoStepsAboveOne = 1 + 2.0f / 1024;
    const struct {
        const char* what;
        int width, height, factor;
        std::vector<float> reds;
        int outWidth, outHeight;
        std::vector<float> expected;
    } cases[] = {
        {"5x3 at 2: column 4 and row 2 ignored",
         5,
         3,
         2,
         {1, 2, 3, 4, 99,  //
          5, 6, 7, 8, 99,  //
          99, 99, 99, 99, 99},
         2,
         1,
         {3.5f, 5.5f}},
        {"7x3 at 3",
         7,
         3,
         3,
         {1, 2, 3, 4, 5, 6, 99, 1, 2, 3, 4, 5, 6, 99, 1, 2, 3, 4, 5, 6, 99},
         2,
         1,
         {2, 5}},
        {"3x3 at 4: the mean of all nine", 3, 3, 4, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 1, 1, {5}},
        {"4x1 at 4: no truncation", 4, 1, 4, {0, 0, 255, 255}, 1, 1, {127.5f}},
        {"1x4 at 2: the short side averaged whole", 1, 4, 2, {10, 20, 30, 41}, 1, 2, {15, 35.5f}},
        {"a tie rounds to the even half below", 2, 1, 2, {1, justAboveOne}, 1, 1, {1}},
        {"a tie rounds to the even half above",
         2,
         1,
         2,
         {justAboveOne, twoStepsAboveOne},
         1,
         1,
         {1 + 2.0f / 1024}},
        {"the largest half stays finite", 2, 2, 2, {65504, 65504, 65504, 65504}, 1, 1, {65504}},
        {"negative values", 2, 1, 2, {-3, -5}, 1, 1, {-4}},
        {"an infinity carries", 2, 2, 2, {kInf, 1, 1, 1}, 1, 1, {kInf}},
        {"a negative infinity carries", 2, 2, 2, {1, -kInf, 1, 1}, 1, 1, {-kInf}},
        {"both infinities give NaN", 2, 2, 2, {kInf, 1, -kInf, 1}, 1, 1, {kNaN}},
        {"a NaN spreads over its block only",
         4,
         2,
         2,
         {kNaN, 1, 2, 2, 1, 1, 2, 2},
         2,
         1,
         {kNaN, 2}},
    };
    for (const auto& c : cases) {
        std::vector<float> rgba;
        // The constant 0.5 in the other channels shows whether a NaN or an infinity in red leaks
        // into its neighbours.
        for (float red : c.reds) rgba.insert(rgba.end(), {red, 0.5f, 0.5f, 0.5f});
        FrameImage frame = halfFrame(c.width, c.height, rgba);
        downscaleFrame(frame, c.factor);
        ASSERT_TRUE(frame.valid) << c.what;
        EXPECT_EQ(frame.format, PixelFormat::RgbaHalf) << c.what;
        EXPECT_EQ(frame.width, c.outWidth) << c.what;
        EXPECT_EQ(frame.height, c.outHeight) << c.what;
        const std::vector<uint16_t> bits = frameHalves(frame);
        // Stops here on a wrong size, as the loop below indexes by the expected count.
        ASSERT_EQ(bits.size(), c.expected.size() * 4) << c.what;
        for (size_t i = 0; i < c.expected.size(); ++i) {
            // Which NaN comes out is not fixed, so just its being one is tested; other results are
            // compared as bits.
            if (std::isnan(c.expected[i]))
                EXPECT_TRUE(std::isnan(halfValue(bits[i * 4]))) << c.what << ", pixel " << i;
            else
                EXPECT_EQ(bits[i * 4], halfBits(c.expected[i])) << c.what << ", pixel " << i;
            // 0x3800 is 0.5.
            for (size_t k = 1; k < 4; ++k) EXPECT_EQ(bits[i * 4 + k], 0x3800) << c.what;
        }
    }
}

// Every shape and factor against the definition worked one output pixel at a time: sums down
// each column of a block, then across, divided by the count, rounded to a half.
TEST(DownscaleHalfFrame, MatchesThePerPixelDefinitionOnEveryShape) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> light(-2.0f, 300.0f);
    const struct {
        int width, height;
    } sizes[] = {{1, 1}, {2, 2}, {3, 7}, {16, 9}, {33, 17}, {4, 1}, {1, 5}, {64, 3}};
    for (auto size : sizes)
        for (int f : {2, 3, 4, 5, 8, 40}) {
            std::vector<float> rgba(static_cast<size_t>(size.width) * size.height * 4);
            // Rounded to a half first, so that the reference sums the very values the frame holds
            // and not the finer floats drawn.
            for (float& v : rgba) v = halfValue(halfBits(light(random)));
            FrameImage frame = halfFrame(size.width, size.height, rgba);
            // A side shorter than the factor still gives one pixel: 3 x 7 at 4 becomes 1 x 1.
            const int nw = std::max(1, size.width / f), nh = std::max(1, size.height / f);
            // The span of a block is cut to the side: 3 x 7 at 4 averages 3 columns by 4 rows and
            // divides by 12. When a side is at least the factor, nw * f does not exceed it, so
            // `at` stays inside the picture without a bounds test.
            const int spanX = std::min(f, size.width), spanY = std::min(f, size.height);
            std::vector<uint16_t> expected;
            for (int y = 0; y < nh; ++y)
                for (int x = 0; x < nw; ++x)
                    for (int c = 0; c < 4; ++c) {
                        auto at = [&](int dx, int dy) {
                            return rgba[((size_t(y) * f + dy) * size.width + x * f + dx) * 4 + c];
                        };
                        // Float addition depends on its order, and the comparison is exact, so
                        // this order (down a column, then across) has to change together with the
                        // filter's.
                        float sum = 0;
                        for (int dx = 0; dx < spanX; ++dx) {
                            float column = at(dx, 0);
                            for (int dy = 1; dy < spanY; ++dy) column += at(dx, dy);
                            // The first column is assigned, not added to 0, because 0 + -0 is +0
                            // and the sign of a negative zero would be lost.
                            sum = dx == 0 ? column : sum + column;
                        }
                        // A division, since multiplying by a rounded reciprocal can differ in the
                        // last bit and so round to another half.
                        expected.push_back(halfBits(sum / static_cast<float>(spanX * spanY)));
                    }
            FrameImage reduced = downscaledCopy(frame, f);
            ASSERT_EQ(reduced.width, nw) << size.width << "x" << size.height << " at " << f;
            ASSERT_EQ(reduced.height, nh);
            EXPECT_EQ(frameHalves(reduced), expected)
                << size.width << "x" << size.height << " at " << f;
        }
}

TEST(DownscaleHalfFrame, TheTextureLimitReducesAHalfFrameInItsFormat) {
    std::vector<float> rgba;
    // Red is the column in both rows, so the mean over the rows changes nothing and the result
    // depends on the columns alone.
    for (int i = 0; i < 9 * 2; ++i) rgba.insert(rgba.end(), {float(i % 9), 1, 2, 1});
    FrameImage frame = halfFrame(9, 2, rgba);
    FrameImage reduced;
    const FrameImage& shown = frameWithinTextureLimit(frame, 4, reduced);  // factor 3
    // The returned reference is to the caller's `reduced`, which therefore has to outlive `shown`;
    // this check also proves that a reduction took place.
    ASSERT_EQ(&shown, &reduced);
    EXPECT_EQ(reduced.format, PixelFormat::RgbaHalf);
    EXPECT_EQ(reduced.width, 3);
    EXPECT_EQ(reduced.height, 1);
    const std::vector<uint16_t> bits = frameHalves(reduced);
    // Block x covers columns 3x to 3x + 2, whose mean is 3x + 1: 1, 4 and 7.
    for (int x = 0; x < 3; ++x) EXPECT_EQ(bits[x * 4], halfBits(3.0f * x + 1)) << x;
}

// The readout of a float frame: the bytes the 8-bit decode of the same file gives, and the
// values themselves, NaN and infinities included.
TEST(FramePixel, AHalfFrameReadsAsItsEightBitDecodeAndAsItsValues) {
    const float values[] = {0, 0.18f, 0.25f, 0.5f, 1, 2, 4, 8, 100, 65504, -3, kInf, -kInf, kNaN};
    const int n = static_cast<int>(std::size(values));
    std::vector<float> rgba;
    // Alpha repeats the red value because the two are converted differently: 0.5 becomes 155 as
    // colour, through the tone curve, but 128 as alpha.
    for (float v : values) rgba.insert(rgba.end(), {v, v * 0.5f, 1, v});
    TempDir dir;
    const std::string path = dir.file("values.exr");
    ASSERT_TRUE(writeExr(path, n, 1, rgba));
    FrameImage eightBit = decodeFrame(path, DecodeSettings{});
    FrameImage halves = decodeFrame(path, kKeepFloat);
    ASSERT_TRUE(eightBit.valid && halves.valid);
    for (int x = 0; x < n; ++x) {
        uint8_t fromHalves[4], fromBytes[4];
        framePixelRgba8(halves, x, 0, fromHalves);
        framePixelRgba8(eightBit, x, 0, fromBytes);
        EXPECT_EQ(std::vector<uint8_t>(fromHalves, fromHalves + 4),
                  std::vector<uint8_t>(fromBytes, fromBytes + 4))
            << values[x];

        float read[4];
        framePixelValues(halves, x, 0, read);
        for (int c = 0; c < 4; ++c) {
            // The expected value takes the same rounding to a half as the file: 0.18 has no exact
            // half, so comparing with the float itself would fail.
            const float written = halfValue(halfBits(rgba[size_t(x) * 4 + c]));
            if (std::isnan(written))
                EXPECT_TRUE(std::isnan(read[c])) << values[x];
            else
                EXPECT_EQ(read[c], written) << values[x] << ", channel " << c;
        }
        // For an 8-bit frame the values are the stored bytes over 255, with the tone curve still
        // in them: a written 0.5 reads as 155 / 255, about 0.61.
        framePixelValues(eightBit, x, 0, read);
        for (int c = 0; c < 4; ++c) EXPECT_EQ(read[c], fromBytes[c] / 255.0f);
    }
}

// The conversions under the reduction and the Radiance decode give Imath's bits, whichever way
// this processor runs them, at every length (the vector loop and its tail).
TEST(HalfFloats, ConvertAsImathDoes) {
    std::vector<uint16_t> everyHalf(65536);
    for (size_t i = 0; i < everyHalf.size(); ++i) everyHalf[i] = static_cast<uint16_t>(i);
    std::vector<float> floats(everyHalf.size());
    halvesToFloats(everyHalf.data(), floats.data(), floats.size());
    size_t wrong = 0;
    for (size_t i = 0; i < everyHalf.size(); ++i) {
        const float expected = halfValue(everyHalf[i]);
        // NaNs need just stay NaNs; the rest are compared as bytes, which tells -0 from 0 where ==
        // would not.
        wrong += std::isnan(expected) ? !std::isnan(floats[i])
                                      : std::memcmp(&expected, &floats[i], sizeof expected) != 0;
    }
    EXPECT_EQ(wrong, 0u) << "halves to floats";

    // Floats around every half (the ties, one step either side) and random bit patterns.
    std::vector<float> samples;
    // Stops below 0x7C00, infinity, so that bits + 1 is at most infinity itself. The midpoint of
    // two neighbouring finite halves needs one more bit than a half has, so a float holds it
    // exactly.
    for (uint32_t bits = 0; bits < 0x7C00; ++bits) {
        const float low = halfValue(static_cast<uint16_t>(bits));
        const float high = halfValue(static_cast<uint16_t>(bits + 1));
        const float tie = low + (high - low) / 2;
        // The tie tests rounding to even, and the next float on either side must go to the nearer
        // half; the negated copies do the same for the sign bit.
        for (float v : {tie, std::nextafter(tie, 0.0f), std::nextafter(tie, kInf)})
            samples.insert(samples.end(), {v, -v});
    }
    std::mt19937 random(5);
    for (int i = 0; i < 200000; ++i) {
        const uint32_t bits = random();
        float v;
        std::memcpy(&v, &bits, sizeof v);
        // NaNs are left out because the loop below compares exact bits; one is tested by itself
        // further down.
        if (!std::isnan(v)) samples.push_back(v);
    }
    // The limits of the range: 65519.99 still rounds to 65504 and 65520 to infinity. At the other
    // end, half the smallest subnormal is about 2.98e-8, so 1e-8 becomes 0 and 3e-8 becomes
    // 0x0001.
    samples.insert(samples.end(), {kInf, -kInf, 65519.99f, 65520.0f, 1e-8f, 3e-8f});
    std::vector<uint16_t> halves(samples.size());
    floatsToHalves(samples.data(), halves.data(), samples.size());
    wrong = 0;
    for (size_t i = 0; i < samples.size(); ++i) wrong += halves[i] != halfBits(samples[i]);
    EXPECT_EQ(wrong, 0u) << "floats to halves";
    float nan = kNaN;
    uint16_t nanHalf = 0;
    floatsToHalves(&nan, &nanHalf, 1);
    EXPECT_TRUE(std::isnan(halfValue(nanHalf)));

    // Short lengths up to 17 reach the tail after a vector loop as well as runs with no full
    // vector.
    for (size_t count = 1; count <= 17; ++count) {
        // One extra element holds a marker that has to survive, which shows a write past the
        // requested count.
        std::vector<uint16_t> out(count + 1, 0xAAAA);
        floatsToHalves(samples.data(), out.data(), count);
        EXPECT_EQ(out[count], 0xAAAA) << "wrote past " << count;
        std::vector<float> back(count + 1, -1.0f);
        // Starting at 0x3C00 the converted values are 1.0 and a little above, so the marker -1
        // cannot be mistaken for a result.
        halvesToFloats(everyHalf.data() + 0x3C00, back.data(), count);
        EXPECT_EQ(back[count], -1.0f) << "wrote past " << count;
        // The last element is the one a tail loop that stops early would leave at its marker: at
        // 17 it is the half 0x3C10.
        EXPECT_EQ(back[count - 1], halfValue(static_cast<uint16_t>(0x3C00 + count - 1)));
    }
}
