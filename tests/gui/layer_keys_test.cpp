// A Blender multi-layer render in the real window, as an artist meets it: it opens in colour
// (it once showed solid black), L shows its depth as grey, and Shift+L goes back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "decode/tone_curves.h"
#include "tests/support/fixtures.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_harness.h"

namespace {

const std::string dash = "\xE2\x80\x94";
constexpr int frameWidth = 300, frameHeight = 200;
// A 300 x 200 frame gets a window 600 wide; the picture sits at 1:1 in the middle of the area
// above the panel, which is as tall as the frame.
constexpr int probeX = 300, probeY = 100;


bool near(int value, int expected) { return std::abs(value - expected) <= 2; }

// Waits until the probe shows the tone curve's bytes for (r, g, b); whether it did.
bool waitForColour(WindowId window, float r, float g, float b) {
    const int wanted[3] = {exrColourByte(r), exrColourByte(g), exrColourByte(b)};
    Screenshot shot = waitForScreenshot(window, [&](const Screenshot& s) {
        if (!s.valid()) return false;
        const Screenshot::Rgb p = s.at(probeX, probeY);
        return near(p.r, wanted[0]) && near(p.g, wanted[1]) && near(p.b, wanted[2]);
    });
    return shot.valid();
}

}  // namespace

TEST(LayerKeys, CombinedFirstThenDepthAsGreyAndBack) {
    REQUIRE_DISPLAY();
    TempDir dir;
    for (const char* name : {"render_0001.exr", "render_0002.exr"})
        ASSERT_TRUE(writeExrParts(dir.file(name), {blenderStyleRender(frameWidth, frameHeight)}));
    Process viewer = startViewer({dir.file("render_0001.exr")});
    auto window = waitForWindow(viewer, "^Open " + dash + " render_0001\\.exr$");
    ASSERT_TRUE(window) << describe(viewer);
    pressKeys(*window, "Return");
    ASSERT_EQ(waitForTitle(*window, "^Kinetto " + dash).rfind("Kinetto", 0), 0u)
        << describe(viewer);
    pressKeys(*window, "space");  // stop on the frame shown
    EXPECT_TRUE(waitForColour(*window, 0.5f, 0.25f, 0.125f)) << "Combined, in colour";
    pressKeys(*window, "l");
    EXPECT_TRUE(waitForColour(*window, 4, 4, 4)) << "depth as grey";
    pressKeys(*window, "shift+l");
    EXPECT_TRUE(waitForColour(*window, 0.5f, 0.25f, 0.125f)) << "back to Combined";
    requestClose(*window);
    EXPECT_EQ(waitForExit(viewer), 0) << describe(viewer);
}
