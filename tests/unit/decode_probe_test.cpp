// The size probe: width and height from the header of every family, 0 on any failure.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "decode/frame_image.h"
#include "tests/support/fixtures.h"
#include "tests/support/sanitizers.h"
#include "tests/support/temp_dir.h"

TEST(ProbeImageSize, ReportsEachFamilysSize) {
    TempDir dir;
    TestImage image = patternImage(21, 13);
    ExrOptions offsetWindow;
    offsetWindow.dataMinX = -10;
    offsetWindow.dataMinY = 7;
    offsetWindow.displayMargin = 5;
    TestImage tall = patternImage(13, 21);
    const struct {
        const char* name;
        std::function<bool(const std::string&)> write;
        bool highDynamicRange;
    } cases[] = {
        // Stored 13 x 21, EXIF orientation 6: upright it is 21 x 13.
        {"turned.jpg", [&](auto& p) { return writeJpegWithOrientation(p, tall, 6); }, false},
        {"a16.tif",
         [&](auto& p) {
             TiffOptions sixteen;
             sixteen.bitsPerSample = 16;
             return writeTiff(p, 21, 13, std::vector<uint16_t>(21 * 13 * 4, 4000), sixteen);
         },
         false},  // 16-bit samples are no high dynamic range
        {"a.png", [&](auto& p) { return writePng(p, image, 3); }, false},
        {"a.jpg", [&](auto& p) { return writeJpeg(p, image); }, false},  // through stb_image
        {"a.bmp", [&](auto& p) { return writeBmp(p, image); }, false},
        {"a.tga", [&](auto& p) { return writeTga(p, image); }, false},
        {"a.hdr", [&](auto& p) { return writeHdr(p, 21, 13, std::vector<float>(21 * 13 * 3, 1)); },
         true},
        {"a.tif", [&](auto& p) { return writeTiff8(p, image); }, false},
        {"a.exr",
         [&](auto& p) {
             // The display window 21 x 13: the data window, 5 smaller on each side, is placed
             // in it.
             return writeExr(p, 11, 3, std::vector<float>(11 * 3 * 4, 1), offsetWindow);
         },
         true},
    };
    for (const auto& c : cases) {
        std::string path = dir.file(c.name);
        ASSERT_TRUE(c.write(path)) << c.name;
        int32_t width = -1, height = -1;
        EXPECT_TRUE(probeImageSize(path, width, height)) << c.name;
        EXPECT_EQ(width, 21) << c.name;
        EXPECT_EQ(height, 13) << c.name;
        // The Open dialog's estimate counts bytes in the probe's format: it must be the one
        // decoding gives, and the decoded frame must hold that many bytes.
        ImageProbe probe;
        EXPECT_TRUE(probeImageSize(path, probe)) << c.name;
        EXPECT_EQ(probe.width, 21) << c.name;
        EXPECT_EQ(probe.height, 13) << c.name;
        FrameImage frame = decodeFrame(path, DecodeSettings{});
        ASSERT_TRUE(frame.valid) << c.name << ": " << frame.failure;
        EXPECT_EQ(frame.width, probe.width) << c.name;
        EXPECT_EQ(frame.height, probe.height) << c.name;
        EXPECT_EQ(frame.format, probe.format) << c.name;
        EXPECT_EQ(frame.pixels.size(), frameByteSize(frame)) << c.name;
        EXPECT_EQ(probe.highDynamicRange, c.highDynamicRange) << c.name;
        // Asked to keep floats, the high-dynamic-range files say half floats, the others 8 bits,
        // and decoding agrees.
        ImageProbe floatProbe;
        EXPECT_TRUE(probeImageSize(path, floatProbe, true)) << c.name;
        EXPECT_EQ(floatProbe.format,
                  c.highDynamicRange ? PixelFormat::RgbaHalf : PixelFormat::Rgba8)
            << c.name;
        EXPECT_EQ(floatProbe.highDynamicRange, c.highDynamicRange) << c.name;
        FrameImage floatFrame = decodeFrame(path, DecodeSettings{1, 0, true});
        ASSERT_TRUE(floatFrame.valid) << c.name << ": " << floatFrame.failure;
        EXPECT_EQ(floatFrame.format, floatProbe.format) << c.name;
        EXPECT_EQ(floatFrame.pixels.size(), frameByteSize(floatFrame)) << c.name;
    }
}

TEST(ProbeImageSize, FailuresReportFalseAndZero) {
    TempDir dir;
    std::string png = dir.file("a.png");
    writePng(png, patternImage(8, 8));
    std::string exr = dir.file("a.exr");
    writeExr(exr, 8, 8, std::vector<float>(8 * 8 * 4, 1));
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"text", "not an image"},
        {"TIFF letters only", "II"},
        {"EXR magic only", std::string("\x76\x2F\x31\x01", 4)},
        {"EXR cut inside its header", readWholeFile(exr).substr(0, 40)},
        {"PNG signature only", readWholeFile(png).substr(0, 8)},
    };
    for (const auto& c : cases) {
        std::string path = dir.file("bad");
        writeFile(path, c.bytes);
        int32_t width = -1, height = -1;
        EXPECT_FALSE(probeImageSize(path, width, height)) << c.what;
        EXPECT_EQ(width, 0) << c.what;
        EXPECT_EQ(height, 0) << c.what;
    }
    int32_t width = -1, height = -1;
    EXPECT_FALSE(probeImageSize(dir.file("missing.png"), width, height));
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);

    // The first bytes tell a high-dynamic-range file even when its header gives no size.
    std::string cut = dir.file("cut.exr");
    writeFile(cut, readWholeFile(exr).substr(0, 40));
    ImageProbe probe;
    EXPECT_FALSE(probeImageSize(cut, probe, true));
    EXPECT_TRUE(probe.highDynamicRange);
    EXPECT_FALSE(probeImageSize(dir.file("missing.exr"), probe, true));
    EXPECT_FALSE(probe.highDynamicRange);
}

