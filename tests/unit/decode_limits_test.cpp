// What a file's header claims, held against memory: a frame larger than the limit is refused
// before it is allocated, and a JPEG cut short stops at its first error instead of writing out
// the whole size its header claims.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdint>
#include <functional>
#include <new>
#include <string>

#include "decode/decoders.h"
#include "decode/frame_image.h"
#include "tests/support/fixtures.h"
#include "tests/support/sanitizers.h"
#include "tests/support/temp_dir.h"

namespace {

uint64_t peakResidentBytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<uint64_t>(usage.ru_maxrss) * 1024;
}

// The JPEG `bytes` with the size in its first frame header replaced.
std::string withClaimedJpegSize(std::string bytes, uint16_t width, uint16_t height) {
    for (size_t i = 2; i + 9 < bytes.size(); ++i) {
        auto marker = static_cast<uint8_t>(bytes[i + 1]);
        if (static_cast<uint8_t>(bytes[i]) == 0xFF && (marker == 0xC0 || marker == 0xC2)) {
            bytes[i + 5] = static_cast<char>(height >> 8);
            bytes[i + 6] = static_cast<char>(height & 0xFF);
            bytes[i + 7] = static_cast<char>(width >> 8);
            bytes[i + 8] = static_cast<char>(width & 0xFF);
            return bytes;
        }
    }
    return {};
}

}  // namespace

// A 3.6 KB JPEG whose header claimed 32000 x 32000 froze the window for seconds and took 4 GB:
// TurboJPEG wrote out every row of the claimed size before reporting the stream's end.
TEST(DecodeLimits, AJpegCutShortStopsAtItsFirstErrorWithoutFillingTheClaimedFrame) {
    if (kAddressSanitizer) GTEST_SKIP() << "resident memory means nothing under AddressSanitizer";
    TempDir dir;
    std::string small = dir.file("small.jpg");
    ASSERT_TRUE(writeJpeg(small, patternImage(64, 64)));
    std::string claimed = withClaimedJpegSize(readWholeFile(small), 16000, 16000);  // 1 GB
    ASSERT_FALSE(claimed.empty());
    std::string path = dir.file("claims_16000.jpg");
    writeFile(path, claimed);

    const uint64_t before = peakResidentBytes();
    FrameImage frame = decodeFrame(path, DecodeSettings{});
    EXPECT_FALSE(frame.valid);
    EXPECT_LT(peakResidentBytes() - before, uint64_t(128) << 20);
}

TEST(DecodeLimits, AClaimedFrameBeyondTheLimitIsInvalidInEveryFamily) {
    const int width = 8, height = 6;
    const uint64_t frameBytes = frameByteSize(width, height, PixelFormat::Rgba8);
    TestImage image = patternImage(width, height);
    TiffOptions sixteenBits;
    sixteenBits.bitsPerSample = 16;
    sixteenBits.samplesPerPixel = 3;
    const struct {
        const char* name;
        std::function<bool(const std::string&)> write;
    } cases[] = {
        {"a.png", [&](auto& p) { return writePng(p, image); }},
        {"a.jpg", [&](auto& p) { return writeJpeg(p, image); }},
        {"a.bmp", [&](auto& p) { return writeBmp(p, image); }},
        {"a.tga", [&](auto& p) { return writeTga(p, image); }},
        {"a.hdr",
         [&](auto& p) { return writeHdr(p, width, height, std::vector<float>(8 * 6 * 3, 1)); }},
        {"a.tif", [&](auto& p) { return writeTiff8(p, image); }},
        {"b.tif",
         [&](auto& p) {
             return writeTiff(p, width, height, std::vector<uint16_t>(8 * 6 * 3, 999), sixteenBits);
         }},
        {"a.exr",
         [&](auto& p) { return writeExr(p, width, height, std::vector<float>(8 * 6 * 4, 1)); }},
    };
    TempDir dir;
    for (const auto& c : cases) {
        std::string path = dir.file(c.name);
        ASSERT_TRUE(c.write(path)) << c.name;
        EXPECT_TRUE(decodeFrame(path, DecodeSettings{1, 0}).valid) << c.name << ": 0 is no limit";
        EXPECT_TRUE(decodeFrame(path, DecodeSettings{1, frameBytes}).valid)
            << c.name << ": exactly the limit";
        FrameImage over = decodeFrame(path, DecodeSettings{1, frameBytes - 1});
        EXPECT_FALSE(over.valid) << c.name;
        EXPECT_EQ(over.width, 0) << c.name;
        EXPECT_EQ(over.failure, "frame larger than the memory budget") << c.name;
        // The full-size decode is what takes the memory, whatever the load size.
        EXPECT_FALSE(decodeFrame(path, DecodeSettings{2, frameBytes - 1}).valid)
            << c.name << " at size 0.5";
    }
}

