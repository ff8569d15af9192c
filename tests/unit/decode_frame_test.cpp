// Decoding by content: each stb_image, TurboJPEG and libtiff family on files their own
// libraries wrote, recognition that ignores the name, and every kind of bad file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <new>
#include <string>

#include "decode/decoders.h"
#include "decode/frame_image.h"
#include "tests/support/fixtures.h"
#include "tests/support/process_memory.h"
#include "tests/support/sanitizers.h"
#include "tests/support/temp_dir.h"

namespace {

using Writer = std::function<bool(const std::string&, const TestImage&)>;

// The RGBA bytes a file with `channels` of `source` decodes to: grey repeats, alpha defaults.
std::vector<uint8_t> expectedRgba(const TestImage& source, int channels) {
    std::vector<uint8_t> out(source.rgba);
    for (size_t i = 0; i < out.size(); i += 4) {
        if (channels <= 2) out[i + 1] = out[i + 2] = out[i];
        if (channels == 2) out[i + 3] = source.rgba[i + 3];
        if (channels == 1 || channels == 3) out[i + 3] = 255;
    }
    return out;
}

int largestDifference(const FrameImage& frame, const std::vector<uint8_t>& expected) {
    int largest = 0;
    for (size_t i = 0; i < expected.size(); ++i)
        largest = std::max(largest, std::abs(int(frame.pixels[i]) - int(expected[i])));
    return largest;
}

void expectInvalid(const FrameImage& frame, const std::string& what) {
    EXPECT_FALSE(frame.valid) << what;
    EXPECT_EQ(frame.width, 0) << what;
    EXPECT_EQ(frame.height, 0) << what;
}

// Smooth, so that JPEG's loss stays small; top and bottom differ, so a flip would show.
TestImage gradientImage(int width, int height) {
    TestImage image = solidImage(width, height, 0, 0, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = image.at(x, y);
            p[0] = static_cast<uint8_t>(x * 4);
            p[1] = static_cast<uint8_t>(y * 6);
            p[2] = static_cast<uint8_t>(200 - x - y);
        }
    return image;
}

}  // namespace

TEST(DecodeFrame, EachFamilyDecodesTopRowFirstToRgba) {
    struct Case {
        const char* name;
        Writer write;
        int channels;
        int tolerance;
        bool premultiplies = false;
    };
    auto png = [](int channels) {
        return [channels](const std::string& p, const TestImage& i) {
            return writePng(p, i, channels);
        };
    };
    const Case cases[] = {
        {"grey.png", png(1), 1, 0},
        {"grey_alpha.png", png(2), 2, 0},
        {"rgb.png", png(3), 3, 0},
        {"rgba.png", png(4), 4, 0},
        {"rgb.bmp", [](auto& p, auto& i) { return writeBmp(p, i, 3); }, 3, 0},
        {"rgba.tga", [](auto& p, auto& i) { return writeTga(p, i, 4); }, 4, 0},
        {"grey.tif", [](auto& p, auto& i) { return writeTiff8(p, i, 1); }, 1, 0},
        {"rgb.tif", [](auto& p, auto& i) { return writeTiff8(p, i, 3); }, 3, 0},
        // libtiff premultiplies unassociated alpha; opaque pixels keep their colour.
        {"rgba.tif", [](auto& p, auto& i) { return writeTiff8(p, i, 4); }, 4, 0, true},
        {"q95.jpg", [](auto& p, auto& i) { return writeJpeg(p, i, 95); }, 3, 6},
        {"q90_420.jpg", [](auto& p, auto& i) { return writeJpeg(p, i, 90, true); }, 3, 12},
    };
    // A frame of 2 MiB and more decoded takes memory of its own, which some decoders copy the
    // library's result into: every byte must land as in a small one (the lossless families
    // show that exactly; the gradient would wrap round in a frame that wide).
    const struct { int width, height; } sizes[] = {{37, 23}, {1024, 600}};
    TempDir dir;
    for (const auto& size : sizes)
        for (const Case& c : cases) {
            const int w = size.width, h = size.height;
            const bool lossy = c.tolerance > 0;
            if (lossy && w > 37) continue;
            TestImage image = lossy ? gradientImage(w, h) : patternImage(w, h, 255);
            // Varying alpha where the format keeps it as stored; a two-channel file takes its
            // alpha from the second component.
            const bool variedAlpha = c.channels == 2 || (c.channels == 4 && !c.premultiplies);
            if (variedAlpha)
                for (size_t i = 0; i < image.rgba.size(); i += 4)
                    image.rgba[i + 3] = image.rgba[i + 1] = static_cast<uint8_t>(i * 13);
            std::string path = dir.file(c.name);
            ASSERT_TRUE(c.write(path, image)) << c.name;
            FrameImage frame = decodeFrame(path, DecodeSettings{});
            ASSERT_TRUE(frame.valid) << c.name;
            EXPECT_EQ(frame.failure, "") << c.name;
            EXPECT_EQ(frame.width, w) << c.name;
            EXPECT_EQ(frame.height, h) << c.name;
            ASSERT_EQ(frame.format, PixelFormat::Rgba8) << c.name;  // compared byte by byte below
            ASSERT_EQ(frame.pixels.size(), frameByteSize(w, h, PixelFormat::Rgba8)) << c.name;
            TestImage source = image;
            if (c.channels == 2)  // the grey+alpha PNG took R as grey and G as alpha
                for (size_t i = 0; i < source.rgba.size(); i += 4)
                    source.rgba[i + 1] = image.rgba[i + 3];
            EXPECT_LE(largestDifference(frame, expectedRgba(source, c.channels)), c.tolerance)
                << c.name << " " << w;
        }
}

