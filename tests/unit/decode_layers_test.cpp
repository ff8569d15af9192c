// OpenEXR files as renderers and compositors write them: layers beside the picture, parts, a
// data window placed in a display window, and files with nothing to show. A Blender render
// with its depth and normals showed solid black, and a cropped render lost its place.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/frames.h"
#include "cache/frame_cache.h"
#include "decode/decoders.h"
#include "decode/frame_image.h"
#include "tests/support/fixtures.h"
#include "tests/support/temp_dir.h"

namespace {

using PixelValue = std::array<float, 4>;

// A channel of a width x height data window whose every value is `value`.
ExrChannel solid(const std::string& name, int width, int height, float value,
                 bool asFloat = false) {
    // The cast comes before the multiplication, so the count is computed in size_t and not in int.
    // The braces fill ExrChannel in order: name, values, asFloat.
    return {name, std::vector<float>(static_cast<size_t>(width) * height, value), asFloat};
}

// A part of 6 x 4 pixels, each channel at its value.
ExrPart solidPart(const std::string& name,
                  const std::vector<std::pair<std::string, float>>& channels) {
    ExrPart part;
    part.name = name;
    part.dataWidth = 6;
    part.dataHeight = 4;
    // A channel whose name ends in Z is written as 32-bit floats and the others keep solid's
    // default. That covers depth, but also "ViewLayer.Normal.Z", so the normals layer mixes two
    // channel types. The name must not be empty, since back() reads its last character.
    for (const auto& [channel, value] : channels)
        part.channels.push_back(solid(channel, 6, 4, value, channel.back() == 'Z'));
    return part;
}

// As Blender writes a multi-layer render: the picture, depth in 32-bit floats, normals.
ExrPart blenderRender() {
    // The three colours differ, as do the three normal components, so a swapped channel changes
    // the pixel. The values are sums of a few powers of two, which half floats hold exactly, so
    // the tests can compare with == and need no tolerance.
    return solidPart("", {{"ViewLayer.Combined.A", 1},
                          {"ViewLayer.Combined.B", 0.125f},
                          {"ViewLayer.Combined.G", 0.25f},
                          {"ViewLayer.Combined.R", 0.5f},
                          {"ViewLayer.Depth.Z", 4},
                          {"ViewLayer.Normal.X", -0.5f},
                          {"ViewLayer.Normal.Y", 0.75f},
                          {"ViewLayer.Normal.Z", 0.25f}});
}

// With keepFloat the frame holds half floats, which valuesAt can compare with the values written.
// Without it the frame is 8-bit, for eightBitMismatches. An empty layer leaves the choice to the
// decoder.
FrameImage decodeLayer(const std::string& path, const std::string& layer, bool keepFloat) {
    DecodeSettings settings;
    settings.keepFloat = keepFloat;
    settings.layer = layer;
    return decodeFrame(path, settings);
}

// framePixelValues fills the four floats through the pointer, in the order R, G, B, A.
PixelValue valuesAt(const FrameImage& frame, int x, int y) {
    PixelValue v{};
    framePixelValues(frame, x, y, v.data());
    return v;
}

std::string describe(const PixelValue& v) {
    return "(" + std::to_string(v[0]) + ", " + std::to_string(v[1]) + ", " + std::to_string(v[2]) +
           ", " + std::to_string(v[3]) + ")";
}

// The 8-bit decode holds the float decode's pixels through the tone curve, pixel for pixel:
// both paths place and map the layer alike.
int eightBitMismatches(const FrameImage& halves, const FrameImage& bytes) {
    // -1 keeps a difference in size apart from a count of wrong pixels, and still fails a
    // comparison with 0. Returning here also keeps the loop from reading outside the smaller
    // frame.
    if (halves.width != bytes.width || halves.height != bytes.height) return -1;
    int wrong = 0;
    for (int y = 0; y < halves.height; ++y)
        for (int x = 0; x < halves.width; ++x) {
            // Both frames are read through the same call, so the half floats are brought to 8 bits
            // before the comparison. All four bytes count, alpha included, and a pixel with
            // several wrong channels adds one.
            uint8_t fromHalves[4], fromBytes[4];
            framePixelRgba8(halves, x, y, fromHalves);
            framePixelRgba8(bytes, x, y, fromBytes);
            if (std::memcmp(fromHalves, fromBytes, 4) != 0) ++wrong;
        }
    return wrong;
}

}  // namespace

