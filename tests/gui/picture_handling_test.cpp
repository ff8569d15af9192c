// A sequence in the real window handled as a user does, with keys, the wheel, the mouse and a
// resize through xdotool, checked from screenshots. Each frame is a flat colour naming its
// index, with a white 40 x 20 block at its centre whose size and place on screen show the
// zoom and the pan.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/driver_log.h"
#include "tests/support/fixtures.h"
#include "tests/support/patterns.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_harness.h"

namespace {

const std::string driver = std::string(KINETTO_BUILD_DIR) + "/tests/play_sequence_driver";
constexpr int frameCount = 20;
constexpr int frameWidth = 200, frameHeight = 100;
// A 200 x 100 frame gets the smallest window, 600 x 300; the image area is the 188 rows above
// the 112-row panel, and the frame sits at 1:1 in its middle.
constexpr int areaHeight = 188;
constexpr int centreX = 300, centreY = areaHeight / 2;
constexpr int probeX = 215, probeY = centreY;  // inside the frame, left of the block

TestImage frameImage(int index) {
    TestImage image = solidImage(frameWidth, frameHeight, static_cast<uint8_t>(10 + 12 * index), 40,
                                 static_cast<uint8_t>(200 - 8 * index));
    for (int y = 40; y < 60; ++y)
        for (int x = 80; x < 120; ++x) std::fill_n(image.at(x, y), 3, uint8_t{255});
    return image;
}

std::optional<int> frameAt(const Screenshot& shot, int x, int y) {
    if (!shot.valid()) return std::nullopt;
    Screenshot::Rgb p = shot.at(x, y);
    int index = static_cast<int>(std::lround((p.r - 10) / 12.0));
    bool ours = index >= 0 && index < frameCount && std::abs(p.g - 40) <= 3 &&
                std::abs(p.b - (200 - 8 * index)) <= 3;
    return ours ? std::optional<int>(index) : std::nullopt;
}

// More white than frame colour: an edge pixel that linear filtering blends counts when at least
// half of it is the block.
bool white(Screenshot::Rgb p) { return p.r >= 133 && p.g >= 148 && p.b >= 200; }

// The white block's extent on screen: its left and right columns on row y, its top and bottom
// rows on column x.
struct Block {
    int left = -1, right = -1, top = -1, bottom = -1;
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
    int middleX() const { return (left + right) / 2; }
    int middleY() const { return (top + bottom) / 2; }
};
Block blockThrough(const Screenshot& shot, int x, int y) {
    Block b;
    if (!shot.valid() || !white(shot.at(x, y))) return b;
    for (b.left = x; b.left > 0 && white(shot.at(b.left - 1, y));) --b.left;
    for (b.right = x; b.right + 1 < shot.width && white(shot.at(b.right + 1, y));) ++b.right;
    for (b.top = y; b.top > 0 && white(shot.at(x, b.top - 1));) --b.top;
    for (b.bottom = y; b.bottom + 1 < shot.height && white(shot.at(x, b.bottom + 1));) ++b.bottom;
    return b;
}

class PictureHandling : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_DISPLAY();
        std::vector<std::string> args = {"--pause"};
        for (int i = 0; i < frameCount; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "frame_%04d.png", i);
            args.push_back(dir.file(name));
            ASSERT_TRUE(writePng(args.back(), frameImage(i), 3));
        }
        viewer.emplace(startProgram(driver, args));
        window = waitForWindow(*viewer, "^Kinetto");
        ASSERT_TRUE(window) << describe(*viewer);
        ASSERT_EQ(waitForSize(*window, 600, 300).height, 300);
        // After the loading pass the driver stops on the In frame; keys count from here.
        DriverLog log = waitForLoaded(*viewer);
        ASSERT_EQ(log.stoppedOn, 0) << describe(*viewer);
        ASSERT_EQ(waitForFrame(0), 0);
    }
    void TearDown() override {
        if (!window) return;
        requestClose(*window);
        EXPECT_EQ(waitForExit(*viewer), 0) << describe(*viewer);
    }

    std::optional<int> waitForFrame(int index) {
        return frameAt(
            waitForScreenshot(
                *window, [&](const Screenshot& s) { return frameAt(s, probeX, probeY) == index; }),
            probeX, probeY);
    }
    // Waits until the block through (x, y) is `width` wide (within a pixel of rounding).
    Block waitForBlock(int x, int y, int width) {
        return blockThrough(
            waitForScreenshot(*window,
                              [&](const Screenshot& s) {
                                  return std::abs(blockThrough(s, x, y).width() - width) <= 1;
                              }),
            x, y);
    }

    TempDir dir;
    std::optional<Process> viewer;
    std::optional<WindowId> window;
};

}  // namespace

