// A colour configuration's views on the real GL against the library's own CPU processor: every
// view and the look, float and 8-bit frames, a table of values from negatives to 1000; the
// choices that cannot be built fall back with one line and the next choice works.
#include <Imath/half.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "app/colour_views.h"
#include "app/frames.h"
#include "app/input.h"
#include "app/input_codes.h"
#include "app/viewer_state.h"
#include "app/window.h"
#include "shell/frame_render.h"
#include "tests/support/colour_config.h"
#include "tests/support/fixtures.h"
#include "tests/support/gl_window.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_harness.h"

namespace {

// Ten values make a strip 80 pixels wide and 8 high. A block's middle lies four pixels from its
// edges, so a sample there takes nothing from a neighbour.
constexpr int block = 8;
constexpr int windowWidth = 400, windowHeight = 250;
const std::vector<float> values = {-1.0f, -0.01f, 0.0f, 0.05f, 0.18f,
                                   0.5f,  1.0f,   4.0f, 16.0f, 1000.0f};

// A row of blocks, block i grey with value i's shades on R, G and B.
std::array<float, 3> colourOf(size_t i) {
    const float v = values[i];
    // The three channels differ, so swapped channels would show: 4 gives 4, 2 and 1.01. Blue's
    // offset keeps the block for 0 from being plain black.
    return {v, v * 0.5f, v * 0.25f + 0.01f};
}

FrameImage halfStrip() {
    FrameImage frame;
    frame.width = static_cast<int32_t>(values.size()) * block;
    frame.height = block;
    frame.format = PixelFormat::RgbaHalf;
    // The size is worked out from the frame itself, so width, height and format have to be set
    // before this.
    frame.pixels = ByteBuffer::allocate(frameByteSize(frame));
    uint16_t* out = reinterpret_cast<uint16_t*>(frame.pixels.data());
    for (int y = 0; y < block; ++y)
        for (int x = 0; x < frame.width; ++x) {
            const std::array<float, 3> c = colourOf(static_cast<size_t>(x / block));
            // The pointer only moves forward: four halves a pixel, rows following one another
            // without padding, alpha 1 throughout.
            for (float v : {c[0], c[1], c[2], 1.0f}) *out++ = Imath::half(v).bits();
        }
    frame.valid = true;
    return frame;
}

constexpr uint8_t bytes[] = {0, 10, 46, 118, 188, 255};
FrameImage byteStrip() {
    TestImage image{static_cast<int>(std::size(bytes)) * block, block,
                    std::vector<uint8_t>(std::size(bytes) * block * block * 4)};
    for (int y = 0; y < block; ++y)
        for (int x = 0; x < image.width; ++x) {
            const uint8_t b = bytes[x / block];
            // Green runs against red and blue is halved by integer division: 46 gives 46, 209, 23.
            // The test that uses this strip has to form its inputs with the same rounding.
            const uint8_t rgba[4] = {b, static_cast<uint8_t>(255 - b), static_cast<uint8_t>(b / 2),
                                     255};
            std::copy_n(rgba, 4, image.at(x, y));
        }
    return frameFrom(image);
}

class ColourView : public ::testing::Test {
protected:
    // The viewer's state is reset first, so no choice of an earlier test survives. The window
    // comes before the colour views start, and a configuration that did not load stops the test
    // here instead of failing in every comparison.
    void SetUp() override {
        REQUIRE_DISPLAY();
        gViewer = ViewerState();
        configPath = writeColourConfig(dir.path);
        window = std::make_unique<TestGlWindow>(windowWidth, windowHeight);
        ASSERT_TRUE(window->ready) << "no OpenGL 3.3 core context";
        startColourViews(configPath);
        ASSERT_TRUE(colourConfigInUse(gViewer.colour.config));
    }
    void TearDown() override { window.reset(); }

