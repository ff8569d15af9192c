// OpenEXR files a hostile or unusual writer makes: a display window that claims gigabytes
// around a few pixels, a frame without the layer the viewer shows, channels stored at a
// fraction of the picture's size. Each is answered with the data it holds or a failure that
// says why, naming the file and never the library's own name for its stream.
#include <gtest/gtest.h>

#include "cache/frame_cache.h"
#include "decode/frame_image.h"
#include "tests/support/fixtures.h"
#include "tests/support/temp_dir.h"

namespace {

// An 8 x 8 part of R, G, B and A, each a flat value.
ExrPart flatPart(const std::string& prefix = "") {
    ExrPart part;
    part.dataWidth = part.dataHeight = 8;
    for (const char* c : {"R", "G", "B", "A"})
        part.channels.push_back({prefix + c, std::vector<float>(64, 0.5f)});
    return part;
}

}  // namespace

TEST(DecodeHostile, AnUnbelievableDisplayWindowGivesWayToTheDataWindowOnce) {
    // A 1 000 000 001 x 1 display window around 8 x 8 pixels took gigabytes for a black frame,
    // and the Open dialog estimated it so. The frame is now the data window, the probe says
    // the same, and the [Decode] line tells why once.
    ExrPart part = flatPart();
    part.displayMinX = -500000000;
    part.displayWidth = 1000000001;
    part.displayHeight = 1;
    TempDir dir;
    const std::string path = dir.file("wide.exr");
    ASSERT_TRUE(writeExrParts(path, {part}));
    const FrameImage frame = decodeFrame(path, DecodeSettings{});
    ASSERT_TRUE(frame.valid) << frame.failure;
    EXPECT_EQ(frame.width, 8);
    EXPECT_EQ(frame.height, 8);
    EXPECT_NE(frame.warning.find("1000000001 x 1"), std::string::npos) << frame.warning;
    int32_t width = 0, height = 0;
    ASSERT_TRUE(probeImageSize(path, width, height));
    EXPECT_EQ(width, 8);
    EXPECT_EQ(height, 8);
    // A reduction keeps the warning; a display window of 65 536 is believed.
    DecodeSettings half;
    half.sizeFactor = 2;
    EXPECT_EQ(decodeFrame(path, half).warning, frame.warning);
    part.displayMinX = 0;
    part.displayWidth = 65536;
    ASSERT_TRUE(writeExrParts(path, {part}));
    const FrameImage believed = decodeFrame(path, DecodeSettings{});
    EXPECT_EQ(believed.width, 65536);
    EXPECT_TRUE(believed.warning.empty());

    part.displayWidth = 65537;
    ASSERT_TRUE(writeExrParts(path, {part}));
    FrameCache cache;
    testing::internal::CaptureStderr();
    for (int32_t i = 0; i < 3; ++i) {
        const FrameImage* cached = getFrame(cache, {path, path, path}, i);
        ASSERT_NE(cached, nullptr);
        EXPECT_EQ(cached->width, 8);
    }
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_EQ(told, "[Decode] " + path + ": " + decodeFrame(path, DecodeSettings{}).warning + "\n");
}

TEST(DecodeHostile, AFrameWithoutTheChosenLayerFailsNamingIt) {
    // Such a frame showed another of its layers while the panel named the chosen one.
    TempDir dir;
    const std::string path = dir.file("beauty.exr");
    ASSERT_TRUE(writeExrParts(path, {flatPart("beauty.")}));
    DecodeSettings settings;
    settings.layer = "ViewLayer.Depth";
    const FrameImage frame = decodeFrame(path, settings);
    EXPECT_FALSE(frame.valid);
    EXPECT_EQ(frame.failure, "no layer \"ViewLayer.Depth\" in this file");
    settings.layer = "beauty";
    EXPECT_TRUE(decodeFrame(path, settings).valid);
}

TEST(DecodeHostile, SubsampledChannelsAreRefusedSayingSo) {
    // They were refused with the library's words, which read as if the file were broken.
    ExrPart part = flatPart();
    for (ExrChannel& channel : part.channels)
        if (channel.name != "A") {
            channel.sampling = 2;
            channel.values.resize(16);
        }
    TempDir dir;
    const std::string path = dir.file("subsampled.exr");
    ASSERT_TRUE(writeExrParts(path, {part}));
    const FrameImage frame = decodeFrame(path, DecodeSettings{});
    EXPECT_FALSE(frame.valid);
    EXPECT_NE(frame.failure.find("subsampled"), std::string::npos) << frame.failure;
    EXPECT_NE(frame.failure.find("R, G, B"), std::string::npos) << frame.failure;
}

TEST(DecodeHostile, TheLibrarysMessagesNameTheFile) {
    // Two parts of one name: the library refuses the header, and its message named "mem".
    // The library writes no such file: the second name is changed in the bytes.
    ExrPart a = flatPart(), b = flatPart();
    a.name = "beauty";
    b.name = "beautx";
    TempDir dir;
    const std::string path = dir.file("twice.exr");
    ASSERT_TRUE(writeExrParts(path, {a, b}));
    std::string bytes = readWholeFile(path);
    const size_t second = bytes.find("beautx");
    ASSERT_NE(second, std::string::npos);
    bytes[second + 5] = 'y';
    writeFile(path, bytes);
    const FrameImage frame = decodeFrame(path, DecodeSettings{});
    ASSERT_FALSE(frame.valid);
    EXPECT_EQ(frame.failure.find("\"mem\""), std::string::npos) << frame.failure;
    EXPECT_NE(frame.failure.find("\"twice.exr\""), std::string::npos) << frame.failure;
}
