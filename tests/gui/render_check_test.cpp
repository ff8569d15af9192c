// Checking a render that is still being written, in the real viewer: new frames arrive while
// the sequence is open, one of them caught half written; the panel says so, R picks them up,
// the cut frame is marked on the timeline until it is completed and reloaded.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/fixtures.h"
#include "tests/support/patterns.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_harness.h"

namespace {

const std::string dash = "\xE2\x80\x94";

std::string framePath(const TempDir& dir, int number) {
    char name[32];
    std::snprintf(name, sizeof name, "shot_%04d.png", number);
    return dir.file(name);
}

void writeFrame(const TempDir& dir, int number) {
    EXPECT_TRUE(writePng(framePath(dir, number),
                         solidImage(320, 200, 200, static_cast<uint8_t>(30 * number), 40), 3));
}

// Places in the 600 x 312 window a 320 x 200 sequence gets: row 2 of the panel, the timeline in
// row 3 from x = 172 for 274 units; the strip for what row 2 has no room for lies above the
// panel (at y = 200), at the right, where the picture (x 140 to 459) leaves black.
constexpr int row2Y = 258, row3Y = 290;
constexpr int panelTop = 200;
int timelineX(int k, int n) { return static_cast<int>(std::lround(172 + 274.0 * k / (n - 1))); }

bool accent(Screenshot::Rgb p) { return p.r < 120 && p.g > 190 && p.b > 190; }
bool red(Screenshot::Rgb p) { return p.r > 200 && p.g < 80 && p.b < 80; }

// Text in the accent colour in the strip above the panel, where "+K new · R" stands when row 2
// has no room for it; the leftmost column it reaches, -1 when there is none.
int stripAccentLeft(const Screenshot& s) {
    if (!s.valid()) return -1;
    for (int x = 462; x < s.width - 1; ++x)
        for (int y = panelTop - 20; y < panelTop; ++y)
            if (accent(s.at(x, y))) return x;
    return -1;
}

// Text in the accent colour at the end of row 2 or in the strip: "+K new · R".
bool newFilesNoted(const Screenshot& s) {
    if (!s.valid()) return false;
    for (int y = row2Y - 8; y <= row2Y + 8; ++y)
        for (int x = 545; x < s.width - 1; ++x)
            if (accent(s.at(x, y))) return true;
    return stripAccentLeft(s) >= 0;
}

// The Out marker in the failure ticks' red: a red line over most of the timeline's height.
bool redMarkerAt(const Screenshot& s, int x) {
    if (!s.valid()) return false;
    for (int dx = -1; dx <= 1; ++dx) {
        int redRows = 0;
        for (int y = row3Y - 10; y <= row3Y + 10; ++y) redRows += red(s.at(x + dx, y)) ? 1 : 0;
        if (redRows >= 16) return true;
    }
    return false;
}

// A red tick (one unit wide) within two units of x, across the track.
bool tickAt(const Screenshot& s, int x) {
    if (!s.valid()) return false;
    for (int dx = -2; dx <= 2; ++dx)
        for (int y = row3Y - 6; y <= row3Y + 6; ++y)
            if (red(s.at(x + dx, y))) return true;
    return false;
}

// Starts the viewer on the sequence of `dir` and accepts the Open dialog; the window once the
// four frames play in the 600 x 312 window they get.
std::optional<WindowId> openAndPlayFour(Process& viewer) {
    auto window = waitForWindow(viewer, "^Open " + dash + " shot_0001\\.png$");
    if (!window) return std::nullopt;
    pressKeys(*window, "Return");
    const std::string playing = "^Kinetto " + dash + " shot_####\\.png / 4f$";
    if (!matchesWhole(waitForTitle(*window, playing), playing)) return std::nullopt;
    waitForSize(*window, 600, 312);
    return window;
}

}  // namespace

