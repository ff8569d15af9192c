// Float frames through the display program on the real GL: the Tone view against what 8-bit
// decoding of the same values gives, sRGB and Linear against their formulas, exposure in stops,
// and the checkerboard under transparent pixels, straight and premultiplied.
#include <Imath/half.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "app/frames.h"
#include "app/presentation.h"
#include "app/viewer_state.h"
#include "app/window.h"
#include "decode/tone_curves.h"
#include "shell/frame_render.h"
#include "tests/support/fixtures.h"
#include "tests/support/gl_window.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_harness.h"

namespace {

constexpr int block = 8;  // each value fills a block, so linear filtering sees only it
constexpr int windowWidth = 400, windowHeight = 250;

// One row of blocks, each RGB = the value (alpha 1), as a half-float frame.
FrameImage halfStrip(const std::vector<float>& values, float alpha = 1.0f) {
    FrameImage frame;
    frame.width = static_cast<int32_t>(values.size()) * block;
    frame.height = block;
    frame.format = PixelFormat::RgbaHalf;
    frame.pixels = ByteBuffer::allocate(frameByteSize(frame));
    uint16_t* out = reinterpret_cast<uint16_t*>(frame.pixels.data());
    for (int y = 0; y < block; ++y)
        for (int x = 0; x < frame.width; ++x) {
            const float v = values[static_cast<size_t>(x / block)];
            const float channels[4] = {v, v, v, alpha};
            for (float c : channels) *out++ = Imath::half(c).bits();
        }
    frame.valid = true;
    return frame;
}

// An 8-bit strip of RGBA blocks.
FrameImage byteStrip(const std::vector<std::array<uint8_t, 4>>& colours) {
    TestImage image{static_cast<int>(colours.size()) * block, block,
                    std::vector<uint8_t>(colours.size() * block * block * 4)};
    for (int y = 0; y < block; ++y)
        for (int x = 0; x < image.width; ++x)
            std::copy_n(colours[static_cast<size_t>(x / block)].data(), 4, image.at(x, y));
    return frameFrom(image);
}

class FloatView : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_DISPLAY();
        gViewer = ViewerState();
        window = std::make_unique<TestGlWindow>(windowWidth, windowHeight);
        ASSERT_TRUE(window->ready) << "no OpenGL 3.3 core context";
    }
    void TearDown() override { window.reset(); }

    // Shows `frame` alone, 1:1, and remembers where its blocks landed.
    void show(FrameImage frame) {
        const int width = frame.width;
        std::vector<FrameImage> frames;
        frames.push_back(std::move(frame));
        openCachedFrames(std::move(frames));
        const int area = windowHeight - viewerPanelHeightUnits(shownClip());
        left = (windowWidth - width) / 2;
        top = (area - block) / 2;
    }
    // The centre of block `i` as drawn with the viewer's look now.
    RgbaPixel drawnBlock(int i) {
        drawCurrentFrame(window->gpu);
        return window->pixel(left + i * block + block / 2, top + block / 2);
    }

    std::unique_ptr<TestGlWindow> window;
    int left = 0, top = 0;
};

// The board's grey at a framebuffer pixel given from the window's top.
float boardAt(int x, int yFromTop) {
    const int yFromBottom = windowHeight - 1 - yFromTop;
    const int cell = (x / 16 + yFromBottom / 16) % 2;
    return cell == 0 ? 0.4f : 0.6f;
}

float srgbEncoded(float linear) {
    const float v = std::clamp(linear, 0.0f, 1.0f);
    return v <= 0.0031308f ? 12.92f * v : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
}

}  // namespace

// Switching Pixels to Float must not change the look: the Tone view of every value, the edge
// cases included, is the byte the 8-bit decode of the same half gives, within 1 code.
TEST_F(FloatView, ToneViewIsTheEightBitDecodeOfTheSameValues) {
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<float> values = {0, 0.18f, 0.25f, 0.5f,  1,   2,   4,
                                       8, 100,   65504, -0.5f, NAN, inf, -inf};
    show(halfStrip(values));
    ASSERT_TRUE(clipHoldsFloatFrames(shownClip()));
    for (size_t i = 0; i < values.size(); ++i) {
        const int expected = exrColourByte(static_cast<float>(Imath::half(values[i])));
        const RgbaPixel p = drawnBlock(static_cast<int>(i));
        EXPECT_NEAR(p.r, expected, 1) << "value " << values[i];
        EXPECT_EQ(p.r, p.g) << values[i];
        EXPECT_EQ(p.g, p.b) << values[i];
    }
}

