// Float frames and transparency in the real window, as an artist meets them: an OpenEXR render
// opened with --float, its highlights brought back with Shift+E, white made white with V, and a
// transparent PNG region over the checkerboard with B.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/fixtures.h"
#include "tests/support/patterns.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_harness.h"

namespace {

const std::string dash = "\xE2\x80\x94";
constexpr int frameWidth = 300, frameHeight = 200;
// A 300 x 200 frame gets a window 600 wide; the picture sits at 1:1 in the middle of the area
// above the panel, which is as tall as the frame. Probes inside its left and right halves.
constexpr int leftProbeX = 150 + 60, rightProbeX = 150 + 240, probeY = 100;

// Left half 1.0, right half 4.0, opaque.
std::vector<float> twoLevels() {
    std::vector<float> rgba(static_cast<size_t>(frameWidth) * frameHeight * 4);
    for (int y = 0; y < frameHeight; ++y)
        for (int x = 0; x < frameWidth; ++x) {
            float* p = &rgba[(static_cast<size_t>(y) * frameWidth + x) * 4];
            p[0] = p[1] = p[2] = x < frameWidth / 2 ? 1.0f : 4.0f;
            p[3] = 1.0f;
        }
    return rgba;
}

// Opens `first` and accepts the Open dialog; the viewer's window once its title names it.
std::optional<WindowId> openAndAccept(Process& viewer, const std::string& name) {
    auto window = waitForWindow(viewer, "^Open " + dash + " " + name + "$");
    if (!window) return std::nullopt;
    pressKeys(*window, "Return");
    if (waitForTitle(*window, "^Kinetto " + dash).rfind("Kinetto", 0) != 0) return std::nullopt;
    return window;
}

bool near(int value, int expected, int tolerance = 2) { return std::abs(value - expected) <= tolerance; }

// Waits until the pixel at (x, y) is a grey near `level`; the grey found (-1: none).
int waitForGrey(WindowId window, int x, int y, int level) {
    Screenshot shot = waitForScreenshot(window, [&](const Screenshot& s) {
        if (!s.valid()) return false;
        const Screenshot::Rgb p = s.at(x, y);
        return near(p.r, level) && p.r == p.g && p.g == p.b;
    });
    return shot.valid() ? shot.at(x, y).r : -1;
}

}  // namespace

TEST(FloatFrames, ExposureBringsHighlightsBackAndTheSrgbViewShowsWhiteAsWhite) {
    REQUIRE_DISPLAY();
    TempDir dir;
    for (const char* name : {"render_0001.exr", "render_0002.exr"})
        ASSERT_TRUE(writeExr(dir.file(name), frameWidth, frameHeight, twoLevels()));
    Process viewer = startViewer({"--float", dir.file("render_0001.exr")});
    auto window = openAndAccept(viewer, "render_0001\\.exr");
    ASSERT_TRUE(window) << describe(viewer);
    pressKeys(*window, "space");  // stop on the frame shown; the keys then change the look only
    // Tone: 1.0 as 8-bit decoding shows it (186), 4.0 brighter (230).
    EXPECT_EQ(waitForGrey(*window, leftProbeX, probeY, 186), 186);
    EXPECT_TRUE(near(waitForGrey(*window, rightProbeX, probeY, 230), 230));
    // Two stops down: 4.0 shows as 1.0 did.
    pressKeys(*window, "shift+e shift+e shift+e shift+e");
    EXPECT_TRUE(near(waitForGrey(*window, rightProbeX, probeY, 186), 186));
    // Back to 0, then the sRGB view: 1.0 is white.
    pressKeys(*window, "e e e e v");
    EXPECT_EQ(waitForGrey(*window, leftProbeX, probeY, 255), 255);
    requestClose(*window);
    EXPECT_EQ(waitForExit(viewer), 0) << describe(viewer);
}

TEST(FloatFrames, BShowsTheCheckerboardThroughTransparentPixels) {
    REQUIRE_DISPLAY();
    TempDir dir;
    // Left half transparent red, right half opaque blue.
    TestImage image = solidImage(frameWidth, frameHeight, 0, 0, 255);
    for (int y = 0; y < frameHeight; ++y)
        for (int x = 0; x < frameWidth / 2; ++x) {
            uint8_t* p = image.at(x, y);
            p[0] = 255, p[1] = 0, p[2] = 0, p[3] = 0;
        }
    for (const char* name : {"cut_0001.png", "cut_0002.png"})
        ASSERT_TRUE(writePng(dir.file(name), image));
    Process viewer = startViewer({dir.file("cut_0001.png")});
    auto window = openAndAccept(viewer, "cut_0001\\.png");
    ASSERT_TRUE(window) << describe(viewer);
    pressKeys(*window, "space");
    // Alpha ignored: the red the file holds.
    Screenshot shot = waitForScreenshot(*window, [&](const Screenshot& s) {
        return s.valid() && s.at(leftProbeX, probeY).r > 240 && s.at(leftProbeX, probeY).g < 15;
    });
    ASSERT_TRUE(shot.valid());
    pressKeys(*window, "b");
    // The board: two greys 16 units apart, in squares that do not move with the picture.
    shot = waitForScreenshot(*window, [&](const Screenshot& s) {
        if (!s.valid()) return false;
        const Screenshot::Rgb a = s.at(leftProbeX, probeY), b = s.at(leftProbeX + 16, probeY);
        return a.r == a.g && a.g == a.b && b.r == b.g && b.g == b.b && a.r != b.r &&
               (near(a.r, 102) || near(a.r, 153)) && (near(b.r, 102) || near(b.r, 153));
    });
    ASSERT_TRUE(shot.valid());
    const Screenshot::Rgb opaque = shot.at(rightProbeX, probeY);
    EXPECT_TRUE(opaque.r < 15 && opaque.g < 15 && opaque.b > 240) << "opaque pixels stay as they are";
    requestClose(*window);
    EXPECT_EQ(waitForExit(viewer), 0) << describe(viewer);
}
