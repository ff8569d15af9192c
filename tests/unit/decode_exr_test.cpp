// OpenEXR: the in-memory stream, the tone curve through real files, the data window, and
// damaged files. Layers, parts and the display window are decode_layers_test's.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "app/frames.h"
#include "cache/frame_cache.h"
#include "decode/decoders.h"
#include "decode/frame_image.h"
#include "decode/mem_istream.h"
#include "tests/support/fixtures.h"
#include "tests/support/temp_dir.h"

namespace {

// width x height pixels whose red is the column, green the row, blue 0.25, alpha 1, all
// scaled so every value is exact in a half.
std::vector<float> coordinateImage(int width, int height) {
    std::vector<float> rgba;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) rgba.insert(rgba.end(), {x * 0.125f, y * 0.125f, 0.25f, 1});
    return rgba;
}

uint8_t curve(float v) {
    float y = v / (v + 1);
    return static_cast<uint8_t>(std::fmin(std::pow(y, 1.0f / 2.2f) * 255.0f + 0.5f, 255.0f));
}

FrameImage decodeFile(const std::string& path) { return decodeFrame(path, DecodeSettings{}); }

}  // namespace

TEST(MemIStream, ReadsUpToTheEndAndThrowsPastIt) {
    const uint8_t bytes[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    MemIStream stream(bytes, sizeof bytes);
    char out[16] = {};
    EXPECT_TRUE(stream.read(out, 3));
    EXPECT_EQ(stream.tellg(), 3u);

    stream.seekg(6);
    EXPECT_FALSE(stream.read(out, 4));  // the end reached exactly
    EXPECT_EQ(stream.tellg(), 10u);
    EXPECT_EQ(out[3], 9);

    stream.seekg(6);
    try {
        stream.read(out, 5);
        ADD_FAILURE() << "read past the end did not throw";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "EXR: eof");
    }
    EXPECT_EQ(stream.tellg(), 6u);

    // Positions and counts from a hostile file must not wrap around the size test.
    for (uint64_t position : {uint64_t(11), UINT64_MAX, UINT64_MAX - 3}) {
        stream.seekg(position);
        EXPECT_THROW(stream.read(out, 4), std::runtime_error) << position;
    }
    stream.seekg(2);
    EXPECT_THROW(stream.read(out, -1), std::runtime_error);
}

TEST(DecodeExr, ValuesMapThroughTheToneCurve) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float value;
        uint8_t colour, alpha;
    };
    const Case cases[] = {
        {0, 0, 0},         {0.25f, 123, 64}, {0.5f, 155, 128}, {1, 186, 255},
        {2, 212, 255},     {4, 230, 255},    {8, 242, 255},    {100, 254, 255},
        {65504, 255, 255}, {-3, 0, 0},       {inf, 255, 255},  {nan, 255, 0},
    };
    const int n = static_cast<int>(std::size(cases));
    std::vector<float> rgba;
    // The value in red, green, blue and alpha of one pixel each.
    for (const Case& c : cases) rgba.insert(rgba.end(), {c.value, c.value, c.value, c.value});
    TempDir dir;
    std::string path = dir.file("values.exr");
    ASSERT_TRUE(writeExr(path, n, 1, rgba));
    FrameImage frame = decodeFile(path);
    ASSERT_TRUE(frame.valid);
    ASSERT_EQ(frame.width, n);
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(frame.pixels[i * 4 + 0], cases[i].colour) << cases[i].value;
        EXPECT_EQ(frame.pixels[i * 4 + 1], cases[i].colour) << cases[i].value;
        EXPECT_EQ(frame.pixels[i * 4 + 2], cases[i].colour) << cases[i].value;
        EXPECT_EQ(frame.pixels[i * 4 + 3], cases[i].alpha) << cases[i].value;
    }
}

// The data window equal to the display window (a data window placed in a larger one is
// decode_layers_test's).
TEST(DecodeExr, FrameIsTheDataWindowWithItsTopLeftAtTheOrigin) {
    const struct {
        const char* what;
        int width, height;
        ExrOptions options;
    } cases[] = {
        {"negative corner", 20, 20, {-10, -10}},
        // More rows than one band, a window not aligned to it, each compression and tiles.
        {"tall, ZIP", 41, 75, {2, -7, 0, true, 3}},
        {"tall, PIZ", 41, 75, {0, 33, 0, true, 4}},
        {"tall, uncompressed", 41, 75, {0, 1, 0, true, 0}},
        {"tall, tiled", 41, 75, {-1, -40, 0, true, 3, true}},
    };
    TempDir dir;
    for (const auto& c : cases) {
        std::string path = dir.file("window.exr");
        ASSERT_TRUE(
            writeExr(path, c.width, c.height, coordinateImage(c.width, c.height), c.options))
            << c.what;
        FrameImage frame = decodeFile(path);
        ASSERT_TRUE(frame.valid) << c.what;
        EXPECT_EQ(frame.width, c.width) << c.what;
        EXPECT_EQ(frame.height, c.height) << c.what;
        int wrong = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const uint8_t* p = &frame.pixels[(size_t(y) * c.width + x) * 4];
                if (p[0] != curve(x * 0.125f) || p[1] != curve(y * 0.125f) || p[2] != 123 ||
                    p[3] != 255)
                    ++wrong;
            }
        EXPECT_EQ(wrong, 0) << c.what;
    }
}