// P reads the file's own values under the pointer, before exposure and view.
TEST_F(FloatView, TheReadoutGivesTheFramesValuesBeforeExposure) {
    const std::vector<float> values = {0.18f, 4, 65504};
    show(halfStrip(values, 0.5f));
    gViewer.look.exposureStops = -3;
    drawCurrentFrame(window->gpu);
    for (size_t i = 0; i < values.size(); ++i) {
        const std::optional<PixelUnderPointer> under = currentFramePixelAt(
            shownClip(), left + static_cast<double>(i) * block + block / 2, top + block / 2);
        ASSERT_TRUE(under) << i;
        EXPECT_TRUE(under->floatValues);
        EXPECT_EQ(under->values[0], static_cast<float>(Imath::half(values[i]))) << i;
        EXPECT_EQ(under->values[3], 0.5f);
    }
}

TEST_F(FloatView, SrgbAndLinearViewsFollowTheirFormulas) {
    const std::vector<float> values = {0, 0.002f, 0.18f, 0.5f, 1, 2, -1};
    show(halfStrip(values));
    for (ViewTransform view : {ViewTransform::srgb, ViewTransform::linear}) {
        gViewer.look.view = view;
        for (size_t i = 0; i < values.size(); ++i) {
            const float v = static_cast<float>(Imath::half(values[i]));
            const float shown =
                view == ViewTransform::srgb ? srgbEncoded(v) : std::clamp(v, 0.0f, 1.0f);
            EXPECT_NEAR(drawnBlock(static_cast<int>(i)).r, std::lround(shown * 255), 1)
                << viewTransformNames[static_cast<size_t>(view)] << " of " << v;
        }
    }
    // White is white in sRGB, where Tone shows it as 186.
    gViewer.look.view = ViewTransform::srgb;
    EXPECT_EQ(drawnBlock(4).r, 255);
}

// Exposure scales the linear values before the view: 4.0 two stops down is 1.0, 0.25 two stops
// up is 1.0, in every view; the adjustments then act on the viewed values as on 8-bit frames.
TEST_F(FloatView, ExposureInStopsActsBeforeTheViewAndTheAdjustmentsAfter) {
    show(halfStrip({1, 4, 0.25f}));
    for (ViewTransform view : {ViewTransform::tone, ViewTransform::srgb, ViewTransform::linear}) {
        gViewer.look.view = view;
        gViewer.look.exposureStops = 0;
        const int one = drawnBlock(0).r;
        gViewer.look.exposureStops = -2;
        EXPECT_NEAR(drawnBlock(1).r, one, 1) << viewTransformNames[static_cast<size_t>(view)];
        gViewer.look.exposureStops = 2;
        EXPECT_NEAR(drawnBlock(2).r, one, 1) << viewTransformNames[static_cast<size_t>(view)];
    }
    gViewer.look = PictureLook{};
    gViewer.look.brightness = 0.5f;
    EXPECT_NEAR(drawnBlock(0).r, std::lround(exrColourByte(1.0f) * 0.5f), 1);
    gViewer.look.brightness = 1;
    gViewer.look.channelMode = 4;  // A: the frame's alpha, 1
    EXPECT_EQ(drawnBlock(0).r, 255);
}