TEST(DecodeFrame, RadianceHdrGoesThroughTheLibrarysGammaCurve) {
    TempDir dir;
    std::string path = dir.file("light.hdr");
    const std::vector<float> rgb = {0.0f, 0.25f, 0.5f, 1.0f, 4.0f, 0.5f};
    ASSERT_TRUE(writeHdr(path, 2, 1, rgb));
    FrameImage frame = decodeFrame(path, DecodeSettings{});
    ASSERT_TRUE(frame.valid);
    const std::vector<uint8_t> expected = {0, 136, 186, 255, 255, 255, 186, 255};
    EXPECT_EQ(std::vector<uint8_t>(frame.pixels.begin(), frame.pixels.end()), expected);
}

// Four-component JPEGs as print and photo programs write them: an Adobe segment (transform 0
// for CMYK, 2 for YCCK, as libjpeg writes it) and every byte inverted, 255 meaning no ink. They
// used to be refused by the RGBA conversion, leaving the frame empty.
TEST(DecodeFrame, CmykJpegsDecodeAsInvertedInks) {
    const struct {
        const char* colour;
        uint8_t ink[4];  // C, M, Y, K as printed: 255 is full ink
        uint8_t rgb[3];
    } colours[] = {
        {"paper", {0, 0, 0, 0}, {255, 255, 255}},
        {"black", {0, 0, 0, 255}, {0, 0, 0}},
        {"half black", {0, 0, 0, 128}, {127, 127, 127}},
        {"cyan", {255, 0, 0, 0}, {0, 255, 255}},
        {"magenta", {0, 255, 0, 0}, {255, 0, 255}},
        {"yellow", {0, 0, 255, 0}, {255, 255, 0}},
        // Stored 191, 127, 63 under 223: 191 * 223 / 255 = 167.0, 111.1, 55.1.
        {"mixed", {64, 128, 192, 32}, {167, 111, 55}},
    };
    TempDir dir;
    for (bool ycck : {false, true})
        for (const auto& c : colours) {
            const std::string what = std::string(c.colour) + (ycck ? " YCCK" : " CMYK");
            std::vector<uint8_t> stored;
            for (int i = 0; i < 16 * 16; ++i)
                for (uint8_t ink : c.ink) stored.push_back(static_cast<uint8_t>(255 - ink));
            std::string path = dir.file("inks.jpg");
            ASSERT_TRUE(writeCmykJpeg(path, 16, 16, stored, ycck)) << what;
            FrameImage frame = decodeFrame(path, DecodeSettings{});
            ASSERT_TRUE(frame.valid) << what;
            ASSERT_EQ(frame.width, 16) << what;
            ASSERT_EQ(frame.height, 16) << what;
            const std::vector<uint8_t> expected =
                expectedRgba(solidImage(16, 16, c.rgb[0], c.rgb[1], c.rgb[2]), 3);
            EXPECT_LE(largestDifference(frame, expected), 2) << what;  // the JPEG's own loss
        }
}