    void show(FrameImage frame, const std::string& inputSpace) {
        // Read now, because the frame is moved away two lines on.
        const int width = frame.width;
        std::vector<FrameImage> frames;
        frames.push_back(std::move(frame));
        openCachedFrames(std::move(frames));
        shownClip().inputSpace = inputSpace;
        showColourChoice();
        // The panel's height depends on the shown clip, so this follows the opening of the frames.
        // The strip is taken to be drawn 1:1 and centred in what the panel leaves: 80 pixels in
        // 400 start at 160.
        const int area = windowHeight - viewerPanelHeightUnits(shownClip());
        left = (windowWidth - width) / 2;
        top = (area - block) / 2;
    }
    // Draws afresh for each block and reads its middle: with left at 160, block 2 is read at x =
    // 160 + 16 + 4 = 180. Needs show() to have set left and top.
    RgbaPixel drawnBlock(size_t i) {
        drawCurrentFrame(window->gpu);
        return window->pixel(left + static_cast<int>(i) * block + block / 2, top + block / 2);
    }
    // Each block drawn against the CPU processor on the same input values, within 1 code.
    void expectMatchesCpu(const std::vector<std::array<float, 3>>& inputs) {
        const std::shared_ptr<const ColourShader>& shader = gViewer.colour.shader;
        ASSERT_TRUE(shader);
        // The look has to carry this very shader's serial, otherwise the comparison below would
        // describe something other than what is drawn.
        ASSERT_EQ(gViewer.look.colourView, shader->serial);
        std::vector<float> rgb;
        for (const auto& c : inputs) rgb.insert(rgb.end(), c.begin(), c.end());
        std::string error;
        // The choice comes from the shader, not from the viewer's requested view and look, so
        // after a fallback the comparison is with what was really built. The values are converted
        // in place, and exposure goes in as a factor: 1.5 stops is about 2.83.
        ASSERT_TRUE(applyColourOnCpu(gViewer.colour.config, shader->choice,
                                     std::exp2(gViewer.look.exposureStops), rgb.data(),
                                     inputs.size(), error))
            << error;
        for (size_t i = 0; i < inputs.size(); ++i) {
            const RgbaPixel p = drawnBlock(i);
            const int drawn[3] = {p.r, p.g, p.b};
            for (size_t c = 0; c < 3; ++c) {
                // The window holds only 0 to 255, so the CPU result is clamped the same way. It is
                // left unrounded (0.5 gives 127.5), and the tolerance covers that rounding as
                // well.
                const float expected = std::clamp(rgb[3 * i + c], 0.0f, 1.0f) * 255.0f;
                EXPECT_NEAR(drawn[c], expected, 1.01f)
                    << shader->choice.view << " / " << shader->choice.look << " block " << i
                    << " channel " << c << " input " << inputs[i][c];
            }
        }
    }
    std::vector<std::array<float, 3>> halfInputs() const {
        std::vector<std::array<float, 3>> inputs;
        for (size_t i = 0; i < values.size(); ++i) {
            std::array<float, 3> c = colourOf(i);
            // A value such as 0.05 has no exact half. Rounding it as the frame did gives the CPU
            // the same number that the texture holds.
            for (float& v : c) v = static_cast<float>(Imath::half(v));
            inputs.push_back(c);
        }
        return inputs;
    }

    TempDir dir;
    std::string configPath;
    std::unique_ptr<TestGlWindow> window;
    // Window pixel of the strip's top left corner, set by show().
    int left = 0, top = 0;
};

}  // namespace

TEST_F(ColourView, EachViewAndTheLookMatchTheCpuProcessor) {
    show(halfStrip(), "linear");
    ASSERT_EQ(gViewer.colour.view, "Standard");
    for (const char* look : {"", "Warm"})
        for (const char* view : {"Standard", "Film", "Log", "Raw"}) {
            gViewer.colour.view = view;
            gViewer.colour.look = look;
            // expectMatchesCpu follows the choice held in the shader, so the two names above count
            // only once this call has acted on them.
            showColourChoice();
            expectMatchesCpu(halfInputs());
        }
    // Exposure acts on the linear values, before the view.
    gViewer.colour.view = "Film";
    // The loop above ends with "Warm" chosen; cleared so that only exposure is added to the view.
    gViewer.colour.look = "";
    gViewer.look.exposureStops = 1.5f;
    showColourChoice();
    expectMatchesCpu(halfInputs());
}