TEST(DecodeExr, MissingAlphaIsOpaque) {
    TempDir dir;
    std::string path = dir.file("rgb.exr");
    ExrOptions options;
    options.alpha = false;
    ASSERT_TRUE(writeExr(path, 3, 2, std::vector<float>(3 * 2 * 4, 0.0f), options));
    FrameImage frame = decodeFile(path);
    ASSERT_TRUE(frame.valid);
    for (size_t i = 0; i < frame.pixels.size(); i += 4) {
        EXPECT_EQ(frame.pixels[i], 0);
        EXPECT_EQ(frame.pixels[i + 3], 255);
    }
}

TEST(DecodeExr, DamagedFilesAreInvalidAndNeverThrow) {
    TempDir dir;
    std::string good = dir.file("good.exr");
    ASSERT_TRUE(writeExr(good, 40, 40, coordinateImage(40, 40)));
    const std::string bytes = readWholeFile(good);
    // Cut inside the magic, the header, the offset table and the pixel data.
    for (size_t length : {size_t(4), size_t(20), size_t(330), bytes.size() / 2, bytes.size() - 1}) {
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + length);
        FrameImage frame;
        EXPECT_NO_THROW(frame = decodeExrBytes(cut.data(), cut.size())) << length;
        EXPECT_FALSE(frame.valid) << length;
        EXPECT_EQ(frame.width, 0) << length;
        EXPECT_EQ(frame.failure, "EXR: eof") << length;  // the stream's own, through the library
    }
    std::vector<uint8_t> scrambled(bytes.begin(), bytes.end());
    for (size_t i = 400; i < scrambled.size(); i += 3) scrambled[i] ^= 0xA5;
    FrameImage scrambledFrame = decodeExrBytes(scrambled.data(), scrambled.size());
    EXPECT_FALSE(scrambledFrame.valid);
    EXPECT_NE(scrambledFrame.failure.find("image file"), std::string::npos)  // the library's
        << scrambledFrame.failure;

    // Through the cache, a cut file is stored as invalid at no cost.
    std::string cutPath = dir.file("cut.exr");
    writeFile(cutPath, bytes.substr(0, bytes.size() / 2));
    FrameCache cache;
    const FrameImage* frame = getFrame(cache, {cutPath}, 0);
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(frame->valid);
    EXPECT_EQ(cache.cacheBytes, 0u);
    EXPECT_EQ(cache.cacheEntries.size(), 1u);
}

TEST(DecodeExr, AttributeLongerThanTheFileIsRefusedBeforeTheLibraryAllocatesIt) {
    // Found by fuzzing: a string attribute whose size field claims 2 GB in a file of a few
    // hundred bytes made the library fill 2 GB of memory before it found the file too short.
    TempDir dir;
    std::string good = dir.file("good.exr");
    ExrOptions options;
    options.comments = "a comment the walk over the header has to step over";
    ASSERT_TRUE(writeExr(good, 4, 3, coordinateImage(4, 3), options));
    FrameImage frame = decodeFile(good);
    ASSERT_TRUE(frame.valid);
    int32_t width = 0, height = 0;
    EXPECT_TRUE(probeImageSize(good, width, height));

    std::string bytes = readWholeFile(good);
    const std::string name("comments\0string\0", 16);
    size_t sizeField = bytes.find(name) + name.size();
    ASSERT_NE(bytes.find(name), std::string::npos);
    const char claim[4] = {'\xFF', '\xFF', '\xFF', '\x7F'};
    bytes.replace(sizeField, 4, claim, 4);
    auto raw = [](const std::string& b) { return reinterpret_cast<const uint8_t*>(b.data()); };
    EXPECT_TRUE(exrAttributesFitFile(raw(readWholeFile(good)), readWholeFile(good).size()));
    EXPECT_FALSE(exrAttributesFitFile(raw(bytes), bytes.size()));
    std::string hostile = dir.file("hostile.exr");
    writeFile(hostile, bytes);
    EXPECT_FALSE(decodeFile(hostile).valid);
    EXPECT_FALSE(probeImageSize(hostile, width, height));
    EXPECT_EQ(width, 0);
}