// B: transparent pixels show a grey checkerboard fixed to the screen, and an 8-bit frame's
// colour is blended over it by alpha, a premultiplied colour divided by its alpha first. Off,
// alpha is ignored as before.
TEST_F(FloatView, CheckerboardUnderStraightAndPremultipliedAlpha) {
    const std::vector<std::array<uint8_t, 4>> colours = {
        {255, 0, 0, 0}, {255, 0, 0, 255}, {0, 0, 255, 128}, {128, 0, 0, 0}};
    for (bool premultiplied : {false, true}) {
        SCOPED_TRACE(premultiplied ? "premultiplied" : "straight");
        FrameImage frame = byteStrip(colours);
        frame.alphaPremultiplied = premultiplied;
        show(std::move(frame));
        gViewer.look.checkerboard = false;
        EXPECT_EQ(drawnBlock(0).r, 255) << "alpha ignored: the colour as it is";
        EXPECT_EQ(drawnBlock(0).g, 0);
        gViewer.look.checkerboard = true;
        for (int i = 0; i < static_cast<int>(colours.size()); ++i) {
            const int x = left + i * block + block / 2, y = top + block / 2;
            const float board = boardAt(x, y);
            const float a = colours[static_cast<size_t>(i)][3] / 255.0f;
            float expected[3];
            for (int c = 0; c < 3; ++c) {
                const float colour =
                    colours[static_cast<size_t>(i)][static_cast<size_t>(c)] / 255.0f;
                // Premultiplied, the colour is brought back to its own first (at most 1).
                const float own = !premultiplied ? colour
                                  : a > 0        ? std::min(colour / a, 1.0f)
                                                 : colour;
                expected[c] = own * a + board * (1 - a);
            }
            const RgbaPixel p = drawnBlock(i);
            EXPECT_NEAR(p.r, std::lround(expected[0] * 255), 1) << "block " << i;
            EXPECT_NEAR(p.g, std::lround(expected[1] * 255), 1) << "block " << i;
            EXPECT_NEAR(p.b, std::lround(expected[2] * 255), 1) << "block " << i;
        }
        gViewer.look.channelMode = 4;  // the A view shows alpha itself, not the board
        EXPECT_EQ(drawnBlock(0).r, 0);
        gViewer.look.channelMode = 0;
    }
    // The cells are 16 pixels whatever the zoom: two pixels 16 apart across a transparent
    // region differ, as they do unzoomed.
    show(byteStrip(std::vector<std::array<uint8_t, 4>>(40, {0, 0, 0, 0})));
    gViewer.look.checkerboard = true;
    gViewer.zoom = 4;
    drawCurrentFrame(window->gpu);
    const int y = top + block / 2;
    const RgbaPixel a = window->pixel(200, y), b = window->pixel(216, y);
    EXPECT_NEAR(a.r, std::lround(boardAt(200, y) * 255), 1);
    EXPECT_NEAR(b.r, std::lround(boardAt(216, y) * 255), 1);
    EXPECT_NE(a.r, b.r);
}

namespace {

// A float frame of 2 x 1 pixels per value: each pixel one RGBA value, grey.
FrameImage halfPixels(const std::vector<std::array<float, 2>>& greyAlpha) {
    FrameImage frame;
    frame.width = static_cast<int32_t>(greyAlpha.size());
    frame.height = 1;
    frame.format = PixelFormat::RgbaHalf;
    frame.pixels = ByteBuffer::allocate(frameByteSize(frame));
    uint16_t* out = reinterpret_cast<uint16_t*>(frame.pixels.data());
    for (const auto& [grey, alpha] : greyAlpha)
        for (float c : {grey, grey, grey, alpha}) *out++ = Imath::half(c).bits();
    frame.valid = true;
    return frame;
}

FrameImage bytePixels(const std::vector<std::array<uint8_t, 2>>& greyAlpha) {
    TestImage image{static_cast<int>(greyAlpha.size()), 1,
                    std::vector<uint8_t>(greyAlpha.size() * 4)};
    for (int x = 0; x < image.width; ++x) {
        const auto [grey, alpha] = greyAlpha[static_cast<size_t>(x)];
        const uint8_t rgba[4] = {grey, grey, grey, alpha};
        std::copy_n(rgba, 4, image.at(x, 0));
    }
    return frameFrom(image);
}

// A float frame's value as the view shows it, before the look.
float viewedValue(float v, ViewTransform view) {
    const float x = std::max(v, 0.0f);
    switch (view) {
        case ViewTransform::tone:
            return std::pow(x / (x + 1), 1 / 2.2f);
        case ViewTransform::srgb:
            return srgbEncoded(x);
        case ViewTransform::linear:
            return std::min(x, 1.0f);
    }
    return 0;
}

float toneCurveUndone(float shown) {
    const float t = std::min(std::pow(shown, 2.2f), 0.9999999f);
    return t / (1 - t);
}

// The value a view shows as `shown`.
float unviewed(float shown, ViewTransform view) {
    switch (view) {
        case ViewTransform::tone:
            return toneCurveUndone(shown);
        case ViewTransform::srgb:
            return shown <= 0.04045f ? shown / 12.92f : std::pow((shown + 0.055f) / 1.055f, 2.4f);
        case ViewTransform::linear:
            return shown;
    }
    return 0;
}

}  // namespace