TEST_F(ColourView, EightBitFramesGoThroughAsTheirEncodedValues) {
    show(byteStrip(), "sRGB");
    std::vector<std::array<float, 3>> inputs;
    // Repeats byteStrip's arithmetic, with b / 2 still an integer division: 255 gives 127 / 255,
    // not 0.5.
    for (uint8_t b : bytes) inputs.push_back({b / 255.0f, (255 - b) / 255.0f, (b / 2) / 255.0f});
    for (const char* view : {"Standard", "Film", "Log"}) {
        gViewer.colour.view = view;
        showColourChoice();
        expectMatchesCpu(inputs);
    }
}

TEST_F(ColourView, VStepsThroughTheViewsThenRangeAndBack) {
    show(halfStrip(), "linear");
    const std::vector<std::string> views = colourViewsOf(gViewer.colour.config, "sRGB");
    ASSERT_EQ(views.front(), "Standard");
    std::vector<std::string> seen = {gViewer.colour.view};
    ::testing::internal::CaptureStderr();
    // Starts at 1 because the first view is already showing: n views take n - 1 presses.
    for (size_t i = 1; i < views.size(); ++i) {
        handleKey(input::keyV, input::press, 0, false);
        seen.push_back(gViewer.colour.view);
    }
    const std::string said = ::testing::internal::GetCapturedStderr();
    // The requested names are compared, so a view that falls back still keeps its place in the
    // sequence.
    EXPECT_EQ(seen, views);
    // One press past the last view leaves the configuration for the range view; the press after
    // that returns to the first view.
    handleKey(input::keyV, input::press, 0, false);
    EXPECT_EQ(gViewer.look.view, ViewTransform::range);
    drawCurrentFrame(window->gpu);  // the data view draws without the configuration
    handleKey(input::keyV, input::press, 0, false);
    EXPECT_EQ(gViewer.colour.view, "Standard");
    // The look points at a configuration shader again, which the comparison below needs.
    EXPECT_NE(gViewer.look.colourView, 0u);
    expectMatchesCpu(halfInputs());
    // Broken and Shot cannot be built: each said once, naming it and the view used instead.
    EXPECT_NE(said.find("[Colour] view \"Broken\""), std::string::npos) << said;
    EXPECT_NE(said.find("[Colour] view \"Shot\""), std::string::npos) << said;
    EXPECT_NE(said.find("\"Standard\" of \"sRGB\" is used instead"), std::string::npos) << said;
}

TEST_F(ColourView, WhatCannotBeBuiltFallsBackAndTheNextChoiceWorks) {
    show(halfStrip(), "linear");
    struct Case {
        // The last field is the text that the one line on standard error must contain.
        std::string input, view, look, said;
    };
    const Case cases[] = {
        {"linear", "Broken", "", "view \"Broken\" of display \"sRGB\""},
        {"linear", "Shot", "", "view \"Shot\" of display \"sRGB\""},
        {"nospace", "Film", "", "colour space \"nospace\""},
        {"linear", "Film", "NoLook", "look \"NoLook\""},
    };
    for (const Case& c : cases) {
        shownClip().inputSpace = c.input;
        gViewer.colour.view = c.view;
        gViewer.colour.look = c.look;
        ::testing::internal::CaptureStderr();
        showColourChoice();
        const std::string said = ::testing::internal::GetCapturedStderr();
        // One newline means one line: a failure may neither pass in silence nor be reported twice.
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        // Compares with the fallback, since that is the choice the shader now holds.
        expectMatchesCpu(halfInputs());
        // The next choice builds.
        shownClip().inputSpace = "linear";
        gViewer.colour.view = "Log";
        gViewer.colour.look = "Warm";
        showColourChoice();
        // Checked by name, because the comparison alone would also accept a fallback.
        EXPECT_EQ(gViewer.colour.shader->choice.view, "Log");
        expectMatchesCpu(halfInputs());
    }
}