// The cases share one path: write the parts, probe the layers, decode to half floats and compare
// with the table, then decode to 8 bits and compare with the half floats. Both decodes ask for the
// same layer, so the 8-bit one needs no expected values of its own.
TEST(ExrLayers, TheLayerShownAndItsChannelsAsColour) {
    const struct {
        const char* what;
        std::vector<ExrPart> parts;
        // Channels without a layer prefix are offered under their own letters ("RGB", "Z"), or
        // under the part's name when there are several parts. A prefixed layer in a part of
        // several layers gets both names, as in "shot.gloss", while part "fog" holding just
        // "fog.Y" stays "fog".
        std::vector<std::string> names;  // the layers offered, in order
        // An index into names, not into parts: with a deep part first and "beauty" second it is 0,
        // because the deep part is not offered.
        int shownFirst;
        // Empty is not quite the same as naming that layer. For a file of normals alone, empty
        // gives the first channel as grey (0.25, 0.25, 0.25), while "N" gives X, Y, Z as colour
        // (0.25, 0.5, 0.75).
        std::string asked;  // empty: the one shown first
        // A layer without an alpha channel is expected opaque, with alpha 1. A layer of one
        // channel repeats it in R, G and B. Values above 1 must come through the float decode
        // unclamped.
        PixelValue pixel;   // every pixel of the frame
    } cases[] = {
        {"Blender render: Combined first",
         {blenderRender()},
         {"ViewLayer.Combined", "ViewLayer.Depth", "ViewLayer.Normal"},
         0,
         "",
         {0.5f, 0.25f, 0.125f, 1}},
        {"Blender render: depth as grey, opaque",
         {blenderRender()},
         {"ViewLayer.Combined", "ViewLayer.Depth", "ViewLayer.Normal"},
         0,
         "ViewLayer.Depth",
         {4, 4, 4, 1}},
        {"Blender render: normals X, Y, Z as R, G, B",
         {blenderRender()},
         {"ViewLayer.Combined", "ViewLayer.Depth", "ViewLayer.Normal"},
         0,
         "ViewLayer.Normal",
         {-0.5f, 0.75f, 0.25f, 1}},
        {"the default layer before a beauty layer",
         {solidPart("", {{"B", 0.5f},
                         {"G", 0.5f},
                         {"R", 0.5f},
                         {"beauty.B", 2},
                         {"beauty.G", 2},
                         {"beauty.R", 2}})},
         {"RGB", "beauty"},
         0,
         "",
         {0.5f, 0.5f, 0.5f, 1}},
        {"no beauty name: the first layer with R, G and B",
         {solidPart("", {{"diffuse.B", 1}, {"diffuse.G", 2}, {"diffuse.R", 3}, {"mask.V", 1}})},
         {"diffuse", "mask"},
         0,
         "",
         {3, 2, 1, 1}},
        {"depth beside the picture, both without a layer name",
         {solidPart("", {{"A", 1}, {"B", 1}, {"G", 1}, {"R", 1}, {"Z", 16}})},
         {"RGBA", "Z"},
         0,
         "Z",
         {16, 16, 16, 1}},
        {"depth only: Z as grey", {solidPart("", {{"Z", 2}})}, {"Z"}, 0, "", {2, 2, 2, 1}},
        {"normals only, nothing like a picture: the first channel as grey",
         {solidPart("", {{"N.X", 0.25f}, {"N.Y", 0.5f}, {"N.Z", 0.75f}})},
         {"N"},
         0,
         "",
         {0.25f, 0.25f, 0.25f, 1}},
        {"normals only, asked for by name: X, Y, Z as R, G, B",
         {solidPart("", {{"N.X", 0.25f}, {"N.Y", 0.5f}, {"N.Z", 0.75f}})},
         {"N"},
         0,
         "N",
         {0.25f, 0.5f, 0.75f, 1}},
        {"luminance: Y as grey",
         {solidPart("", {{"Y", 0.5f}})},
         {"Y"},
         0,
         "",
         {0.5f, 0.5f, 0.5f, 1}},
        {"multi-part, the RGB part second",
         {solidPart("depth", {{"Z", 8}}),
          solidPart("colour", {{"A", 0.5f}, {"B", 0.25f}, {"G", 0.5f}, {"R", 0.75f}})},
         {"depth", "colour"},
         1,
         "",
         {0.75f, 0.5f, 0.25f, 0.5f}},
        {"multi-part: the first part asked for",
         {solidPart("depth", {{"Z", 8}}),
          solidPart("colour", {{"B", 0.25f}, {"G", 0.5f}, {"R", 0.75f}})},
         {"depth", "colour"},
         1,
         "depth",
         {8, 8, 8, 1}},
        {"multi-part, plain X, Y and Z: one vector layer, not luminance beside two others",
         {solidPart("beauty", {{"R", 1}, {"G", 1}, {"B", 1}}),
          solidPart("normals", {{"X", 0.25f}, {"Y", 0.5f}, {"Z", 0.75f}})},
         {"beauty", "normals"},
         0,
         "normals",
         {0.25f, 0.5f, 0.75f, 1}},
        {"multi-part, a part of several layers: its name and theirs",
         {solidPart("shot", {{"R", 1},
                             {"G", 1},
                             {"B", 1},
                             {"gloss.R", 0.5f},
                             {"gloss.G", 0.5f},
                             {"gloss.B", 0.5f}}),
          solidPart("fog", {{"fog.Y", 0.25f}})},
         {"shot", "shot.gloss", "fog"},
         0,
         "fog",
         {0.25f, 0.25f, 0.25f, 1}},
        {"multi-part, a deep part is passed over",
         {[] {
              // A lambda called on the spot, because the deep flag has to be set on a part built
              // inside the table's initializer.
              ExrPart deep = solidPart("deep", {{"A", 1}, {"Z", 3}});
              deep.deep = true;
              return deep;
          }(),
          solidPart("beauty", {{"R", 0.5f}, {"G", 0.5f}, {"B", 0.5f}})},
         {"beauty"},
         0,
         "",
         {0.5f, 0.5f, 0.5f, 1}},
    };
    TempDir dir;
    for (const auto& c : cases) {
        // The cases overwrite one file. A failed write therefore has to stop the test, or the next
        // checks would read the previous case's layers.
        const std::string path = dir.file("layers.exr");
        ASSERT_TRUE(writeExrParts(path, c.parts)) << c.what;
        const ImageLayers layers = probeImageLayers(path);
        EXPECT_EQ(layers.names, c.names) << c.what;
        EXPECT_EQ(layers.shownFirst, c.shownFirst) << c.what;
        FrameImage halves = decodeLayer(path, c.asked, true);
        ASSERT_TRUE(halves.valid) << c.what << ": " << halves.failure;
        // The loop below reads 6 x 4 pixels whatever the frame holds, so a wrong size ends the
        // test here.
        ASSERT_EQ(halves.width, 6) << c.what;
        ASSERT_EQ(halves.height, 4) << c.what;
        // Mismatches are counted and reported once, so a wrong layer gives one failure with a
        // sample pixel instead of 24.
        int wrong = 0;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x)
                if (valuesAt(halves, x, y) != c.pixel) ++wrong;
        EXPECT_EQ(wrong, 0) << c.what << ": " << describe(valuesAt(halves, 0, 0));
        EXPECT_EQ(eightBitMismatches(halves, decodeLayer(path, c.asked, false)), 0) << c.what;
    }
}

