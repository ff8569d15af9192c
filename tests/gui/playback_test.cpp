// A generated sequence opened in the running program: the window takes frame 0's size, the
// title shows the sequence while it plays, and the frames come up in order, looping.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "tests/support/fixtures.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_harness.h"

namespace {

const std::string driver = std::string(KINETTO_BUILD_DIR) + "/tests/play_sequence_driver";

// Frame i is one flat colour whose red channel tells its index.
std::vector<std::string> writeSequence(const TempDir& dir, int count) {
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "frame_%04d.png", i);
        paths.push_back(dir.file(name));
        TestImage image = solidImage(320, 200, static_cast<uint8_t>(10 + 12 * i), 40,
                                     static_cast<uint8_t>(200 - 8 * i));
        EXPECT_TRUE(writePng(paths.back(), image, 3));
    }
    return paths;
}

// The frame index shown at the image's centre, or -1 when the pixel is no frame of ours.
int frameShown(WindowId window) {
    Screenshot shot = screenshot(window);
    if (!shot.valid()) return -1;
    // 600 x 312 window: the 320 x 200 frame fills the 200 rows above the 112-row panel.
    Screenshot::Rgb p = shot.at(300, 100);
    int index = static_cast<int>(std::lround((p.r - 10) / 12.0));
    bool ours = std::abs(p.g - 40) <= 2 && std::abs(p.b - (200 - 8 * index)) <= 2;
    return ours ? index : -1;
}

std::vector<std::string> withOptions(std::vector<std::string> options,
                                     const std::vector<std::string>& paths) {
    options.insert(options.end(), paths.begin(), paths.end());
    return options;
}

}  // namespace

TEST(Playback, SequencePlaysInOrderAndLoopsInAWindowSizedToFrameZero) {
    REQUIRE_DISPLAY();
    TempDir dir;
    const int count = 20;
    std::vector<std::string> paths = writeSequence(dir, count);
    // Six frames a second after the loading pass: slow enough for screenshots to follow.
    Process viewer = startProgram(driver, withOptions({"--fps", "6"}, paths));
    auto window = waitForWindow(viewer, "^Kinetto — frame_####\\.png / 20f$");
    ASSERT_TRUE(window) << readStderr(viewer);

    // 320 x 200 on a larger screen: at least 600 wide, 200 + the 112-unit panel high, centred.
    Geometry g = waitForSize(*window, 600, 312);
    EXPECT_EQ(g.width, 600);
    EXPECT_EQ(g.height, 312);
    ScreenSize screen = screenSize();
    EXPECT_EQ(g.x, (screen.width - 600) / 2);
    EXPECT_EQ(g.y, (screen.height - 312) / 2);

    // The loading pass runs as fast as frames decode; watch only the clocked playback.
    for (int i = 0; i < 100 && readWholeFile(viewer.stdoutPath).empty(); ++i) sleepSeconds(0.05);
    ASSERT_FALSE(readWholeFile(viewer.stdoutPath).empty()) << "the loading pass never ended";

    std::vector<int> seen;
    for (int shot = 0; shot < 200 && seen.size() < 24; ++shot) {
        int index = frameShown(*window);
        if (index >= 0 && (seen.empty() || index != seen.back())) seen.push_back(index);
    }
    ASSERT_GE(seen.size(), 12u);
    std::set<int> distinct(seen.begin(), seen.end());
    EXPECT_GE(distinct.size(), 10u);
    std::string order;
    for (int index : seen) order += std::to_string(index) + " ";
    SCOPED_TRACE("frames seen: " + order);
    int wraps = 0;
    for (size_t i = 1; i < seen.size(); ++i) {
        int forward = (seen[i] - seen[i - 1] + count) % count;
        EXPECT_LE(forward, 5) << "from frame " << seen[i - 1] << " to " << seen[i];
        if (seen[i] < seen[i - 1]) ++wraps;
    }
    EXPECT_GE(wraps, 1) << "never went from the last frame back to the first";
    EXPECT_EQ(windowTitle(*window), "Kinetto — frame_####.png / 20f");

    requestClose(*window);
    EXPECT_EQ(waitForExit(viewer), 0);
}

TEST(Playback, OncePlaysToTheLastFrameAndStopsNamingItsFile) {
    REQUIRE_DISPLAY();
    TempDir dir;
    std::vector<std::string> paths = writeSequence(dir, 6);
    Process viewer = startProgram(driver, withOptions({"--once"}, paths));
    auto window = waitForWindow(viewer, "^Kinetto");
    ASSERT_TRUE(window) << readStderr(viewer);
    EXPECT_EQ(waitForTitle(*window, "^Kinetto — frame_0005\\.png / 6f$"),
              "Kinetto — frame_0005.png / 6f");
    sleepSeconds(0.3);
    EXPECT_EQ(frameShown(*window), 5);
    EXPECT_TRUE(isRunning(viewer));

    requestClose(*window);
    EXPECT_EQ(waitForExit(viewer), 0);
}
