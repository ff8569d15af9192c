// The program as a new user meets it with inputs off the happy path: a bare file name given in
// the sequence's own folder, and a sequence whose first frame does not decode.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/fixtures.h"
#include "tests/support/patterns.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_harness.h"

namespace {

const std::string dash = "\xE2\x80\x94";
const std::string driver = std::string(KINETTO_BUILD_DIR) + "/tests/play_sequence_driver";

std::vector<std::string> writeFrames(const TempDir& dir, int count, int width, int height) {
    std::vector<std::string> paths;
    for (int i = 1; i <= count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "shot_%04d.png", i);
        paths.push_back(dir.file(name));
        EXPECT_TRUE(writePng(paths.back(), solidImage(width, height, 200, 120, 40), 3));
    }
    return paths;
}

void closeAndExpectCleanExit(WindowId window, Process& viewer) {
    requestClose(window);
    EXPECT_EQ(waitForExit(viewer), 0) << describe(viewer);
}

}  // namespace

// `kinetto shot_0001.png` run inside the folder offered one frame, no size, and an Accept that
// did nothing.
TEST(HardInputs, ABareFileNameOpensTheSequenceOfTheCurrentFolder) {
    REQUIRE_DISPLAY();
    TempDir dir;
    writeFrames(dir, 3, 640, 360);
    const std::string before = std::filesystem::current_path().string();
    ASSERT_EQ(chdir(dir.path.c_str()), 0);
    Process viewer = startViewer({"shot_0001.png"});  // the viewer starts in this folder
    ASSERT_EQ(chdir(before.c_str()), 0);

    auto window = waitForWindow(viewer, "^Open " + dash + " shot_0001\\.png$");
    ASSERT_TRUE(window) << describe(viewer);
    waitForSize(*window, 320, 322);
    pressKeys(*window, "Return");
    Geometry g = waitForSize(*window, 640, 472);  // frame 0 and the panel of a sequence
    EXPECT_EQ(g.width, 640);
    EXPECT_EQ(g.height, 472);
    std::string playing = "^Kinetto " + dash + " shot_####\\.png / 3f$";
    EXPECT_TRUE(matchesWhole(waitForTitle(*window, playing), playing)) << windowTitle(*window);
    closeAndExpectCleanExit(*window, viewer);
}

// When frame 0 did not decode, the window stayed at the Open dialog's size and the sequence
// played as thumbnails in it. The first frame the loading pass decodes sizes the window.
TEST(HardInputs, WhenFrameZeroDoesNotDecodeTheFirstFrameThatDoesSizesTheWindow) {
    REQUIRE_DISPLAY();
    TempDir dir;
    std::vector<std::string> frames = writeFrames(dir, 6, 700, 300);
    writeFile(frames[0], "not an image");
    Process viewer = startProgram(driver, frames);
    auto window = waitForWindow(viewer, "^Kinetto " + dash + " shot_####\\.png / 6f$");
    ASSERT_TRUE(window) << describe(viewer);
    Geometry g = waitForSize(*window, 700, 412);
    EXPECT_EQ(g.width, 700);
    EXPECT_EQ(g.height, 412);
    // The frames fill the area above the panel at their own size, not reduced to a thumbnail.
    bool filled = false;
    for (int look = 0; look < 100 && !filled; ++look) {
        Screenshot shot = screenshot(*window);
        filled =
            shot.valid() && shot.width == 700 && shot.at(5, 5).r > 180 && shot.at(694, 294).r > 180;
        if (!filled) sleepSeconds(0.1);
    }
    EXPECT_TRUE(filled);
    closeAndExpectCleanExit(*window, viewer);
}