// A frame kept as half floats takes 8 bytes a pixel: the limit holds the claimed size at that.
TEST(DecodeLimits, AFloatFrameIsHeldAgainstTheLimitAtItsOwnSize) {
    const int width = 8, height = 6;
    const uint64_t floatBytes = frameByteSize(width, height, PixelFormat::RgbaHalf);
    const struct {
        const char* name;
        std::function<bool(const std::string&)> write;
    } cases[] = {
        {"a.hdr",
         [&](auto& p) { return writeHdr(p, width, height, std::vector<float>(8 * 6 * 3, 1)); }},
        {"a.exr",
         [&](auto& p) { return writeExr(p, width, height, std::vector<float>(8 * 6 * 4, 1)); }},
    };
    TempDir dir;
    for (const auto& c : cases) {
        std::string path = dir.file(c.name);
        ASSERT_TRUE(c.write(path)) << c.name;
        EXPECT_TRUE(decodeFrame(path, DecodeSettings{1, floatBytes, true}).valid) << c.name;
        FrameImage over = decodeFrame(path, DecodeSettings{1, floatBytes - 1, true});
        EXPECT_FALSE(over.valid) << c.name;
        EXPECT_EQ(over.failure, kFrameOverLimit) << c.name;
        // Enough for the 8-bit frame is not enough for the float one.
        EXPECT_TRUE(decodeFrame(path, DecodeSettings{1, floatBytes / 2}).valid) << c.name;
        EXPECT_FALSE(decodeFrame(path, DecodeSettings{2, floatBytes / 2, true}).valid) << c.name;
    }
}

TEST(DecodeLimits, TheLimitIsHeldIn64Bits) {
    const struct {
        uint64_t width, height, limit;
        bool within;
    } cases[] = {
        {65536, 65536, uint64_t(1) << 34, true},  // 2^34 bytes: would wrap 32 bits to 0
        {65536, 65537, uint64_t(1) << 34, false},
        {1, 1, 3, false},
        {UINT32_MAX, UINT32_MAX, UINT64_MAX, false},  // ~2^66 bytes: wraps even 64 bits
        {0, 5, 1, true},                              // nothing to allocate
        {100000, 100000, 0, true},                    // 0: no limit
    };
    for (const auto& c : cases)
        EXPECT_EQ(frameWithinLimit(c.width, c.height, PixelFormat::Rgba8, c.limit), c.within)
            << c.width << " x " << c.height << " within " << c.limit;
}

// Every count of a frame's bytes goes through these three, so each format's size and the edges
// its limits enforce are one table: the size itself, the budget exactly at it and one byte
// short, and whether the whole frame can be allocated (never past PTRDIFF_MAX bytes).
TEST(FrameBytes, EachFormatsSizeAndTheEdgesOfItsLimits) {
    // The most pixels whose bytes stay within PTRDIFF_MAX (2^63 - 1).
    const uint64_t mostRgba8Pixels = (uint64_t(1) << 61) - 1;
    const struct {
        PixelFormat format;
        uint64_t width, height;
        uint64_t bytes;
        bool allocatable;
    } cases[] = {
        {PixelFormat::Rgba8, 1, 1, 4, true},
        {PixelFormat::Rgba8, 1920, 1080, 8294400, true},
        {PixelFormat::Rgba8, 65536, 65536, uint64_t(1) << 34, true},  // pixels wrap 32 bits
        {PixelFormat::Rgba8, INT32_MAX, INT32_MAX, 0xFFFFFFFC00000004, false},  // largest sides
        {PixelFormat::Rgba8, 1, mostRgba8Pixels, uint64_t(PTRDIFF_MAX) - 3, true},
        {PixelFormat::Rgba8, 1, mostRgba8Pixels + 1, uint64_t(PTRDIFF_MAX) + 1, false},
    };
    for (const auto& c : cases) {
        const std::string shape = std::to_string(c.width) + " x " + std::to_string(c.height) +
                                  " at " + std::to_string(bytesPerPixel(c.format));
        EXPECT_EQ(frameByteSize(c.width, c.height, c.format), c.bytes) << shape;
        EXPECT_TRUE(frameWithinLimit(c.width, c.height, c.format, c.bytes)) << shape;
        EXPECT_FALSE(frameWithinLimit(c.width, c.height, c.format, c.bytes - 1)) << shape;
        if (c.allocatable)
            EXPECT_EQ(frameByteCount(c.width, c.height, c.format), c.bytes) << shape;
        else
            EXPECT_THROW(frameByteCount(c.width, c.height, c.format), std::bad_alloc) << shape;
    }
}
