// A generated sequence opened in the running program: the window takes frame 0's size, the
// loading pass shows every frame in order, clocked playback shows the frame due on the
// viewer's clock and loops, and ONCE stops on the last frame naming its file. Order and pace
// come from the driver's log of the frames it drew; screenshots only confirm that the frame on
// screen is one it just logged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "tests/support/driver_log.h"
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
int frameShown(const Screenshot& shot) {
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

std::string listed(const std::vector<int>& frames) {
    std::string text;
    for (int f : frames) text += std::to_string(f) + " ";
    return text;
}

// The frame number clocked playback owes at `timeMs`, counted on from the anchor.
long long frameDue(const DriverLog::Anchor& anchor, double timeMs) {
    double elapsed = std::max(0.0, timeMs - anchor.timeMs);
    return anchor.frame + static_cast<long long>(elapsed * anchor.fps / 1000.0);
}

// Whether `s` shows a frame that fell due during its turn, under LOOP over 0 .. count - 1.
bool drawnWhenDue(const DriverLog& log, const DriverLog::Shown& s, int count) {
    if (s.anchorsBefore == 0) return false;
    const DriverLog::Anchor& anchor = log.anchors[s.anchorsBefore - 1];
    for (long long k = frameDue(anchor, s.turnStartMs); k <= frameDue(anchor, s.timeMs); ++k)
        if (k % count == s.frame) return true;
    return false;
}

// The frames a loading pass of `count` frames showed when each frame was decoded only once the
// one before it had been drawn (the driver's --decode-in-turn): every frame in its turn from 0,
// then the In frame (0), where the clock takes over. The last frame may give way to the In
// frame in the turn it arrives. Without the hold, frames decoded between two window frames are
// not all drawn, and a pass quicker than a window frame draws none but the first: the order
// would go unseen.
void expectEveryFrameInTurnThenIn(const std::vector<int>& shown, int count) {
    ASSERT_GE(shown.size(), static_cast<size_t>(count)) << listed(shown);
    ASSERT_LE(shown.size(), static_cast<size_t>(count) + 1) << listed(shown);
    for (size_t k = 0; k + 1 < shown.size(); ++k)
        EXPECT_EQ(shown[k], static_cast<int>(k)) << listed(shown);
    EXPECT_EQ(shown.back(), 0) << listed(shown);
}

}  // namespace

TEST(Playback, LoadsInOrderThenPlaysTheFrameDueAndLoops) {
    REQUIRE_DISPLAY();
    TempDir dir;
    const int count = 20;
    std::vector<std::string> paths = writeSequence(dir, count);
    Process viewer = startProgram(driver, withOptions({"--fps", "24", "--decode-in-turn"}, paths));
    auto window = waitForWindow(viewer, "^Kinetto — frame_####\\.png / 20f$");
    ASSERT_TRUE(window) << describe(viewer);

    // 320 x 200 on a larger screen: at least 600 wide, 200 + the 112-unit panel high, centred.
    expectCentredWindow(*window, 600, 312);

    DriverLog log = waitForLoaded(viewer);
    ASSERT_TRUE(log.anchor) << "the loading pass never handed over to the clock\n"
                            << describe(viewer);
    // The loading pass shows frames in order as they come, and hands over to the clock on the
    // In frame.
    std::vector<int> loading;
    for (const DriverLog::Shown& s : log.shown)
        if (s.timeMs <= *log.loadedMs) loading.push_back(s.frame);
    expectEveryFrameInTurnThenIn(loading, count);
    EXPECT_EQ(log.anchor->frame, 0);
    EXPECT_EQ(log.anchor->fps, 24);

    // Clocked playback until it has drawn half the frames and come back from the last to the
    // first, however many cycles a loaded machine takes for that (it skips frames as it falls
    // behind); each frame drawn is one that fell due during the turn that drew it, counted
    // from the anchor in force (the loop re-anchors at every wrap).
    std::vector<int> clocked;
    int wraps = 0;
    auto readClocked = [&] {
        log = readDriverLog(viewer);
        clocked.clear();
        wraps = 0;
        for (const DriverLog::Shown& s : log.shown) {
            if (s.anchorsBefore == 0) continue;  // the loading pass
            if (!clocked.empty() && s.frame < clocked.back()) ++wraps;
            clocked.push_back(s.frame);
        }
        return std::set<int>(clocked.begin(), clocked.end()).size() >= 10u && wraps >= 1;
    };
    EXPECT_TRUE(waitUntil(readClocked)) << "clocked frames: " << listed(clocked) << "\n"
                                        << describe(viewer);
    for (const DriverLog::Shown& s : log.shown) {
        if (s.anchorsBefore == 0) continue;
        EXPECT_TRUE(drawnWhenDue(log, s, count)) << "frame " << s.frame << " drawn in a turn from "
                                                 << s.turnStartMs << " to " << s.timeMs << " ms";
    }

    // What is on screen is a frame the driver drew while the screenshot was taken, or the one
    // on screen when it began.
    const size_t before = readDriverLog(viewer).shown.size();
    Screenshot shot = screenshot(*window);
    const std::vector<DriverLog::Shown> drawn = readDriverLog(viewer).shown;
    int onScreen = frameShown(shot);
    ASSERT_GE(onScreen, 0) << "no frame of the sequence on screen";
    std::vector<int> during;
    for (size_t i = before > 0 ? before - 1 : 0; i < drawn.size(); ++i)
        during.push_back(drawn[i].frame);
    EXPECT_NE(std::find(during.begin(), during.end(), onScreen), during.end())
        << onScreen << " is not among " << listed(during);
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
    ASSERT_TRUE(window) << describe(viewer);
    EXPECT_EQ(waitForTitle(*window, "^Kinetto — frame_0005\\.png / 6f$"),
              "Kinetto — frame_0005.png / 6f");
    DriverLog log = waitForLoaded(viewer);
    EXPECT_EQ(log.stoppedOn, 5);
    Screenshot shot =
        waitForScreenshot(*window, [](const Screenshot& s) { return frameShown(s) == 5; });
    EXPECT_EQ(frameShown(shot), 5);
    EXPECT_TRUE(isRunning(viewer));

    requestClose(*window);
    EXPECT_EQ(waitForExit(viewer), 0);
}