TEST(ExrLayers, AFileWithNothingToShowSaysWhichChannelsItHas) {
    TempDir dir;
    ExrPart deep = solidPart("deep", {{"A", 1}, {"Z", 3}});
    deep.deep = true;
    // The library refuses a header with two parts of one name, so the copy is renamed. Having two
    // parts shows that the failure lists the channels part by part, repeats included: A, Z, A, Z.
    ExrPart other = deep;
    other.name = "more";
    const std::string path = dir.file("deep.exr");
    ASSERT_TRUE(writeExrParts(path, {deep, other}));
    EXPECT_TRUE(probeImageLayers(path).names.empty());
    FrameImage frame = decodeLayer(path, "", false);
    EXPECT_FALSE(frame.valid);
    EXPECT_EQ(frame.failure,
              "no channel that can be shown; the file's channels: A, Z, A, Z (deep data, which "
              "the viewer does not read)");

    // The cache writes it once, as the [Decode] line, and marks the frame failed.
    FrameCache cache;
    // One entry for the one path, starting false, so that the true read at the end comes from
    // getFrame.
    cache.failedFrames.assign(1, false);
    // The capture spans both getFrame calls. Clearing the cache between them drops what it held,
    // and the failure must still not be written a second time.
    testing::internal::CaptureStderr();
    getFrame(cache, {path}, 0);
    clearFrameCache(cache);
    getFrame(cache, {path}, 0);
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_EQ(told, "[Decode] " + path + ": " + frame.failure + "\n");
    EXPECT_TRUE(cache.failedFrames[0]);
}