TEST_F(PictureHandling, KeysMoveThePlayheadStartAndStop) {
    struct Step {
        const char* keys;
        int frame;
    };
    const Step steps[] = {
        {"Right", 1}, {"shift+Right", 11}, {"Left", 10},
        {"End", 19},  {"shift+Right", 19},  // the last frame stops it
        {"Home", 0},  {"Left", 0},
    };
    for (const Step& s : steps) {
        pressKeys(*window, s.keys);
        EXPECT_EQ(waitForFrame(s.frame), s.frame) << s.keys;
    }
    EXPECT_EQ(waitForTitle(*window, "^Kinetto — frame_0000\\.png / 20f$"),
              "Kinetto — frame_0000.png / 20f");

    pressKeys(*window, "space");
    EXPECT_EQ(waitForTitle(*window, "frame_####"), "Kinetto — frame_####.png / 20f");
    Screenshot moved = waitForScreenshot(*window, [](const Screenshot& s) {
        std::optional<int> frame = frameAt(s, probeX, probeY);
        return frame && *frame != 0;
    });
    EXPECT_NE(frameAt(moved, probeX, probeY), 0) << "Space did not start playback";
    pressKeys(*window, "space");
    EXPECT_TRUE(
        containsMatch(waitForTitle(*window, "frame_00\\d\\d\\.png"), "frame_00\\d\\d\\.png"))
        << "Space did not stop playback";

    // A double-click on the picture toggles playback too.
    doubleClickAt(*window, probeX, probeY);
    EXPECT_EQ(waitForTitle(*window, "frame_####"), "Kinetto — frame_####.png / 20f");
}

// A double-click counts by when its presses happened, not by when a busy viewer took them: held
// up from before two slow clicks, it takes both together, and held up between the two presses
// of a quick pair, it takes the second most of a second after the first.
TEST_F(PictureHandling, ADoubleClickCountsByWhenThePressesHappened) {
    pressKeys(*window, "Right");
    ASSERT_EQ(waitForTitle(*window, "frame_0001"), "Kinetto — frame_0001.png / 20f");
    clickTwiceWhileStopped(*window, probeX, probeY, viewer->pid, 0.7,
                           StoppedFrom::beforeFirstClick);
    pressKeys(*window, "space");  // taken after the clicks: it starts playback if they did not
    EXPECT_EQ(waitForTitle(*window, "frame_####"), "Kinetto — frame_####.png / 20f")
        << "two clicks 0.7 s apart toggled playback";
    pressKeys(*window, "space");
    ASSERT_TRUE(containsMatch(waitForTitle(*window, "frame_00\\d\\d"), "frame_00\\d\\d"));

    sleepSeconds(0.4);  // the next press is no third click
    clickTwiceWhileStopped(*window, probeX, probeY, viewer->pid, 0.17,
                           StoppedFrom::afterFirstClick);
    EXPECT_EQ(waitForTitle(*window, "frame_####"), "Kinetto — frame_####.png / 20f")
        << "a double-click taken late went unseen";
}