TEST(InvertedCmyk, ScalesEachInkByBlackRoundingToNearest) {
    const struct {
        uint8_t ink, black, out;
    } cases[] = {
        {255, 255, 255}, {0, 255, 0},    {255, 0, 0},
        {1, 127, 0},     {1, 128, 1},  // 0.498 and 0.502: to nearest, not truncated or up
        {128, 128, 64},  {200, 100, 78}, {254, 254, 253},
    };
    for (const auto& c : cases) {
        uint8_t pixel[4] = {c.ink, 0, 255, c.black};
        invertedCmykToRgba(pixel, 1);
        EXPECT_EQ(pixel[0], c.out) << int(c.ink) << " under " << int(c.black);
        EXPECT_EQ(pixel[1], 0);
        EXPECT_EQ(pixel[2], c.black);  // no ink: black alone
        EXPECT_EQ(pixel[3], 255);
    }
}

TEST(DecodeFrame, FormatIsToldByContentNotByName) {
    TempDir dir;
    TestImage image = gradientImage(16, 8);
    struct Case {
        const char* name;
        Writer write;
    };
    const Case cases[] = {
        {"jpeg_data.png", [](auto& p, auto& i) { return writeJpeg(p, i); }},
        {"png_data.jpg", [](auto& p, auto& i) { return writePng(p, i, 4); }},
        {"tiff_data.exr", [](auto& p, auto& i) { return writeTiff8(p, i, 4); }},
        {"bmp_data.tif", [](auto& p, auto& i) { return writeBmp(p, i); }},
        {"exr_data",
         [](auto& p, auto& i) {
             return writeExr(p, i.width, i.height, std::vector<float>(i.rgba.size(), 0.5f));
         }},
    };
    for (const Case& c : cases) {
        std::string path = dir.file(c.name);
        ASSERT_TRUE(c.write(path, image)) << c.name;
        FrameImage frame = decodeFrame(path, DecodeSettings{});
        EXPECT_TRUE(frame.valid) << c.name;
        EXPECT_EQ(frame.width, 16) << c.name;
        EXPECT_EQ(frame.height, 8) << c.name;
    }
}

TEST(DecodeFrame, RecognitionOrderByLeadingBytes) {
    struct Case {
        std::string bytes;
        ImageFamily family;
    };
    const Case cases[] = {
        {std::string("\x76\x2F\x31\x01", 4), ImageFamily::Exr},
        {std::string("\x76\x2F\x31", 3), ImageFamily::StbImage},
        {"II", ImageFamily::Tiff},
        {"MMxx", ImageFamily::Tiff},
        {"IM", ImageFamily::StbImage},
        {"\xFF\xD8\xFF", ImageFamily::Jpeg},
        {"\xFF\xD8", ImageFamily::StbImage},
        {"\x89PNG", ImageFamily::StbImage},
        {"I", ImageFamily::StbImage},
    };
    for (const Case& c : cases) {
        auto bytes = reinterpret_cast<const uint8_t*>(c.bytes.data());
        EXPECT_EQ(recogniseImageFamily(bytes, c.bytes.size()), c.family) << c.bytes;
    }
}

