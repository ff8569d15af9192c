// The colour pipeline on the real GL: known colours drawn through the display program under a
// table of settings, compared with a CPU rendition of the same formulas.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "app/presentation.h"
#include "app/viewer_state.h"
#include "render/gpu.h"
#include "shell/frame_render.h"
#include "tests/support/gl_window.h"
#include "tests/support/window_harness.h"

namespace {

// The defaults are the neutral settings, so a table row gives values only up to the one it
// changes. Rows are positional: hue, saturation, brightness, contrast, gamma, channel, value.
// Moving a field would silently change what the rows mean.
struct Settings {
    const char* name;
    float hue = 0, saturation = 1, brightness = 1, contrast = 1, gamma = 1;
    int channel = 0;
    float value = 1;
};

// The hand-worked cases pick colours by index (0 black, 1 mid grey, 2 white, 3 red, 6 orange, 7
// with alpha 77), so new colours belong at the end. Near-black and near-grey entries such as 1, 0,
// 0 and 10, 10, 11 test the small differences.
const uint8_t testColours[][4] = {
    {0, 0, 0, 255},     {128, 128, 128, 255}, {255, 255, 255, 255}, {255, 0, 0, 255},
    {0, 255, 0, 200},   {0, 0, 255, 128},     {200, 100, 50, 255},  {30, 180, 220, 77},
    {255, 128, 0, 0},   {90, 20, 160, 255},   {10, 10, 11, 255},    {250, 245, 5, 30},
    {64, 200, 64, 255}, {1, 0, 0, 255},       {254, 254, 254, 255},
};
constexpr int colourCount = sizeof testColours / sizeof testColours[0];
constexpr int block = 4;  // each colour fills a block, so linear filtering sees only it

// The result takes the sign of b, as GLSL's mod does: -90 by 360 gives 270, where std::fmod would
// give -90.
float flooredMod(float a, float b) { return a - b * std::floor(a / b); }

// The pipeline as the program's users are promised it, step by step, in 32-bit floats.
void cpuPipeline(const uint8_t* in, const Settings& s, float out[3]) {
    // Not clamped yet: white at brightness 3 goes on as 3, and only the value is clipped, further
    // down.
    float r = in[0] / 255.0f * s.brightness, g = in[1] / 255.0f * s.brightness,
          b = in[2] / 255.0f * s.brightness;
    float cmax = std::max({r, g, b}), cmin = std::min({r, g, b}), delta = cmax - cmin;
    float h = 0;
    // Below this spread the colour counts as grey and keeps hue 0, which also avoids dividing by
    // nearly nothing.
    if (delta > 0.0001f) {
        // Adding 6 before the modulo keeps the hue positive when blue exceeds green. For 200, 100,
        // 50 the spread is 150, so green less blue gives 50 / 150 and a hue of 20 degrees.
        if (cmax == r)
            h = 60 * flooredMod((g - b) / delta + 6, 6);
        else if (cmax == g)
            h = 60 * ((b - r) / delta + 2);
        else
            h = 60 * ((r - g) / delta + 4);
    }
    // Black has no saturation; the test keeps 0 / 0 out.
    float sat = cmax > 0.0001f ? delta / cmax : 0, v = cmax;
    // The ten added turns change nothing but keep the sum positive: red shifted by -120 gives
    // 3480, which comes down to 240, blue.
    h = flooredMod(h + s.hue + 3600, 360);
    sat = std::clamp(sat * s.saturation, 0.0f, 1.0f);
    // Clipped only after hue and saturation were taken, so a brightened colour keeps both. 200,
    // 100, 50 at brightness 3 has a value of 2.35, cut to 1, and comes out near 255, 128, 64
    // rather than washed out.
    v = std::clamp(v * s.value, 0.0f, 1.0f);
    // k is the spread between the largest and smallest channel, x the middle channel's share of
    // it, and m the floor added back to all three below. Each sixth of the hue circle then decides
    // which channel gets k, x or 0.
    float k = v * sat, h2 = h / 60, x = k * (1 - std::fabs(flooredMod(h2, 2) - 1)), m = v - k;
    float rgb[3];
    if (h2 < 1)
        rgb[0] = k, rgb[1] = x, rgb[2] = 0;
    else if (h2 < 2)
        rgb[0] = x, rgb[1] = k, rgb[2] = 0;
    else if (h2 < 3)
        rgb[0] = 0, rgb[1] = k, rgb[2] = x;
    else if (h2 < 4)
        rgb[0] = 0, rgb[1] = x, rgb[2] = k;
    else if (h2 < 5)
        rgb[0] = x, rgb[1] = 0, rgb[2] = k;
    else
        rgb[0] = k, rgb[1] = 0, rgb[2] = x;
    for (float& c : rgb) {
        // Contrast turns about 0.5, so contrast 0 makes every colour mid grey. The clamp comes
        // before the power, which therefore sees only 0 to 1.
        c = std::clamp((c + m - 0.5f) * s.contrast + 0.5f, 0.0f, 1.0f);
        // Gamma is held at 0.001 or more, so that 0 cannot divide and 0.00001 acts exactly like
        // 0.001.
        c = std::pow(std::max(c, 0.0f), 1.0f / std::max(s.gamma, 0.001f));
    }
    // Channels 1 to 3 spread one adjusted channel over all three outputs. Channel 4 shows the
    // frame's own alpha, untouched by the adjustments, and any other number leaves the colour as
    // it is.
    for (int i = 0; i < 3; ++i) {
        switch (s.channel) {
            case 1:
                out[i] = rgb[0];
                break;
            case 2:
                out[i] = rgb[1];
                break;
            case 3:
                out[i] = rgb[2];
                break;
            case 4:
                out[i] = in[3] / 255.0f;
                break;
            default:
                out[i] = rgb[i];
        }
    }
}

TestImage colourStrip() {
    // Fifteen colours of four pixels make 60 by 4, and x / block finds the colour of a column.
    TestImage image{colourCount * block, block,
                    std::vector<uint8_t>(static_cast<size_t>(colourCount) * block * block * 4)};
    for (int y = 0; y < block; ++y)
        for (int x = 0; x < image.width; ++x)
            std::copy_n(testColours[x / block], 4, image.at(x, y));
    return image;
}

// Sets all seven adjustments, so nothing of the previous row is left over. Other fields of the
// look are not touched.
void applySettings(const Settings& s) {
    gViewer.look.hue = s.hue;
    gViewer.look.saturation = s.saturation;
    gViewer.look.value = s.value;
    gViewer.look.brightness = s.brightness;
    gViewer.look.contrast = s.contrast;
    gViewer.look.gamma = s.gamma;
    gViewer.look.channelMode = s.channel;
}

class DisplayProgram : public ::testing::Test {
protected:
    // A fresh viewer state gives every test the default look, whatever the test before it set.
    void SetUp() override {
        REQUIRE_DISPLAY();
        gViewer = ViewerState();
        window = std::make_unique<TestGlWindow>(400, 250);
        ASSERT_TRUE(window->ready) << "no OpenGL 3.3 core context";
    }
    void TearDown() override { window.reset(); }
    std::unique_ptr<TestGlWindow> window;
};

}  // namespace