TEST(RenderCheck, NewFramesAreNotedPickedUpByReloadAndACutFrameIsMarkedUntilWhole) {
    REQUIRE_DISPLAY();
    TempDir dir;
    for (int number : {1, 2, 4}) writeFrame(dir, number);
    // Frame 3 caught half written: its header and no pixels.
    writeFrame(dir, 3);
    writeFile(framePath(dir, 3), readWholeFile(framePath(dir, 3)).substr(0, 40));

    Process viewer = startViewer({framePath(dir, 1)});
    auto window = openAndPlayFour(viewer);
    ASSERT_TRUE(window) << describe(viewer);
    // The cut frame is marked as soon as it fails, during the loading pass too.
    Screenshot cut =
        waitForScreenshot(*window, [](const Screenshot& s) { return tickAt(s, timelineX(2, 4)); });
    EXPECT_TRUE(tickAt(cut, timelineX(2, 4))) << "the cut frame is not marked";
    // Paused on the last frame, the panel holds still and the playhead (drawn over the ticks)
    // stays clear of the cut frame's place.
    pressKeys(*window, "space");
    const std::string paused = "^Kinetto " + dash + " shot_\\d{4}\\.png / 4f$";
    ASSERT_TRUE(matchesWhole(waitForTitle(*window, paused), paused));
    pressKeys(*window, "End");
    ASSERT_TRUE(
        containsMatch(waitForTitle(*window, "shot_0004\\.png / 4f$"), "shot_0004\\.png / 4f$"));
    Screenshot still = waitForScreenshot(
        *window, [](const Screenshot& s) { return s.valid() && tickAt(s, timelineX(2, 4)); });
    EXPECT_FALSE(newFilesNoted(still)) << "nothing new yet";

    // The render goes on: two new frames, and frame 2 written again.
    writeFrame(dir, 5);
    writeFrame(dir, 6);
    writeFrame(dir, 2);
    Screenshot noted = waitForScreenshot(*window, newFilesNoted);
    EXPECT_TRUE(newFilesNoted(noted)) << "the panel does not say new frames arrived";
    std::string title = windowTitle(*window);
    EXPECT_TRUE(containsMatch(title, "/ 4f$")) << "nothing changes by itself";

    pressKeys(*window, "r");
    title = waitForTitle(*window, "/ 6f$");
    EXPECT_TRUE(containsMatch(title, "/ 6f$")) << title;
    EXPECT_TRUE(containsMatch(title, "shot_0004\\.png / 6f$")) << "the place stays";
    Screenshot reloaded = waitForScreenshot(*window, [](const Screenshot& s) {
        return s.valid() && !newFilesNoted(s) && tickAt(s, timelineX(2, 6));
    });
    EXPECT_FALSE(newFilesNoted(reloaded)) << "the note stays after R";
    EXPECT_TRUE(tickAt(reloaded, timelineX(2, 6))) << "the cut frame is still cut";

    // Frame 3 completed and reloaded: whole, and no longer marked, without visiting it.
    writeFrame(dir, 3);
    ASSERT_TRUE(newFilesNoted(waitForScreenshot(*window, newFilesNoted)));
    pressKeys(*window, "r");
    Screenshot whole = waitForScreenshot(*window, [](const Screenshot& s) {
        return s.valid() && !newFilesNoted(s) && !tickAt(s, timelineX(2, 6));
    });
    EXPECT_FALSE(tickAt(whole, timelineX(2, 6))) << "the completed frame is still marked";

    requestClose(*window);
    EXPECT_EQ(waitForExit(viewer), 0) << describe(viewer);
}

// In the smallest window a sequence gets, while it plays: a cut last frame (the usual case in a
// render in progress) turns the Out marker red, where a tick would hide under it, and the
// "+K new · R" notice is drawn whole beside the rate line rather than cut at the window's edge.
TEST(RenderCheck, ACutLastFrameAndNewFilesShowInTheSmallestWindowWhilePlaying) {
    REQUIRE_DISPLAY();
    TempDir dir;
    for (int number : {1, 2, 3, 4}) writeFrame(dir, number);
    writeFile(framePath(dir, 4), readWholeFile(framePath(dir, 4)).substr(0, 40));
    Process viewer = startViewer({framePath(dir, 1)});
    auto window = openAndPlayFour(viewer);
    ASSERT_TRUE(window) << describe(viewer);
    const std::string playing = "^Kinetto " + dash + " shot_####\\.png / 4f$";
    Screenshot marked = waitForScreenshot(
        *window, [](const Screenshot& s) { return redMarkerAt(s, timelineX(3, 4)); });
    EXPECT_TRUE(redMarkerAt(marked, timelineX(3, 4))) << "the cut last frame is not marked";

    writeFrame(dir, 5);
    Screenshot noted = waitForScreenshot(*window, [](const Screenshot& s) {
        return stripAccentLeft(s) >= 0;
    });
    const int left = stripAccentLeft(noted);
    EXPECT_GE(left, 0) << "the notice is not shown";
    // Whole: it ends inside the window, with the strip's margin to spare.
    int right = -1;
    for (int x = left; x < noted.width; ++x)
        for (int y = panelTop - 20; y < panelTop; ++y)
            if (accent(noted.at(x, y))) right = x;
    EXPECT_LT(right, noted.width - 6) << "the notice runs to the window's edge";
    EXPECT_TRUE(matchesWhole(windowTitle(*window), playing)) << "it still plays";
    requestClose(*window);
    EXPECT_EQ(waitForExit(viewer), 0) << describe(viewer);
}
