// The range of a float frame's values, which the Range view maps onto black to white: found by
// the decode, with a renderer's empty background (1e10 in a depth layer) and values that are
// not finite left out, so that depth and normals can be read at a glance.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "decode/frame_image.h"
#include "tests/support/fixtures.h"
#include "tests/support/temp_dir.h"

namespace {

// A Blender-style render of 9 x 5 (odd, so that the last pixel has no partner): Combined, depth
// from 5 to 10 over a 1e10 background (as floats), normals from (-1, -0.5, 0) to (1, 0.5, 0).
ExrPart renderWithBackground() {
    ExrPart part;
    part.dataWidth = 9;
    part.dataHeight = 5;
    std::vector<float> depth, nx, ny, nz, colour;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 9; ++x) {
            const bool object = x >= 2 && x <= 6 && y >= 1;
            depth.push_back(object ? 5.0f + static_cast<float>(x - 2) * 1.25f : 1e10f);
            nx.push_back(static_cast<float>(x - 4) / 4.0f);
            ny.push_back(static_cast<float>(y - 2) / 4.0f);
            nz.push_back(0.0f);
            colour.push_back(0.25f);
        }
    part.channels = {{"ViewLayer.Combined.R", colour},
                     {"ViewLayer.Combined.G", colour},
                     {"ViewLayer.Combined.B", colour},
                     {"ViewLayer.Depth.Z", depth, true},
                     {"ViewLayer.Normal.X", nx},
                     {"ViewLayer.Normal.Y", ny},
                     {"ViewLayer.Normal.Z", nz}};
    return part;
}

FrameImage decodeLayer(const std::string& path, const std::string& layer, bool keepFloat,
                       int sizeFactor = 1) {
    DecodeSettings settings;
    settings.keepFloat = keepFloat;
    settings.layer = layer;
    settings.sizeFactor = sizeFactor;
    return decodeFrame(path, settings);
}

}  // namespace

TEST(DecodeRange, DepthLeavesTheBackgroundOutAndNormalsSayTheyAreVectors) {
    TempDir dir;
    const std::string path = dir.file("render.exr");
    ASSERT_TRUE(writeExrParts(path, {renderWithBackground()}));
    const struct {
        const char* layer;
        float min, max;
        bool vector;
    } cases[] = {
        {"ViewLayer.Depth", 5.0f, 10.0f, false},  // not 1e10: the background is left out
        {"ViewLayer.Normal", -1.0f, 1.0f, true},  // every channel counts, negatives too
        {"ViewLayer.Combined", 0.25f, 0.25f, false},
    };
    for (const auto& c : cases) {
        const FrameImage frame = decodeLayer(path, c.layer, true);
        ASSERT_TRUE(frame.valid) << c.layer << ": " << frame.failure;
        ASSERT_TRUE(frame.valueRange.known) << c.layer;
        EXPECT_EQ(frame.valueRange.min, c.min) << c.layer;
        EXPECT_EQ(frame.valueRange.max, c.max) << c.layer;
        EXPECT_EQ(frame.vectorLayer, c.vector) << c.layer;
        // 8-bit frames carry no values to range over; they say what they show all the same.
        const FrameImage bytes = decodeLayer(path, c.layer, false);
        EXPECT_FALSE(bytes.valueRange.known) << c.layer;
        EXPECT_EQ(bytes.vectorLayer, c.vector) << c.layer;
        // Reduced, the range is the reduced frame's, within the full frame's.
        const FrameImage reduced = decodeLayer(path, c.layer, true, 2);
        ASSERT_TRUE(reduced.valueRange.known) << c.layer;
        EXPECT_GE(reduced.valueRange.min, c.min) << c.layer;
        EXPECT_LE(reduced.valueRange.max, c.max) << c.layer;
    }
}

TEST(DecodeRange, OnlyFiniteColourValuesCount) {
    // Every value the vector loop meets in each lane: the edges of the half range, both
    // zeros, NaN, infinities and an alpha outside the colour's range, and a last pixel alone.
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* what;
        std::vector<float> rgba;  // pixels of a one-row frame
        bool known;
        float min, max;
    } cases[] = {
        {"mixed signs", {-2, 0.5f, 3, 100, 1, -0.0f, 0, -100}, true, -2, 3},
        {"largest halves", {65504, -65504, 1, 1, 0, 0, 0, 1, 7, 7, 7, 1}, true, -65504, 65504},
        {"not finite", {inf, nan, -inf, 1, 0.125f, inf, nan, 1, nan, 0.5f, -inf, 1}, true, 0.125f,
         0.5f},
        {"nothing finite", {inf, nan, -inf, 1}, false, 0, 0},
        {"zeros", {-0.0f, 0, -0.0f, 1}, true, 0, 0},
    };
    TempDir dir;
    for (const auto& c : cases) {
        const int width = static_cast<int>(c.rgba.size() / 4);
        const std::string path = dir.file("values.exr");
        ASSERT_TRUE(writeExr(path, width, 1, c.rgba));
        const FrameImage frame = decodeLayer(path, "", true);
        ASSERT_TRUE(frame.valid) << c.what;
        EXPECT_EQ(frame.valueRange.known, c.known) << c.what;
        if (!c.known) continue;
        EXPECT_EQ(frame.valueRange.min, c.min) << c.what;
        EXPECT_EQ(frame.valueRange.max, c.max) << c.what;
        EXPECT_FALSE(std::signbit(frame.valueRange.min) && frame.valueRange.min == 0) << c.what;
    }
}