TEST(ExrDisplayWindow, TheFrameIsTheDisplayWindowWithTheDataInPlace) {
    // Data values tell their own data-window column and row, so a misplaced pixel shows.
    auto coordinatePart = [](int dataX, int dataY, int dataW, int dataH, int displayX, int displayY,
                             int displayW, int displayH) {
        ExrPart part;
        part.dataMinX = dataX, part.dataMinY = dataY, part.dataWidth = dataW;
        part.dataHeight = dataH;
        part.displayMinX = displayX, part.displayMinY = displayY, part.displayWidth = displayW;
        part.displayHeight = displayH;
        // B and A are flat and not zero. The first data pixel has R and G at 0, and B and A tell
        // it from a pixel outside the data, which is 0 in all four.
        ExrChannel r{"R", {}}, g{"G", {}}, b = solid("B", dataW, dataH, 0.25f),
                                           a = solid("A", dataW, dataH, 1);
        // Rows run outermost, the order in which the channel's values are stored. Steps of 0.125
        // stay exact in half floats up to 256, far beyond the largest value here, 80 * 0.125 = 10.
        for (int y = 0; y < dataH; ++y)
            for (int x = 0; x < dataW; ++x) {
                r.values.push_back(static_cast<float>(x) * 0.125f);
                g.values.push_back(static_cast<float>(y) * 0.125f);
            }
        // The channels are copied into the part, so both ramps must be complete before this line.
        part.channels = {a, b, g, r};
        return part;
    };
    const struct {
        const char* what;
        ExrPart part;
        // Handed to writeExrParts as it is. The expected pixels do not depend on it.
        int compression;
    } cases[] = {
        {"inside", coordinatePart(2, 1, 4, 3, 0, 0, 10, 6), 3},
        {"offset, partly outside", coordinatePart(-2, 5, 6, 6, 0, 0, 8, 8), 3},
        {"larger than the display window (overscan)", coordinatePart(-2, -2, 8, 8, 0, 0, 4, 4), 0},
        // Several bands of rows, cut at both ends, columns cut on both sides.
        {"overscan across bands", coordinatePart(-3, -7, 47, 81, 0, 0, 41, 60), 3},
        {"a display window away from the origin", coordinatePart(100, 40, 5, 5, 98, 41, 9, 3), 4},
        {"no overlap: all clear", coordinatePart(20, 20, 3, 3, 0, 0, 5, 4), 3},
        // Frames of one cropped render: one display window, data windows that move.
        {"cropped render, frame 1", coordinatePart(0, 0, 8, 4, 0, 0, 16, 8), 3},
        {"cropped render, frame 2", coordinatePart(5, 2, 6, 5, 0, 0, 16, 8), 3},
        {"cropped render, frame 3", coordinatePart(11, 6, 5, 2, 0, 0, 16, 8), 3},
    };
    TempDir dir;
    for (const auto& c : cases) {
        const ExrPart& p = c.part;
        const std::string path = dir.file("window.exr");
        ASSERT_TRUE(writeExrParts(path, {p}, c.compression)) << c.what;
        FrameImage halves = decodeLayer(path, "", true);
        ASSERT_TRUE(halves.valid) << c.what << ": " << halves.failure;
        EXPECT_EQ(halves.width, p.displayWidth) << c.what;
        EXPECT_EQ(halves.height, p.displayHeight) << c.what;
        // The probe has to give the display window's size too, even where the data window is
        // larger or lies wholly outside it.
        int32_t width = 0, height = 0;
        EXPECT_TRUE(probeImageSize(path, width, height)) << c.what;
        EXPECT_EQ(width, p.displayWidth) << c.what;
        EXPECT_EQ(height, p.displayHeight) << c.what;
        int wrong = 0;
        for (int y = 0; y < halves.height; ++y)
            for (int x = 0; x < halves.width; ++x) {
                // From frame pixel to data pixel: add the display window's corner, subtract the
                // data window's. With the display at (98, 41) and the data at (100, 40), frame
                // pixel (2, 0) is data pixel (0, 1), so (0, 0.125, 0.25, 1) is expected. A
                // negative result lies left of or above the data.
                const int dx = x + p.displayMinX - p.dataMinX, dy = y + p.displayMinY - p.dataMinY;
                const bool data = dx >= 0 && dx < p.dataWidth && dy >= 0 && dy < p.dataHeight;
                const PixelValue expected =
                    data ? PixelValue{dx * 0.125f, dy * 0.125f, 0.25f, 1} : PixelValue{0, 0, 0, 0};
                // The increment runs on a mismatch alone, so the first three wrong pixels are
                // printed with their place while the total goes on counting.
                if (valuesAt(halves, x, y) != expected && ++wrong <= 3)
                    ADD_FAILURE() << c.what << " at " << x << ", " << y << ": "
                                  << describe(valuesAt(halves, x, y));
            }
        EXPECT_EQ(wrong, 0) << c.what;
        // The 8-bit decode is held against the half floats just checked, so a shift in its
        // placement shows here.
        EXPECT_EQ(eightBitMismatches(halves, decodeLayer(path, "", false)), 0) << c.what;
    }
}