TEST_F(DisplayProgram, ColourPipelineMatchesTheFormulas) {
    // Zero is a real setting for saturation and contrast, so the rows before them have to spell
    // out their neutral 1. The full turn in the last row looks like no change but still goes
    // through the adjusting program.
    const Settings table[] = {
        {"neutral"},
        {"hue +180", 180},
        {"hue -180", -180},
        {"hue 90", 90},
        {"saturation 0", 0, 0},
        {"saturation 3", 0, 3},
        {"brightness 3 clips the value", 0, 1, 3},
        {"brightness 0.5", 0, 1, 0.5f},
        {"contrast 0", 0, 1, 1, 0},
        {"contrast 2", 0, 1, 1, 2},
        {"gamma 0.1", 0, 1, 1, 1, 0.1f},
        {"gamma 4", 0, 1, 1, 1, 4},
        {"gamma below 0.001", 0, 1, 1, 1, 0.00001f},
        {"channel R", 0, 1, 1, 1, 1, 1},
        {"channel G", 0, 1, 1, 1, 1, 2},
        {"channel B", 0, 1, 1, 1, 1, 3},
        {"channel A", 0, 1, 1, 1, 1, 4},
        {"unknown channel as RGB", 0, 1, 1, 1, 1, 9},
        {"everything at once", -45, 1.5f, 1.2f, 1.3f, 2.2f, 0},
        {"value 0.5", 0, 1, 1, 1, 1, 0, 0.5f},
        {"a full hue turn: the pipeline itself at no visible change", 360},
    };
    TestImage strip = colourStrip();
    std::vector<FrameImage> frames;
    frames.push_back(frameFrom(strip));
    openCachedFrames(std::move(frames));
    // A single frame at 1:1, centred in the 200 pixels above the 50-pixel panel.
    const int left = (400 - strip.width) / 2, top = (200 - strip.height) / 2;

    for (const Settings& s : table) {
        SCOPED_TRACE(s.name);
        applySettings(s);
        // Magenta under the picture: a pixel left undrawn cannot pass for the black expected
        // around the image.
        window->fill(1, 0, 1);
        drawCurrentFrame(window->gpu);
        for (int i = 0; i < colourCount; ++i) {
            float expected[3];
            cpuPipeline(testColours[i], s, expected);
            // The strip starts at x = 170, y = 98, so colour 3 is read at 184, 100, the middle of
            // its block.
            RgbaPixel p = window->pixel(left + i * block + block / 2, top + block / 2);
            const int got[3] = {p.r, p.g, p.b};
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(got[c], std::lround(expected[c] * 255), 1)
                    << "colour " << i << " channel " << c;
        }
        // Outside the image the area is opaque black, whatever the adjustments: right of the
        // image, on its middle row, where the drawn geometry reaches beyond the image.
        RgbaPixel outside = window->pixel(left + strip.width + 3, top + block / 2);
        EXPECT_EQ(outside.r + outside.g + outside.b, 0);
    }
}

