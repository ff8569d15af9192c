// A colour configuration in the real window: an OpenEXR render opened with --ocio, V through the
// configuration's views and then Range, each view's picture as the library's CPU processor gives
// it; the views that cannot be built said on standard error, the default view shown instead.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "colour/colour.h"
#include "tests/support/colour_config.h"
#include "tests/support/fixtures.h"
#include "tests/support/patterns.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_harness.h"

namespace {

const std::string dash = "\xE2\x80\x94";
constexpr int frameWidth = 300, frameHeight = 200;
constexpr float level = 0.18f;  // every pixel, opaque
constexpr int probeX = 300, probeY = 100;

// The byte the configuration's `view` shows `level` as, on the CPU.
int expectedByte(const ColourConfig& config, const std::string& view) {
    float rgb[3] = {level, level, level};
    std::string error;
    EXPECT_TRUE(applyColourOnCpu(config, {"linear", "sRGB", view, ""}, 1.0f, rgb, 1, error))
        << error;
    return static_cast<int>(std::lround(std::clamp(rgb[0], 0.0f, 1.0f) * 255));
}

// Waits until the probe shows a grey within 1 of `byte`; the grey found (-1: none).
int waitForGrey(WindowId window, int byte) {
    Screenshot shot = waitForScreenshot(window, [&](const Screenshot& s) {
        if (!s.valid()) return false;
        const Screenshot::Rgb p = s.at(probeX, probeY);
        return std::abs(p.r - byte) <= 1 && std::abs(p.g - byte) <= 1 && std::abs(p.b - byte) <= 1;
    });
    return shot.valid() ? shot.at(probeX, probeY).r : -1;
}

}  // namespace

TEST(ColourViews, VStepsThroughTheConfigurationsViewsThenRange) {
    REQUIRE_DISPLAY();
    TempDir dir;
    const std::string config = writeColourConfig(dir.path);
    const ColourConfig read = loadColourConfig(config).config;
    ASSERT_TRUE(colourConfigInUse(read));
    std::vector<float> rgba(static_cast<size_t>(frameWidth) * frameHeight * 4, level);
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 1.0f;
    ASSERT_TRUE(writeExr(dir.file("render_0001.exr"), frameWidth, frameHeight, rgba));
    ASSERT_TRUE(writeExr(dir.file("render_0002.exr"), frameWidth, frameHeight, rgba));
    // Without --float: the configuration keeps the frames' own values all the same.
    Process viewer = startViewer({"--ocio", config, dir.file("render_0001.exr")});
    auto window = waitForWindow(viewer, "^Open " + dash + " render_0001\\.exr$");
    ASSERT_TRUE(window) << describe(viewer);
    pressKeys(*window, "Return");
    ASSERT_EQ(waitForTitle(*window, "^Kinetto " + dash).rfind("Kinetto", 0), 0u);
    pressKeys(*window, "space");
    // Standard, Film, Log, Raw; Broken and Shot fall back to Standard.
    const std::vector<std::string> shown = {"Standard", "Film",     "Log",
                                            "Raw",      "Standard", "Standard"};
    for (size_t i = 0; i < shown.size(); ++i) {
        if (i > 0) pressKeys(*window, "v");
        const int byte = expectedByte(read, shown[i]);
        EXPECT_NE(waitForGrey(*window, byte), -1)
            << "view " << i << ": " << shown[i] << " " << byte;
    }
    // Then Range (0.18 alone: its range is one value, shown black), then Standard again.
    pressKeys(*window, "v");
    EXPECT_NE(waitForGrey(*window, 0), -1) << "Range";
    pressKeys(*window, "v");
    EXPECT_NE(waitForGrey(*window, expectedByte(read, "Standard")), -1) << "back to Standard";
    requestClose(*window);
    EXPECT_EQ(waitForExit(viewer), 0) << describe(viewer);
    const std::string errors = readStderr(viewer);
    EXPECT_NE(errors.find("[Colour] view \"Broken\""), std::string::npos) << errors;
    EXPECT_NE(errors.find("[Colour] view \"Shot\""), std::string::npos) << errors;
}