// Over the board each pixel shows between the board and its own colour shown opaque, by the
// frame's alpha kind. The pixel of a soft edge, stored premultiplied as 0.4607 at alpha 0.625,
// once showed brighter than the opaque colour beside it: a premultiplied colour was viewed and
// then added to the board as if it were a display value. Float frames are put over the board
// in their own values, before the view, so an additive pixel (alpha 0, colour above 0) still
// glows and an empty one shows the board's grey in every view and at every exposure.
TEST_F(FloatView, TheBoardShowsThroughEachAlphaKindByItsOwnRule) {
    const float own = 0.4607f / 0.625f;  // the edge pixel's colour, un-premultiplied
    struct Kind {
        const char* name;
        bool floatValues, premultiplied, toneCurveEncoded;
        FrameImage (*frame)(float own);
    };
    // The pixels: opaque, the soft edge, an additive one, an empty one.
    const Kind kinds[] = {
        {"8-bit straight", false, false, false,
         [](float own) {
             const uint8_t c = static_cast<uint8_t>(std::lround(own * 255));
             return bytePixels({{c, 255}, {c, 159}, {77, 0}, {0, 0}});
         }},
        {"8-bit premultiplied", false, true, false,
         [](float own) {
             const uint8_t c = static_cast<uint8_t>(std::lround(own * 255));
             return bytePixels({{c, 255}, {117, 159}, {77, 0}, {0, 0}});
         }},
        {"8-bit premultiplied, the tone curve's bytes", false, true, true,
         [](float own) {
             return bytePixels({{exrColourByte(own), 255},
                                {exrColourByte(0.4607f), exrAlphaByte(0.625f)},
                                {exrColourByte(0.3f), 0},
                                {0, 0}});
         }},
        {"half straight", true, false, false,
         [](float own) {
             return halfPixels({{own, 1}, {own, 0.625f}, {0.3f, 0}, {0, 0}});
         }},
        {"half premultiplied", true, true, false,
         [](float own) {
             return halfPixels({{own, 1}, {0.4607f, 0.625f}, {0.3f, 0}, {0, 0}});
         }},
    };
    for (const Kind& kind : kinds) {
        FrameImage frame = kind.frame(own);
        frame.alphaPremultiplied = kind.premultiplied;
        frame.toneCurveEncoded = kind.toneCurveEncoded;
        // The stored pixels as the GPU reads them, for the formulas.
        std::vector<std::array<float, 4>> stored(static_cast<size_t>(frame.width));
        for (int x = 0; x < frame.width; ++x)
            framePixelValues(frame, x, 0, stored[static_cast<size_t>(x)].data());
        show(std::move(frame));
        gViewer.zoom = 16;  // each pixel 64 screen pixels wide, over several cells of the board
        gViewer.look.nearestWhenEnlarged = true;
        gViewer.look.checkerboard = true;
        const int area = windowHeight - viewerPanelHeightUnits(shownClip());
        for (ViewTransform view : {ViewTransform::tone, ViewTransform::srgb, ViewTransform::linear})
            for (float stops : {0.0f, -1.5f}) {
                if (!kind.floatValues && (view != ViewTransform::tone || stops != 0)) continue;
                gViewer.look.view = view;
                gViewer.look.exposureStops = stops;
                const float exposure = std::exp2(stops);
                SCOPED_TRACE(std::string(kind.name) + ", " +
                             viewTransformNames[static_cast<size_t>(view)] + ", stops " +
                             std::to_string(stops));
                drawCurrentFrame(window->gpu);
                int width = 0, height = 0;
                const std::vector<uint8_t> shown = window->readBack(width, height);
                const PresentInput in =
                    presentInputFor(shownClip(), *getFrame(shownClip(), gViewer.currentFrame));
                const PresentLayout layout = presentLayout(in);
                int checked = 0, wrong = 0, edgeOnLight = 0;
                for (int y = 0; y < area; ++y)
                    for (int x = 0; x < width; x += 2) {
                        const std::optional<FramePixel> under = imagePixelAt(layout, in, x, y);
                        if (!under) continue;
                        const int i = under->x;
                        const auto& [c, g, b, a] = stored[static_cast<size_t>(i)];
                        (void)g;
                        (void)b;
                        const float board = boardAt(x, y);
                        // The colour shown opaque: the end of the blend away from the board.
                        float opaque = c;
                        if (kind.floatValues)
                            opaque = viewedValue(
                                (kind.premultiplied && a > 0 ? c / a : c) * exposure, view);
                        else if (kind.toneCurveEncoded)
                            opaque = a > 0 ? viewedValue(toneCurveUndone(c) / a, view) : c;
                        else if (kind.premultiplied)
                            opaque = a > 0 ? std::min(c / a, 1.0f) : c;
                        const float expected =
                            kind.floatValues && kind.premultiplied
                                ? viewedValue(
                                      (c + (1 - a) * unviewed(board, view) / exposure) * exposure,
                                      view)
                                : opaque * a + board * (1 - a);
                        const int got = shown[(static_cast<size_t>(y) * width + x) * 4];
                        ++checked;
                        bool right = std::abs(got - std::lround(expected * 255)) <= 1;
                        // Between the board and the colour shown opaque; an additive pixel of a
                        // premultiplied float frame adds its light to the board.
                        const bool additive = kind.floatValues && kind.premultiplied && a == 0;
                        const float low = additive ? board : std::min(board, opaque);
                        const float high = additive ? 1.0f : std::max(board, opaque);
                        right = right && got >= std::lround(low * 255) - 1 &&
                                got <= std::lround(high * 255) + 1;
                        if (additive && c > 0) right = right && got > std::lround(board * 255);
                        if (i == 1 && board == 0.6f && view == ViewTransform::tone && stops == 0 &&
                            kind.premultiplied) {
                            ++edgeOnLight;
                            right = right && got >= 160 && got <= 175;
                        }
                        if (!right && wrong++ < 5)
                            ADD_FAILURE() << "pixel " << i << " at " << x << "," << y << ": " << got
                                          << ", expected " << expected * 255 << " between "
                                          << low * 255 << " and " << high * 255;
                    }
                EXPECT_GT(checked, 400);
                EXPECT_EQ(wrong, 0);
                if (kind.premultiplied && view == ViewTransform::tone && stops == 0)
                    EXPECT_GT(edgeOnLight, 0) << "the soft edge was never over a lighter cell";
            }
    }
}

