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

#include "app/presentation.h"
#include "app/viewer_state.h"
#include "app/window.h"
#include "decode/tone_curves.h"
#include "shell/frame_render.h"
#include "tests/support/gl_window.h"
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

// B: transparent pixels show a grey checkerboard fixed to the screen; straight alpha blends
// the colour over it, premultiplied (OpenEXR) adds the colour to what alpha leaves of it, so an
// additive pixel (alpha 0, colour in RGB) still glows. Off, alpha is ignored as before.
TEST_F(FloatView, CheckerboardUnderStraightAndPremultipliedAlpha) {
    const std::vector<std::array<uint8_t, 4>> colours = {
        {255, 0, 0, 0}, {255, 0, 0, 255}, {0, 0, 255, 128}, {128, 0, 0, 0}};
    // The board's grey at a framebuffer pixel given from the window's top.
    auto boardAt = [&](int x, int yFromTop) {
        const int yFromBottom = windowHeight - 1 - yFromTop;
        const int cell = (x / 16 + yFromBottom / 16) % 2;
        return cell == 0 ? 0.4f : 0.6f;
    };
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
                expected[c] = premultiplied ? std::min(colour + (1 - a) * board, 1.0f)
                                            : colour * a + board * (1 - a);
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