// The loading pass with decode workers: whatever their number, the frames come up in order, on
// the one thread that draws, and every frame is loaded.
TEST(Playback, TheLoadingPassShowsItsFramesInOrderWithOneWorkerOrSeveral) {
    REQUIRE_DISPLAY();
    TempDir dir;
    const int count = 48;
    std::vector<std::string> paths = writeSequence(dir, count);
    for (const char* workers : {"1", "4"}) {
        SCOPED_TRACE(std::string(workers) + " workers");
        setenv("KINETTO_DECODE_THREADS", workers, 1);
        Process viewer = startProgram(driver, withOptions({"--pause", "--decode-in-turn"}, paths));
        unsetenv("KINETTO_DECODE_THREADS");
        auto window = waitForWindow(viewer, "^Kinetto");
        ASSERT_TRUE(window) << describe(viewer);
        DriverLog log = waitForLoaded(viewer);
        ASSERT_EQ(log.stoppedOn, 0) << describe(viewer);
        expectEveryFrameInTurnThenIn(framesShown(log), count);
        requestClose(*window);
        EXPECT_EQ(waitForExit(viewer), 0);
    }
}

// A sequence larger than the memory budget: the workers decode just ahead of the playhead on
// every cycle while the main thread plays and evicts. It keeps playing and loops, and quits
// cleanly. ./test also runs this under ThreadSanitizer against the viewer's real loop.
TEST(Playback, ASequenceLargerThanTheBudgetKeepsPlayingWithItsWorkers) {
    REQUIRE_DISPLAY();
    TempDir dir;
    std::vector<std::string> paths = writeSequence(dir, 16);
    setenv("KINETTO_DECODE_THREADS", "2", 1);
    Process viewer = startProgram(driver, withOptions({"--budget-frames", "4"}, paths));
    unsetenv("KINETTO_DECODE_THREADS");
    auto window = waitForWindow(viewer, "^Kinetto");
    ASSERT_TRUE(window) << describe(viewer);
    waitForLoaded(viewer);
    // Two wraps of the loop, and more frames drawn than the cache holds twice over: frames went
    // through the workers and out of the cache again. A loaded machine skips frames as it
    // falls behind, and may take more cycles for that.
    std::vector<int> shown;
    const bool looped = waitUntil([&] {
        const DriverLog log = readDriverLog(viewer);
        shown = framesShown(log);
        return log.anchors.size() >= 3 && std::set<int>(shown.begin(), shown.end()).size() > 8u;
    });
    EXPECT_TRUE(looped) << listed(shown) << "\n" << describe(viewer);
    requestClose(*window);
    EXPECT_EQ(waitForExit(viewer), 0) << describe(viewer);
}