namespace {

// A render's data layers, one value per 8 x 8 block along a row: ViewLayer.Depth.Z (32-bit
// floats, as renderers store depth) and ViewLayer.Normal.X, Y, Z (halves).
ExrPart dataLayers(const std::vector<float>& depth,
                   const std::vector<std::array<float, 3>>& normals) {
    ExrPart part;
    part.dataWidth = static_cast<int>(depth.size()) * block;
    part.dataHeight = block;
    auto channel = [&](const std::string& name, auto valueOf, bool asFloat) {
        ExrChannel c{name, {}, asFloat};
        for (int y = 0; y < part.dataHeight; ++y)
            for (int x = 0; x < part.dataWidth; ++x) c.values.push_back(valueOf(x / block));
        part.channels.push_back(std::move(c));
    };
    channel(
        "ViewLayer.Depth.Z", [&](int i) { return depth[static_cast<size_t>(i)]; }, true);
    for (size_t axis = 0; axis < 3; ++axis)
        channel(
            std::string("ViewLayer.Normal.") + "XYZ"[axis],
            [&](int i) { return normals[static_cast<size_t>(i)][axis]; }, false);
    return part;
}

}  // namespace

// Range: a depth layer from 5 to 10 units with a background of 1e10 where nothing was hit
// shows its own range from black to white and the background white; normals show 0.5 + 0.5 ×
// value, so the face looking down (0, -1, 0) is not black. The range is the frame's, found when
// it was decoded, until MIN and MAX are dragged.
TEST_F(FloatView, TheRangeViewShowsADepthLayersOwnRangeAndNormalsAroundGrey) {
    TempDir dir;
    const std::string path = dir.file("render_0001.exr");
    ASSERT_TRUE(writeExrParts(
        path, {dataLayers({5, 7.5f, 10, 1e10f},
                          {{{0, -1, 0}}, {{1, 0, 0}}, {{0, 0, -1}}, {{0.5f, 0, 0}}})}));
    DecodeSettings settings;
    settings.keepFloat = true;
    settings.layer = "ViewLayer.Depth";
    FrameImage depth = decodeFrame(path, settings);
    ASSERT_TRUE(depth.valid) << depth.failure;
    EXPECT_FALSE(depth.vectorLayer);
    ASSERT_TRUE(depth.valueRange.known);
    EXPECT_EQ(depth.valueRange.min, 5.0f);
    EXPECT_EQ(depth.valueRange.max, 10.0f);
    settings.layer = "ViewLayer.Normal";
    FrameImage normals = decodeFrame(path, settings);
    ASSERT_TRUE(normals.valid) << normals.failure;
    EXPECT_TRUE(normals.vectorLayer);

    show(std::move(depth));
    gViewer.look.view = ViewTransform::range;
    gViewer.look.exposureStops = -3;  // no part in the Range view
    const int expected[] = {0, 128, 255, 255};
    for (int i = 0; i < 4; ++i) {
        const RgbaPixel p = drawnBlock(i);
        EXPECT_NEAR(p.r, expected[i], 1) << "block " << i;
        EXPECT_EQ(p.r, p.b) << "block " << i;
    }
    // A range of its own: 0 to 20.
    gViewer.look.rangeFromFrame = false;
    gViewer.look.rangeMin = 0;
    gViewer.look.rangeMax = 20;
    EXPECT_NEAR(drawnBlock(0).r, 64, 1);
    EXPECT_NEAR(drawnBlock(2).r, 128, 1);
    EXPECT_EQ(drawnBlock(3).r, 255);

    show(std::move(normals));
    gViewer.look.rangeFromFrame = true;
    const int expectedNormals[][3] = {
        {128, 0, 128}, {255, 128, 128}, {128, 128, 0}, {191, 128, 128}};
    for (int i = 0; i < 4; ++i) {
        const RgbaPixel p = drawnBlock(i);
        EXPECT_NEAR(p.r, expectedNormals[i][0], 1) << "block " << i;
        EXPECT_NEAR(p.g, expectedNormals[i][1], 1) << "block " << i;
        EXPECT_NEAR(p.b, expectedNormals[i][2], 1) << "block " << i;
    }
}

// The range is of the finite values only, and says when a frame has none.
TEST(FrameValueRange, FiniteValuesOnly) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        std::vector<float> values;
        bool known;
        float min, max;
    };
    const Case cases[] = {
        {{5, 7.5f, 10, inf}, true, 5, 10},
        {{-2, 0.25f, NAN, -inf, 65504}, true, -2, 65504},
        {{-0.0f, 0}, true, 0, 0},
        {{NAN, inf}, false, 0, 0},
    };
    for (const Case& c : cases) {
        const ValueRange range = frameValueRange(halfStrip(c.values));
        EXPECT_EQ(range.known, c.known) << c.values.size();
        if (!c.known) continue;
        EXPECT_EQ(range.min, c.min);
        EXPECT_EQ(range.max, c.max);
    }
    EXPECT_FALSE(frameValueRange(byteStrip({{255, 0, 0, 255}})).known) << "an 8-bit frame";
}