// Values worked out by hand from the formulas, independent of the CPU rendition above.
TEST_F(DisplayProgram, HandWorkedValues) {
    struct Case {
        Settings settings;
        int colour;  // index into testColours
        int r, g, b;
    };
    // A contrast of 0 leaves 0.5, which is 127.5 and rounds to 128. Gamma 4 takes the fourth root
    // of 128 / 255, about 0.842, which gives 215.
    const Case cases[] = {
        {{"contrast 0: mid grey from black", 0, 1, 1, 0}, 0, 128, 128, 128},
        {{"contrast 0: mid grey from red", 0, 1, 1, 0}, 3, 128, 128, 128},
        {{"contrast 0: mid grey from orange", 0, 1, 1, 0}, 6, 128, 128, 128},
        {{"hue 120 turns red green", 120}, 3, 0, 255, 0},
        {{"hue -120 turns red blue", -120}, 3, 0, 0, 255},
        {{"saturation 0 leaves the value", 0, 0}, 6, 200, 200, 200},
        {{"brightness 0.5 halves white", 0, 1, 0.5f}, 2, 128, 128, 128},
        {{"gamma 4 lifts mid grey to its fourth root", 0, 1, 1, 1, 4}, 1, 215, 215, 215},
        {{"channel A shows alpha as grey", 0, 1, 1, 1, 1, 4}, 7, 77, 77, 77},
        {{"channel G shows green as grey", 0, 1, 1, 1, 1, 2}, 6, 100, 100, 100},
    };
    TestImage strip = colourStrip();
    std::vector<FrameImage> frames;
    frames.push_back(frameFrom(strip));
    openCachedFrames(std::move(frames));
    const int left = (400 - strip.width) / 2, top = (200 - strip.height) / 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings.name);
        applySettings(c.settings);
        drawCurrentFrame(window->gpu);
        RgbaPixel p = window->pixel(left + c.colour * block + block / 2, top + block / 2);
        EXPECT_NEAR(p.r, c.r, 1);
        EXPECT_NEAR(p.g, c.g, 1);
        EXPECT_NEAR(p.b, c.b, 1);
    }

    // A hue shift of +180 and one of -180 are the same turn of the colour wheel.
    std::vector<RgbaPixel> plus, minus;
    // In the formula the two shifts differ by 360, which the modulo removes, so each colour has to
    // come out alike to within rounding.
    for (float hue : {180.0f, -180.0f}) {
        // Everything but the hue falls back to neutral, clearing what the last case above set.
        applySettings({"half turn", hue});
        drawCurrentFrame(window->gpu);
        for (int i = 0; i < colourCount; ++i)
            (hue > 0 ? plus : minus)
                .push_back(window->pixel(left + i * block + block / 2, top + block / 2));
    }
    for (int i = 0; i < colourCount; ++i) {
        EXPECT_NEAR(plus[i].r, minus[i].r, 1) << "colour " << i;
        EXPECT_NEAR(plus[i].g, minus[i].g, 1) << "colour " << i;
        EXPECT_NEAR(plus[i].b, minus[i].b, 1) << "colour " << i;
    }
}

