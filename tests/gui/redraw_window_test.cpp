// The loop at rest in the real window: a paused sequence and a still image draw no window frame
// and take no turn while no event arrives, and a key press or a resize still redraws at once.
// The driver counts window frames and turns and prints them whenever they change.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/fixtures.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_harness.h"

namespace {

const std::string driver = std::string(KINETTO_BUILD_DIR) + "/tests/redraw_count_driver";

struct Counts {
    long long frames = -1, turns = -1;
    std::string phase;
    bool operator==(const Counts& o) const { return frames == o.frames && turns == o.turns; }
};

// The driver's last complete report.
Counts lastCounts(const Process& process) {
    std::string out = readWholeFile(process.stdoutPath);
    size_t end = out.rfind('\n');
    if (end == std::string::npos) return {};
    size_t start = out.rfind('\n', end - 1);
    std::string line = out.substr(start == std::string::npos ? 0 : start + 1, end);
    Counts c;
    char phase[16] = {};
    if (std::sscanf(line.c_str(), "frames=%lld turns=%lld phase=%15s", &c.frames, &c.turns,
                    phase) == 3)
        c.phase = phase;
    return c;
}

// Waits until the loop has reached `phase` and its counts have stood still for a second:
// the window's first events (map, expose, focus, the size activation gives) are behind it.
Counts waitUntilAtRest(const Process& process, const std::string& phase) {
    Counts last = lastCounts(process);
    int still = 0;
    for (int i = 0; i < 300 && still < 10; ++i) {
        sleepSeconds(0.1);
        Counts now = lastCounts(process);
        still = (now == last && now.phase == phase) ? still + 1 : 0;
        last = now;
    }
    return last;
}

Counts waitForMoreFrames(const Process& process, long long than) {
    Counts c = lastCounts(process);
    for (int i = 0; i < 200 && c.frames <= than; ++i) {
        sleepSeconds(0.05);
        c = lastCounts(process);
    }
    return c;
}

// Frame i is one flat colour whose red channel tells its index.
std::vector<std::string> writeFrames(const TempDir& dir, int count) {
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "rest_%04d.png", i);
        paths.push_back(dir.file(name));
        EXPECT_TRUE(writePng(paths.back(), solidImage(320, 200, static_cast<uint8_t>(20 + 50 * i),
                                                      90, 160),
                             3));
    }
    return paths;
}

// Waits until the pixel at (x, y) shows frame `index`; true when it does.
bool waitForFrameAt(WindowId window, int x, int y, int index) {
    for (int i = 0; i < 100; ++i) {
        Screenshot shot = screenshot(window);
        if (shot.valid()) {
            Screenshot::Rgb p = shot.at(x, y);
            if (std::abs(p.r - (20 + 50 * index)) <= 2 && std::abs(p.g - 90) <= 2) return true;
        }
        sleepSeconds(0.05);
    }
    return false;
}

void expectNoWorkForTwoSeconds(const Process& viewer, const std::string& phase) {
    Counts before = waitUntilAtRest(viewer, phase);
    ASSERT_EQ(before.phase, phase) << readWholeFile(viewer.stdoutPath);
    sleepSeconds(2);  // the measurement itself: nothing may happen in it
    Counts after = lastCounts(viewer);
    EXPECT_EQ(after.frames, before.frames) << "window frames drawn at rest";
    EXPECT_EQ(after.turns, before.turns) << "loop turns taken at rest";
}

}  // namespace

TEST(RedrawWindow, PausedViewerRestsUntilAKeyOrAResize) {
    REQUIRE_DISPLAY();
    TempDir dir;
    // ONCE: the loading pass, then playback stops on the last frame.
    Process viewer = startProgram(driver, [&] {
        std::vector<std::string> args{"--once"};
        for (const std::string& p : writeFrames(dir, 4)) args.push_back(p);
        return args;
    }());
    auto window = waitForWindow(viewer, "^Kinetto — rest_0003\\.png / 4f$");
    ASSERT_TRUE(window) << describe(viewer);
    // 600 x 312: the 320 x 200 frame fills the 200 rows above the panel, centred.
    waitForSize(*window, 600, 312);
    ASSERT_TRUE(waitForFrameAt(*window, 300, 100, 3));
    expectNoWorkForTwoSeconds(viewer, "paused");

    long long framesBefore = lastCounts(viewer).frames;
    pressKeys(*window, "Left");
    EXPECT_TRUE(waitForFrameAt(*window, 300, 100, 2)) << "Left did not show frame 2";
    EXPECT_GT(waitForMoreFrames(viewer, framesBefore).frames, framesBefore);

    framesBefore = lastCounts(viewer).frames;
    std::system(("xdotool windowsize " + std::to_string(*window) + " 800 512").c_str());
    EXPECT_EQ(waitForSize(*window, 800, 512).width, 800);
    EXPECT_GT(waitForMoreFrames(viewer, framesBefore).frames, framesBefore);
    // Refitted to the larger area and drawn: the image's centre moved with the window's.
    EXPECT_TRUE(waitForFrameAt(*window, 400, 200, 2)) << "the resized window was not redrawn";
    expectNoWorkForTwoSeconds(viewer, "paused");

    requestClose(*window);
    EXPECT_EQ(waitForExit(viewer), 0);
}

TEST(RedrawWindow, StillImageRestsWhileItPlaysItsOneFrame) {
    REQUIRE_DISPLAY();
    TempDir dir;
    Process viewer = startProgram(driver, writeFrames(dir, 1));
    auto window = waitForWindow(viewer, "^Kinetto — rest_####\\.png / 1f$");
    ASSERT_TRUE(window) << describe(viewer);
    // 600 x 300: the frame is centred in the 250 rows above the 50-row panel.
    ASSERT_TRUE(waitForFrameAt(*window, 300, 125, 0));
    // A single image under LOOP keeps playing its one frame.
    expectNoWorkForTwoSeconds(viewer, "playing");

    requestClose(*window);
    EXPECT_EQ(waitForExit(viewer), 0);
}

// A loaded machine may read a key's press and its release in one event call; the GUI, which
// looks at keys once a frame, must still see the key go down. Stopping the viewer while the
// key is struck puts both events in its queue together.
TEST(RedrawWindow, AKeyStrokeReadInOneEventCallStillReachesTheGui) {
    REQUIRE_DISPLAY();
    TempDir dir;
    std::vector<std::string> paths = writeFrames(dir, 3);
    Process viewer = startViewer({paths[0]});
    auto window = waitForWindow(viewer, "^Open — rest_0000\\.png$");
    ASSERT_TRUE(window) << describe(viewer);
    // The Open dialog is up once its Accept button shows.
    bool drawn = false;
    for (int i = 0; i < 100 && !drawn; ++i, sleepSeconds(0.05)) {
        Screenshot shot = screenshot(*window);
        drawn = shot.valid() && shot.at(100, 230).r >= 250 && shot.at(100, 230).b >= 250;
    }
    ASSERT_TRUE(drawn) << "no Open dialog";

    kill(viewer.pid, SIGSTOP);
    pressKeys(*window, "Return");
    kill(viewer.pid, SIGCONT);
    std::string title = waitForTitle(*window, "^Kinetto — rest_");
    EXPECT_EQ(title.rfind("Kinetto — rest_", 0), 0u) << "Enter was lost; the title is " << title;

    requestClose(*window);
    EXPECT_EQ(waitForExit(viewer), 0);
}