TEST(DecodeFrame, BadFilesGiveInvalidFrames) {
    TempDir dir;
    TestImage image = patternImage(40, 30);
    auto wholeFile = [&](const std::string& name, const Writer& write) {
        std::string path = dir.file(name);
        write(path, image);
        return readWholeFile(path);
    };
    std::string png = wholeFile("a.png", [](auto& p, auto& i) { return writePng(p, i); });
    std::string jpeg = wholeFile("a.jpg", [](auto& p, auto& i) { return writeJpeg(p, i); });
    std::string tiff = wholeFile("a.tif", [](auto& p, auto& i) { return writeTiff8(p, i); });
    std::string corruptPng = png;
    for (size_t i = 60; i < corruptPng.size() - 20; i += 7) corruptPng[i] = '\x5A';
    std::string jpegHeaderOnly = jpeg.substr(0, jpeg.find("\xFF\xDA"));
    // The failure is each library's own text where it has one (stb_image, libtiff, TurboJPEG).
    const struct {
        const char* what;
        std::string bytes;
        const char* failure;
    } cases[] = {
        {"empty file", "", "empty file"},
        {"one byte", "\x89", "unknown image type"},
        {"only the TIFF byte order", "II", "Cannot read TIFF header"},
        {"TIFF letters then text", "MM this is not a TIFF file at all", "bad version number"},
        {"JPEG marker then text", "\xFF\xD8\xFF garbage", "Unsupported marker type"},
        {"text", "hello, world", "unknown image type"},
        {"PNG cut in half", png.substr(0, png.size() / 2), "outofdata"},
        {"PNG with its data overwritten", corruptPng, "not enough pixels"},
        {"JPEG cut in half", jpeg.substr(0, jpeg.size() / 2), "Premature end of JPEG file"},
        {"JPEG headers without scan", jpegHeaderOnly, "missing SOS marker"},
        {"TIFF cut in half", tiff.substr(0, tiff.size() / 2), "Can not read TIFF directory"},
    };
    auto expectFailure = [](const FrameImage& frame, const char* failure, const std::string& what) {
        expectInvalid(frame, what);
        EXPECT_NE(frame.failure.find(failure), std::string::npos)
            << what << ": \"" << frame.failure << "\"";
    };
    for (const auto& c : cases) {
        std::string path = dir.file("bad");
        writeFile(path, c.bytes);
        expectFailure(decodeFrame(path, DecodeSettings{}), c.failure, c.what);
        expectFailure(decodeFrame(path, DecodeSettings{2}), c.failure, c.what);
    }
    expectFailure(decodeFrame(dir.file("missing.png"), DecodeSettings{}),
                  "cannot be opened: No such file or directory", "missing file");
    expectFailure(decodeFrame(dir.path, DecodeSettings{}), "not a regular file", "a directory");
}

// A PNG cut short was reported as "outofdata", stb_image's token: the line said nothing a user
// could act on. The token stays, after the words.
TEST(DecodeFrame, ALibrarysBareTokenIsToldInWordsWithTheTokenKept) {
    TempDir dir;
    std::string png;
    {
        const std::string path = dir.file("a.png");
        ASSERT_TRUE(writePng(path, patternImage(40, 30)));
        png = readWholeFile(path);
    }
    const struct {
        const char* what;
        std::string bytes;
        const char* failure;
    } cases[] = {
        {"PNG cut in half", png.substr(0, png.size() / 2),
         "the file ends before its image data does: outofdata"},
        {"text", "hello, world", "not an image of a type the viewer reads: unknown image type"},
    };
    for (const auto& c : cases) {
        const std::string path = dir.file("bad.png");
        writeFile(path, c.bytes);
        EXPECT_EQ(decodeFrame(path, DecodeSettings{}).failure, c.failure) << c.what;
    }
    // Our OpenEXR stream's end-of-data token too; sentences, ours and anything holding a token
    // without being one pass as they are.
    const struct {
        const char* words;
        const char* readable;
    } words[] = {
        {"EXR: eof", "the file ends before its image data does: EXR: eof"},
        {"too large", "the image is too large to decode: too large"},
        {"Premature end of JPEG file", "Premature end of JPEG file"},
        {"frame larger than the memory budget", "frame larger than the memory budget"},
        {"outofdata in the middle", "outofdata in the middle"},
        {"", ""},
    };
    for (const auto& w : words) EXPECT_EQ(readableFailure(w.words), w.readable) << w.words;
}

TEST(DecodeFrame, SizeFactorReducesAfterDecodingAndOnlyAboveOne) {
    TempDir dir;
    std::string path = dir.file("f.png");
    ASSERT_TRUE(writePng(path, patternImage(5, 3), 4));
    const struct {
        int factor, width, height;
    } cases[] = {{1, 5, 3}, {0, 5, 3}, {-2, 5, 3}, {2, 2, 1}, {4, 1, 1}, {100, 1, 1}};
    for (const auto& c : cases) {
        FrameImage frame = decodeFrame(path, DecodeSettings{c.factor});
        ASSERT_TRUE(frame.valid) << c.factor;
        EXPECT_EQ(frame.width, c.width) << c.factor;
        EXPECT_EQ(frame.height, c.height) << c.factor;
        EXPECT_EQ(frame.pixels.size(), frameByteSize(c.width, c.height, PixelFormat::Rgba8))
            << c.factor;
    }
}

