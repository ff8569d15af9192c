// The box-filter reduction: which source pixels each output pixel averages, and truncation.
#include <gtest/gtest.h>

#include <random>

#include "decode/frame_image.h"

namespace {

FrameImage frameOf(int width, int height, const std::vector<uint8_t>& rgba) {
    FrameImage frame;
    frame.pixels = rgba;
    frame.width = width;
    frame.height = height;
    frame.valid = true;
    return frame;
}

// Red of each pixel from a list, other channels 0.
FrameImage redFrame(int width, int height, const std::vector<int>& reds) {
    std::vector<uint8_t> rgba;
    for (int r : reds) rgba.insert(rgba.end(), {static_cast<uint8_t>(r), 0, 0, 0});
    return frameOf(width, height, rgba);
}

std::vector<int> reds(const FrameImage& frame) {
    std::vector<int> out;
    for (size_t i = 0; i < frame.pixels.size(); i += 4) out.push_back(frame.pixels[i]);
    return out;
}

// The reduction as described, one output pixel at a time with its own bounds tests.
std::vector<uint8_t> referenceReduction(const FrameImage& frame, int f, int& nw, int& nh) {
    const int w = frame.width, h = frame.height;
    nw = std::max(1, w / f);
    nh = std::max(1, h / f);
    std::vector<uint8_t> out(size_t(nw) * nh * 4, 0);
    for (int y = 0; y < nh; ++y)
        for (int x = 0; x < nw; ++x) {
            uint32_t sum[4] = {}, count = 0;
            for (int dy = 0; dy < f; ++dy)
                for (int dx = 0; dx < f; ++dx) {
                    int sx = f * x + dx, sy = f * y + dy;
                    if (sx >= w || sy >= h) continue;
                    for (int c = 0; c < 4; ++c)
                        sum[c] += frame.pixels[(size_t(sy) * w + sx) * 4 + c];
                    ++count;
                }
            for (int c = 0; c < 4; ++c)
                if (count) out[(size_t(y) * nw + x) * 4 + c] = static_cast<uint8_t>(sum[c] / count);
        }
    return out;
}

}  // namespace

TEST(DownscaleFrame, AveragesWholeBlocksAndIgnoresTheRemainder) {
    const struct {
        const char* what;
        int width, height, factor;
        std::vector<int> source;
        int outWidth, outHeight;
        std::vector<int> expected;
    } cases[] = {
        // 5 x 3 at 2: column 4 and row 2 do not contribute.
        {"5x3 at 2",
         5,
         3,
         2,
         {10, 20, 30, 40, 250,  //
          30, 40, 50, 60, 250,  //
          250, 250, 250, 250, 250},
         2,
         1,
         {25, 45}},
        // 3 x 3 at 4: one pixel, the truncated mean of all nine.
        {"3x3 at 4", 3, 3, 4, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 1, 1, {5}},
        {"3x3 at 4, truncating", 3, 3, 4, {1, 1, 1, 1, 1, 1, 1, 1, 2}, 1, 1, {1}},
        {"red 1 and 2", 2, 1, 2, {1, 2}, 1, 1, {1}},
        // A side shorter than the factor averages all of it; the other side keeps its blocks.
        {"1x4 at 2", 1, 4, 2, {10, 20, 30, 41}, 1, 2, {15, 35}},
        {"4x1 at 4", 4, 1, 4, {0, 0, 255, 255}, 1, 1, {127}},
    };
    for (const auto& c : cases) {
        FrameImage frame = redFrame(c.width, c.height, c.source);
        downscaleFrame(frame, c.factor);
        EXPECT_TRUE(frame.valid) << c.what;
        EXPECT_EQ(frame.width, c.outWidth) << c.what;
        EXPECT_EQ(frame.height, c.outHeight) << c.what;
        EXPECT_EQ(reds(frame), c.expected) << c.what;
    }
}

TEST(DownscaleFrame, FactorsUpToOneAndInvalidFramesAreLeftAlone) {
    for (int factor : {1, 0, -1, -4}) {
        FrameImage frame = redFrame(2, 1, {7, 9});
        downscaleFrame(frame, factor);
        EXPECT_EQ(frame.width, 2);
        EXPECT_EQ(reds(frame), (std::vector<int>{7, 9}));
    }
    FrameImage invalid;
    downscaleFrame(invalid, 2);
    EXPECT_FALSE(invalid.valid);
    EXPECT_EQ(invalid.width, 0);
    EXPECT_TRUE(invalid.pixels.empty());
}

// A value no format has stands for a format added later without a filter of its own.
// Averaging its bytes as if they were 8-bit channels would give noise, so it is refused with a
// reason, and a frame reduced on the decode path becomes that failure.
TEST(DownscaleFrame, AFormatTheFilterDoesNotReadIsRefusedNotAveragedAsBytes) {
    FrameImage frame = redFrame(2, 2, {10, 20, 30, 40});
    frame.format = static_cast<PixelFormat>(0xFF);
    FrameImage copy = downscaledCopy(frame, 2);
    EXPECT_FALSE(copy.valid);
    EXPECT_EQ(copy.width, 0);
    EXPECT_EQ(copy.failure, kReductionFormatUnsupported);
    EXPECT_TRUE(frame.valid) << "the source is left as it is";

    downscaleFrame(frame, 2);
    EXPECT_FALSE(frame.valid);
    EXPECT_EQ(frame.width, 0);
    EXPECT_EQ(frame.failure, kReductionFormatUnsupported);
}

TEST(DownscaleFrame, MatchesThePerPixelDefinitionOnEveryShape) {
    std::mt19937 random(7);
    const struct {
        int width, height;
    } sizes[] = {{1, 1}, {2, 2}, {3, 7}, {16, 9}, {33, 17}, {4, 1}, {1, 5}, {64, 3}};
    for (auto size : sizes)
        for (int factor : {2, 3, 4, 5, 8, 40}) {
            std::vector<uint8_t> rgba(frameByteSize(size.width, size.height, PixelFormat::Rgba8));
            for (auto& b : rgba) b = static_cast<uint8_t>(random());
            FrameImage frame = frameOf(size.width, size.height, rgba);
            int nw = 0, nh = 0;
            std::vector<uint8_t> expected = referenceReduction(frame, factor, nw, nh);
            downscaleFrame(frame, factor);
            ASSERT_EQ(frame.width, nw) << size.width << "x" << size.height << " at " << factor;
            ASSERT_EQ(frame.height, nh);
            EXPECT_EQ(std::vector<uint8_t>(frame.pixels.begin(), frame.pixels.end()), expected)
                << size.width << "x" << size.height << " at " << factor;
        }
}