// A press is the picture's or the panel's by where it happened, not by where the pointer stood
// when the viewer last drew: moved from the panel and pressed before the next window frame, it
// still presses the picture.
TEST_F(PictureHandling, APressGoesWhereItHappened) {
    movePointerTo(*window, centreX, areaHeight + 60);  // over the panel
    sleepSeconds(0.5);                                 // while the viewer draws its hover
    kill(viewer->pid, SIGSTOP);
    doubleClickAt(*window, probeX, probeY);
    kill(viewer->pid, SIGCONT);
    EXPECT_EQ(waitForTitle(*window, "frame_####"), "Kinetto — frame_####.png / 20f")
        << "the double-click went to the panel";
}

TEST_F(PictureHandling, QuitsOnControlQOnly) {
    pressKeys(*window, "q");
    pressKeys(*window, "Right");  // handled after the q, so the q has been handled too
    EXPECT_EQ(waitForFrame(1), 1);
    EXPECT_TRUE(isRunning(*viewer));
    pressQuitKeys(*window, "ctrl+q", KeyRoute::typed);
    EXPECT_EQ(waitForExit(*viewer), 0) << describe(*viewer);
    window.reset();
}

TEST_F(PictureHandling, WheelZoomsAboutTheCentreTheMiddleButtonDragsAndFFits) {
    // The window's resize to the frame fitted it: 188 / 100 of its size.
    const double fitted = 188.0 / 100.0;
    auto blockWidthAt = [](double zoom) { return static_cast<int>(std::lround(40 * zoom)); };
    Block block = waitForBlock(centreX, centreY, blockWidthAt(fitted));
    EXPECT_NEAR(block.width(), blockWidthAt(fitted), 1);
    EXPECT_NEAR(block.height(), blockWidthAt(fitted) / 2, 1);

    clickAt(*window, centreX, centreY, 5);  // one step of the wheel, down: zoom out by 1.15
    block = waitForBlock(centreX, centreY, blockWidthAt(fitted / 1.15));
    EXPECT_NEAR(block.width(), blockWidthAt(fitted / 1.15), 1);
    EXPECT_NEAR(block.middleX(), centreX, 1) << "the zoom is about the centre";
    EXPECT_NEAR(block.middleY(), centreY, 1);

    // Zoomed in until the image overhangs the area (3.78 times: 756 x 378 in 600 x 188), a
    // drag moves it with the cursor.
    for (int i = 0; i < 6; ++i) clickAt(*window, centreX, centreY, 4);
    const double zoomed = fitted * std::pow(1.15, 5);
    block = waitForBlock(centreX, centreY, blockWidthAt(zoomed));
    ASSERT_NEAR(block.width(), blockWidthAt(zoomed), 1);
    dragWith(*window, 2, centreX, centreY, centreX + 60, centreY + 30);
    block = waitForBlock(centreX + 60, centreY + 30, blockWidthAt(zoomed));
    EXPECT_NEAR(block.middleX(), centreX + 60, 2);
    EXPECT_NEAR(block.middleY(), centreY + 30, 2);

    pressKeys(*window, "f");
    block = waitForBlock(centreX, centreY, blockWidthAt(fitted));
    EXPECT_NEAR(block.width(), blockWidthAt(fitted), 1);
    EXPECT_NEAR(block.middleX(), centreX, 1);
    EXPECT_NEAR(block.middleY(), centreY, 1);
}

TEST_F(PictureHandling, AResizeRefitsTheFrame) {
    clickAt(*window, centreX, centreY, 5);  // zoomed out: the resize must undo it
    ASSERT_NEAR(waitForBlock(centreX, centreY, 65).width(), 65, 1);
    resizeWindow(*window, 800, 412);
    ASSERT_EQ(waitForSize(*window, 800, 412).width, 800);
    // The area is 800 x 300: the frame fits its height, three times its size.
    Block block = waitForBlock(400, 150, 120);
    EXPECT_NEAR(block.width(), 120, 1);
    EXPECT_NEAR(block.height(), 60, 1);
    EXPECT_NEAR(block.middleX(), 400, 1);
    EXPECT_NEAR(block.middleY(), 150, 1);
}