namespace {

// Lets the process map only `headroom` bytes beyond what it has mapped now.
void limitAddressSpace(uint64_t headroom) {
    unsigned long long pages = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%llu", &pages) != 1) pages = 0;
        std::fclose(statm);
    }
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max =
        pages * static_cast<uint64_t>(sysconf(_SC_PAGESIZE)) + headroom;
    setrlimit(RLIMIT_AS, &limit);
}

// Probes `path` with only a little address space left; true when that reported no size.
bool probeUnderLimitGivesNoSize(const std::string& path) {
    limitAddressSpace(uint64_t(256) << 20);
    int32_t width = -1;
    int32_t height = -1;
    bool sized = probeImageSize(path, width, height);
    return !sized && width == 0 && height == 0;
}

}  // namespace

TEST(ProbeImageSize, FileTooLargeForTheMemoryLeftIsNoSizeNotAnException) {
    if (kAddressSanitizer) GTEST_SKIP() << "needs a limit on the address space";
    TempDir dir;
    std::string path = dir.file("huge.png");
    writeFile(path, "\x89PNG");
    ASSERT_EQ(truncate(path.c_str(), INT32_MAX), 0);  // sparse: no disk space taken
    EXPECT_EXIT(std::_Exit(probeUnderLimitGivesNoSize(path) ? 0 : 1), ::testing::ExitedWithCode(0),
                "");
}

namespace {

// Bytes this process has read from files so far (the kernel's count of read() calls).
uint64_t bytesReadSoFar() {
    std::FILE* io = std::fopen("/proc/self/io", "r");
    if (io == nullptr) return 0;
    unsigned long long value = 0;
    char name[32] = {};
    while (std::fscanf(io, "%31[^:]: %llu\n", name, &value) == 2)
        if (std::string(name) == "rchar") break;
    std::fclose(io);
    return value;
}

// The JPEG `bytes` with `count` metadata segments of 64 KB put in before its frame header.
std::string withMetadataSegments(const std::string& bytes, int count) {
    std::string segments;
    for (int i = 0; i < count; ++i)
        segments += std::string("\xFF\xE1\xFF\xFF", 4) + std::string(65533, char('a' + i));
    return bytes.substr(0, 2) + segments + bytes.substr(2);
}

}  // namespace

// The Open dialog read the whole of a 1.9 GB first file to learn its size, taking seconds and
// as much memory. Each image here is followed by a gigabyte and a half of nothing (a sparse
// file, no disk taken); the probe must find its size from the first bytes.
TEST(ProbeImageSize, ReadsOnlyTheHeaderOfAHugeFile) {
    TempDir dir;
    TestImage image = patternImage(21, 13);
    const struct {
        const char* name;
        std::function<bool(const std::string&)> write;
    } cases[] = {
        {"a.png", [&](auto& p) { return writePng(p, image); }},
        {"a.jpg", [&](auto& p) { return writeJpeg(p, image); }},
        {"b.jpg",  // 256 KB of metadata before the frame header
         [&](auto& p) {
             if (!writeJpeg(p, image)) return false;
             writeFile(p, withMetadataSegments(readWholeFile(p), 4));
             return true;
         }},
        {"a.bmp", [&](auto& p) { return writeBmp(p, image); }},
        {"a.hdr", [&](auto& p) { return writeHdr(p, 21, 13, std::vector<float>(21 * 13 * 3, 1)); }},
        {"a.tif", [&](auto& p) { return writeTiff8(p, image); }},
        {"a.exr", [&](auto& p) { return writeExr(p, 21, 13, std::vector<float>(21 * 13 * 4, 1)); }},
    };
    const off_t huge = off_t(1536) << 20;
    for (const auto& c : cases) {
        std::string path = dir.file(c.name);
        ASSERT_TRUE(c.write(path)) << c.name;
        ASSERT_EQ(truncate(path.c_str(), huge), 0) << c.name;
        const uint64_t before = bytesReadSoFar();
        int32_t width = 0, height = 0;
        EXPECT_TRUE(probeImageSize(path, width, height)) << c.name;
        EXPECT_EQ(width, 21) << c.name;
        EXPECT_EQ(height, 13) << c.name;
        EXPECT_LT(bytesReadSoFar() - before, uint64_t(1) << 20) << c.name;
        std::remove(path.c_str());
    }
    // A huge file that is no image is given up after its first megabytes.
    std::string junk = dir.file("junk.png");
    writeFile(junk, std::string(100000, 'x'));
    ASSERT_EQ(truncate(junk.c_str(), huge), 0);
    const uint64_t before = bytesReadSoFar();
    int32_t width = -1, height = -1;
    EXPECT_FALSE(probeImageSize(junk, width, height));
    EXPECT_LT(bytesReadSoFar() - before, uint64_t(32) << 20);
}