TEST(DecodeFrame, SidesBeyond16BitsDecode) {
    TempDir dir;
    std::string path = dir.file("wide.png");
    ASSERT_TRUE(writePng(path, patternImage(70000, 2), 3));
    FrameImage frame = decodeFrame(path, DecodeSettings{4});
    ASSERT_TRUE(frame.valid);
    EXPECT_EQ(frame.width, 17500);
    EXPECT_EQ(frame.height, 1);
}

TEST(FrameByteCount, Checks64BitArithmeticBeforeAnyAllocation) {
    const PixelFormat rgba8 = PixelFormat::Rgba8;
    EXPECT_EQ(frameByteCount(65536, 65536, rgba8), uint64_t(1) << 34);  // past 32 bits, still fine
    EXPECT_EQ(frameByteCount(0, UINT32_MAX, rgba8), 0u);
    EXPECT_THROW(frameByteCount(uint64_t(1) << 31, uint64_t(1) << 31, rgba8), std::bad_alloc);
    EXPECT_THROW(frameByteCount(UINT64_MAX, 2, rgba8), std::bad_alloc);
}

TEST(ReadFileBytes, WholeFileOrEmpty) {
    TempDir dir;
    std::string content("\x00\x01PNG\xFF", 6);
    writeFile(dir.file("six"), content);
    writeFile(dir.file("empty"), "");
    std::vector<uint8_t> bytes = readFileBytes(dir.file("six"));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), content);
    EXPECT_TRUE(readFileBytes(dir.file("empty")).empty());
    EXPECT_TRUE(readFileBytes(dir.file("missing")).empty());
    // A UTF-8 name is used as it is.
    writeFile(dir.file("f\xC3\xBC\x6E\x66.png"), "abc");
    EXPECT_EQ(readFileBytes(dir.file("f\xC3\xBC\x6E\x66.png")).size(), 3u);
}

TEST(ByteBuffer, MovesHandOverTheBytes) {
    ByteBuffer buffer(std::vector<uint8_t>{1, 2, 3});
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.end()), (std::vector<uint8_t>{1, 2, 3}));
    ByteBuffer moved = std::move(buffer);
    EXPECT_TRUE(buffer.empty());
    EXPECT_EQ(buffer.data(), nullptr);
    EXPECT_EQ(moved.size(), 3u);
    // Adopted memory goes back through its own release function.
    auto* block = static_cast<uint8_t*>(std::malloc(4));
    ByteBuffer adopted = ByteBuffer::adopt(block, 4, std::free);
    EXPECT_EQ(adopted.data(), block);
    adopted = std::move(moved);
    EXPECT_EQ(adopted.size(), 3u);
}

// Frame-sized blocks are mapped, not malloc'd: a move must carry how the block is given back,
// or the destination frees it as malloc's (a crash) or not at all (every frame leaks).
TEST(ByteBuffer, LargeBlocksAreGivenBackOnceAfterMoves) {
    const size_t size = size_t(64) << 20;
    const double before = residentAnonymousMb();
    {
        ByteBuffer block = ByteBuffer::allocate(size);
        std::memset(block.data(), 7, size);
        ByteBuffer assigned = ByteBuffer::allocate(3);
        assigned = std::move(block);
        ByteBuffer last(std::move(assigned));
        EXPECT_TRUE(block.empty());
        EXPECT_TRUE(assigned.empty());
        EXPECT_EQ(last[size - 1], 7);
        EXPECT_GE(residentAnonymousMb() - before, 60.0);
    }
    // AddressSanitizer keeps the shadow pages it wrote for the block: resident memory says
    // nothing about the block itself there (the Release tree makes this check).
    if (!kAddressSanitizer) EXPECT_LE(residentAnonymousMb() - before, 4.0);
}