// With every adjustment at its default the frame is drawn by the plain program; shown 1:1 it
// must put the frame's own bytes on screen, including where the image's centre falls between
// two pixels (17 rows in 200) and where alpha is partial (the output is opaque).
TEST_F(DisplayProgram, PlainPathShownOneToOneIsTheFramesBytes) {
    // With 256 columns red takes every byte value once and green the same values in reverse, so a
    // rounding error at any single level would show.
    TestImage image{256, 17, std::vector<uint8_t>(256 * 17 * 4)};
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            uint8_t* p = image.at(x, y);
            p[0] = static_cast<uint8_t>(x);
            p[1] = static_cast<uint8_t>(255 - x);
            // The casts keep the low byte on purpose: at x = 255, y = 16 the sum 2281 becomes 233.
            // Rows therefore differ, and a shift by one row would be noticed.
            p[2] = static_cast<uint8_t>(x * 7 + y * 31);
            p[3] = static_cast<uint8_t>(x + y * 15);
        }
    std::vector<FrameImage> frames;
    frames.push_back(frameFrom(image));
    openCachedFrames(std::move(frames));
    // Makes sure that the plain path is the one under test; an adjustment left on would bring in
    // the other program.
    ASSERT_TRUE(colourAdjustmentsNeutral(gViewer.look));
    window->fill(1, 0, 1);
    drawCurrentFrame(window->gpu);
    int width = 0, height = 0;
    std::vector<uint8_t> shown = window->readBack(width, height);
    // Centring 17 rows in 200 leaves 91.5 on either side. The gap below takes 92, so the image
    // starts at row 91.
    const int left = (400 - image.width) / 2, top = 200 - image.height - 92;  // 91.5 rounded up
    int wrong = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const uint8_t* want = image.at(x, y);
            // The bytes read back are indexed with the top row first, four to a pixel.
            const uint8_t* got = &shown[(static_cast<size_t>(top + y) * width + left + x) * 4];
            bool same =
                got[0] == want[0] && got[1] == want[1] && got[2] == want[2] && got[3] == 255;
            // Every wrong pixel is counted but only the first five are printed, so a total failure
            // does not bury the log under 4352 messages.
            if (!same && wrong++ < 5)
                ADD_FAILURE() << "pixel " << x << "," << y << ": " << int(got[0]) << " "
                              << int(got[1]) << " " << int(got[2]) << " " << int(got[3]);
        }
    EXPECT_EQ(wrong, 0);
    // The rows just outside the image are the area's black, not a blend with the frame.
    RgbaPixel above = window->pixel(left + 10, top - 1), below = window->pixel(left + 10, top + 17);
    // Had the half-pixel centre been blended instead of rounded, the frame's colour would leak
    // into one of these two rows.
    EXPECT_EQ(above.r + above.g + above.b, 0);
    EXPECT_EQ(below.r + below.g + below.b, 0);
}