namespace {

// Pixels of row y across the frame that are neither the frame's colour nor the block's white:
// what linear filtering blends at the block's edges.
int blendedPixels(const Screenshot& shot, int y) {
    if (!shot.valid()) return -1;
    int blended = 0;
    for (int x = 150; x < 450; ++x) {
        Screenshot::Rgb p = shot.at(x, y);
        bool frame = p.r == 10 && p.g == 40 && p.b == 200;
        bool block = p.r == 255 && p.g == 255 && p.b == 255;
        blended += !frame && !block;
    }
    return blended;
}

// White text pixels where the readout goes: right of the timeline row ("/ 20" ends at x 482),
// or, where the row cannot hold it whole, on the strip above the panel, right of the frame.
std::vector<bool> readoutInk(const Screenshot& shot) {
    std::vector<bool> ink;
    if (!shot.valid()) return ink;
    auto scan = [&](int top, int bottom, int left) {
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < 598; ++x) {
                Screenshot::Rgb p = shot.at(x, y);
                ink.push_back(p.r > 200 && p.g > 200 && p.b > 200);
            }
    };
    scan(300 - 112 + 70, 300 - 4, 490);
    scan(100, areaHeight, 410);
    return ink;
}
bool readoutShown(const Screenshot& shot) {
    std::vector<bool> ink = readoutInk(shot);
    return std::find(ink.begin(), ink.end(), true) != ink.end();
}

}  // namespace

TEST_F(PictureHandling, NSharpensTheEnlargedPictureAndPShowsThePixelUnderThePointer) {
    // Fitted, the frame is enlarged 1.88 times: the block's edges are blended.
    Screenshot shot = waitForScreenshot(
        *window, [](const Screenshot& s) { return blendedPixels(s, centreY) > 0; });
    ASSERT_GT(blendedPixels(shot, centreY), 0);
    pressKeys(*window, "n");
    shot = waitForScreenshot(*window,
                             [](const Screenshot& s) { return blendedPixels(s, centreY) == 0; });
    EXPECT_EQ(blendedPixels(shot, centreY), 0) << "N did not sharpen the picture";
    pressKeys(*window, "n");
    shot = waitForScreenshot(*window,
                             [](const Screenshot& s) { return blendedPixels(s, centreY) > 0; });
    EXPECT_GT(blendedPixels(shot, centreY), 0) << "a second N did not smooth it again";

    movePointerTo(*window, probeX, probeY);
    EXPECT_FALSE(readoutShown(screenshot(*window)));
    pressKeys(*window, "p");
    shot = waitForScreenshot(*window, readoutShown);
    ASSERT_TRUE(readoutShown(shot)) << "P showed no readout";
    // It follows the pointer: another column of the frame reads differently.
    movePointerTo(*window, centreX + 100, probeY);
    Screenshot moved = waitForScreenshot(*window, [&](const Screenshot& s) {
        return readoutShown(s) && readoutInk(s) != readoutInk(shot);
    });
    EXPECT_NE(readoutInk(moved), readoutInk(shot)) << "the readout did not follow the pointer";
    // Over the panel the pointer is off the picture.
    movePointerTo(*window, 300, 300 - 20);
    auto hidden = [](const Screenshot& s) { return s.valid() && !readoutShown(s); };
    EXPECT_TRUE(hidden(waitForScreenshot(*window, hidden)))
        << "a readout with the pointer over the panel";
    movePointerTo(*window, probeX, probeY);
    EXPECT_TRUE(readoutShown(waitForScreenshot(*window, readoutShown)));
    pressKeys(*window, "p");
    EXPECT_TRUE(hidden(waitForScreenshot(*window, hidden))) << "a second P did not hide it";
}