// Asks only the decision, without a window, so it needs no display.
TEST(DisplayProgramChoice, PlainOnlyWithEveryAdjustmentAtItsDefault) {
    struct Case {
        // Value stands before brightness here, unlike in Settings, so rows cannot be copied
        // between the two tables.
        float hue, saturation, value, brightness, contrast, gamma;
        int channel;
        bool plain;
    };
    // The test is for exact defaults, not for visible effect: a hue of 360 is not neutral, while
    // the unknown channels 7 and -1 are, since they show plain RGB.
    const Case cases[] = {
        {0, 1, 1, 1, 1, 1, 0, true},     {0, 1, 1, 1, 1, 1, 7, true},  // unknown view: RGB
        {0, 1, 1, 1, 1, 1, -1, true},    {1, 1, 1, 1, 1, 1, 0, false},
        {360, 1, 1, 1, 1, 1, 0, false},  {0, 0.99f, 1, 1, 1, 1, 0, false},
        {0, 1, 0.5f, 1, 1, 1, 0, false}, {0, 1, 1, 1.01f, 1, 1, 0, false},
        {0, 1, 1, 1, 0, 1, 0, false},    {0, 1, 1, 1, 1, 2.2f, 0, false},
        {0, 1, 1, 1, 1, 1, 1, false},    {0, 1, 1, 1, 1, 1, 4, false},
    };
    for (const Case& c : cases) {
        // A new look for each row, so only the listed fields and the sampling choice differ from
        // the defaults.
        PictureLook look;
        look.hue = c.hue;
        look.saturation = c.saturation;
        look.value = c.value;
        look.brightness = c.brightness;
        look.contrast = c.contrast;
        look.gamma = c.gamma;
        look.channelMode = c.channel;
        look.nearestWhenEnlarged = true;  // sampling is not an adjustment
        EXPECT_EQ(colourAdjustmentsNeutral(look), c.plain)
            << c.hue << " " << c.saturation << " " << c.value << " " << c.brightness << " "
            << c.contrast << " " << c.gamma << " " << c.channel;
    }
}

TEST_F(DisplayProgram, BlackAndGreyKeepHueZeroUnderAnyShift) {
    std::vector<FrameImage> frames;
    frames.push_back(frameFrom(colourStrip()));
    openCachedFrames(std::move(frames));
    // Reads one pixel inside each block's corner, at 171, 99 for black.
    const int top = (200 - block) / 2 + 1, left = (400 - colourCount * block) / 2 + 1;
    for (float hue : {-180.0f, -90.0f, 45.0f, 180.0f}) {
        gViewer.look.hue = hue;
        // Tripling the saturation has nothing to act on: grey has a saturation of 0, so no hue
        // shift can tint it.
        gViewer.look.saturation = 3;
        drawCurrentFrame(window->gpu);
        RgbaPixel black = window->pixel(left, top);
        RgbaPixel grey = window->pixel(left + block, top);
        EXPECT_EQ(black.r + black.g + black.b, 0) << hue;
        EXPECT_NEAR(grey.r, 128, 1) << hue;
        // The channels have to match exactly, without the tolerance of one used for the level,
        // because any tint at all is an error.
        EXPECT_EQ(grey.r, grey.g) << hue;
        EXPECT_EQ(grey.g, grey.b) << hue;
    }
}

TEST_F(DisplayProgram, UniformsAreLookedUpByNameInEachProgram) {
    DisplayResources& gpu = window->gpu;
    EXPECT_TRUE(gpu.glResourcesReady);
    EXPECT_NE(gpu.vertexArrayId, 0u);
    // The programs of a float frame with the board and an adjustment, beside those of the start.
    PictureLook look;
    look.checkerboard = true;
    look.hue = 10;
    // Asking for a combination not used so far adds its program to the list walked below.
    ASSERT_NE(assembledProgramFor(
                  gpu, stageChoiceFor(look, TextureValues{true, true}, 1, Composition::alone)),
              nullptr);
    ASSERT_GE(gpu.programs.size(), 4u);
    for (const AssembledProgram& assembled : gpu.programs) {
        ASSERT_NE(assembled.program, 0u);
        // The two lists run in parallel: location i belongs to uniform i.
        ASSERT_EQ(assembled.uniforms.size(), assembled.locations.size());
        for (size_t i = 0; i < assembled.uniforms.size(); ++i) {
            const char* name = assembled.uniforms[i].name;
            // GL answers -1 for a name that is not active in the program, so each listed uniform
            // has to be really used by the program that lists it.
            EXPECT_NE(assembled.locations[i], -1) << name;
            EXPECT_EQ(assembled.locations[i], glGetUniformLocation(assembled.program, name))
                << name;
        }
    }
}

TEST_F(DisplayProgram, CompileAndLinkFailuresAreLoggedAndLeaveNothingBehind) {
    // Drops what the fixture's window had built, so that the empty state checked after each
    // failure cannot be confused with earlier resources.
    releaseDisplayResources(window->gpu);
    // Kept in a named string because the cases hold pointers into it.
    const std::string vertex = displayShaderSource(GL_VERTEX_SHADER);
    const char* notGlsl = "#version 330 core\nthis is not a shader;\n";
    // Compiles, since a missing main is found only at linking; this is the case that reaches the
    // link error.
    const char* noMain = "#version 330 core\nout vec4 fragColor;\nvoid notMain() {}\n";
    struct Case {
        const char* vertex;
        const char* fragment;
        const char* logLine;
    };
    const Case cases[] = {
        {notGlsl, displayShaderSource(GL_FRAGMENT_SHADER), "[Renderer] Shader compile error: "},
        {vertex.c_str(), notGlsl, "[Renderer] Shader compile error: "},
        {vertex.c_str(), noMain, "[Renderer] Link error: "},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(createDisplayProgramFrom(window->gpu, c.vertex, c.fragment));
        std::string log = testing::internal::GetCapturedStderr();
        // Searching backwards from position 0 matches only at the start, so nothing may be logged
        // before the expected text.
        EXPECT_EQ(log.rfind(c.logLine, 0), 0u) << log;
        EXPECT_EQ(log.back(), '\n');
        EXPECT_FALSE(window->gpu.glResourcesReady);
        EXPECT_TRUE(window->gpu.programs.empty());
        EXPECT_EQ(window->gpu.vertexArrayId, 0u);
    }

    // Presenting without the program draws nothing.
    std::vector<FrameImage> frames;
    frames.push_back(frameFrom(solidImage(8, 8, 255, 255, 255)));
    openCachedFrames(std::move(frames));
    // Blue, so that the white frame would show in red, which both colours do not share. The pixel
    // read is the middle of the 400 by 200 picture area.
    window->fill(0, 0, 1);
    drawCurrentFrame(window->gpu);
    RgbaPixel p = window->pixel(200, 100);
    EXPECT_EQ(p.b, 255);
    EXPECT_EQ(p.r, 0);

    // Creation still works after three failures and a release, so none of them left a state that
    // blocks it.
    ASSERT_TRUE(createDisplayProgram(window->gpu));
    releaseDisplayResources(window->gpu);
    releaseDisplayResources(window->gpu);  // a second release finds nothing to delete
    EXPECT_FALSE(window->gpu.glResourcesReady);
}
