// The viewer as users run it: under a window manager (title bar, frame, work area), which
// ./test starts on a display of its own and names in KINETTO_WM_DISPLAY.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/fixtures.h"
#include "tests/support/patterns.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_harness.h"
#include "tests/support/xdnd_source.h"

namespace {

const std::string dash = "\xE2\x80\x94";

// Every program and tool of the harness reads DISPLAY, so pointing it at the managed display
// moves the whole test there.
#define REQUIRE_WINDOW_MANAGER()                                                     \
    do {                                                                             \
        const char* managed = std::getenv("KINETTO_WM_DISPLAY");                     \
        if (!managed || !*managed)                                                   \
            GTEST_SKIP() << "no display with a window manager (KINETTO_WM_DISPLAY)"; \
        setenv("DISPLAY", managed, 1);                                               \
    } while (0)

// `count` copies of one solid frame, shot_0001.png ... : the first is written, the rest are
// links to it, so a long sequence of large frames costs one encode.
std::vector<std::string> writeSequence(const TempDir& dir, int count, int width, int height) {
    std::vector<std::string> paths;
    for (int i = 1; i <= count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "shot_%04d.png", i);
        paths.push_back(dir.file(name));
        if (i == 1)
            EXPECT_TRUE(writePng(paths[0], solidImage(width, height, 200, 120, 40), 3));
        else
            std::filesystem::create_hard_link(paths[0], paths.back());
    }
    return paths;
}

// Opens `first` and accepts the Open dialog; the viewer's window once its title names the
// sequence.
std::optional<WindowId> openAndAccept(Process& viewer, const std::string& first, int count) {
    auto dialog = waitForWindow(viewer, "^Open " + dash + " shot_0001\\.png$");
    if (!dialog) return std::nullopt;
    waitForSettledGeometry(*dialog);
    pressKeys(*dialog, "Return");
    (void)first;
    std::string title = "^Kinetto " + dash + " shot_.*/ " + std::to_string(count) + "f$";
    std::string seen = waitForTitle(*dialog, title);
    if (!matchesWhole(seen, title)) return std::nullopt;
    return dialog;
}

// The window, its frame included, lies inside the work area.
void expectInsideWorkArea(const Geometry& g, const Decorations& d, const Geometry& work,
                          const std::string& what) {
    EXPECT_GE(g.x - d.left, work.x) << what;
    EXPECT_GE(g.y - d.top, work.y) << what;
    EXPECT_LE(g.x + g.width + d.right, work.x + work.width) << what;
    EXPECT_LE(g.y + g.height + d.bottom, work.y + work.height) << what;
}

// The window, its frame included, is centred in the work area (to a unit of rounding).
void expectCentredInWorkArea(const Geometry& g, const Decorations& d, const Geometry& work) {
    EXPECT_NEAR(g.x - d.left - work.x, work.x + work.width - (g.x + g.width + d.right), 1);
    EXPECT_NEAR(g.y - d.top - work.y, work.y + work.height - (g.y + g.height + d.bottom), 1);
}

}  // namespace

// A 1080p frame gave a window 1092 high at y = -6 on a 1080-line screen; under a title bar the
// panel's timeline row lay below the screen's edge. Portrait and 4K frames did the same.
TEST(WindowManager, LargeFramesGiveAWindowInsideTheScreenWithThePanelShowing) {
    REQUIRE_WINDOW_MANAGER();
    struct Case {
        int width, height;
    };
    for (Case c : {Case{1920, 1080}, Case{1080, 1920}, Case{3840, 2160}}) {
        const std::string what = std::to_string(c.width) + " x " + std::to_string(c.height);
        SCOPED_TRACE(what);
        TempDir dir;
        std::vector<std::string> paths = writeSequence(dir, 2, c.width, c.height);
        Process viewer = startViewer({paths[0]});
        auto window = openAndAccept(viewer, paths[0], 2);
        ASSERT_TRUE(window) << describe(viewer);
        // The window manager moves and resizes in steps; look once it has settled.
        Geometry g = waitForSettledGeometry(*window);
        Decorations d = windowDecorations(*window);
        EXPECT_GT(d.top, 0) << "no title bar: is the window manager running?";
        expectInsideWorkArea(g, d, workArea(), what);
        EXPECT_GT(g.height, 112 + 100) << "the panel and a picture above it";
        // The bottom row of the panel is the panel's own colour, not the screen behind it, once
        // the viewer has drawn at its new size (a loaded machine draws a 4K frame slowly).
        auto panelBrightness = [&](const Screenshot& s) {
            Screenshot::Rgb p = s.at(g.width / 2, g.height - 2);
            return p.r + p.g + p.b;
        };
        Screenshot shot = waitForScreenshot(*window, [&](const Screenshot& s) {
            return s.valid() && s.width == g.width && s.height == g.height &&
                   panelBrightness(s) < 3 * 100;
        });
        ASSERT_TRUE(shot.valid());
        EXPECT_LT(panelBrightness(shot), 3 * 100) << "the panel is dark";
        requestClose(*window);
        EXPECT_EQ(waitForExit(viewer), 0) << describe(viewer);
    }
}

// Frames that fit keep the sizes they always had; the window is centred in the work area.
TEST(WindowManager, SmallFramesKeepTheirWindowSizeCentredInTheWorkArea) {
    REQUIRE_WINDOW_MANAGER();
    TempDir dir;
    std::vector<std::string> paths = writeSequence(dir, 3, 300, 200);
    Process viewer = startViewer({paths[0]});
    auto window = openAndAccept(viewer, paths[0], 3);
    ASSERT_TRUE(window) << describe(viewer);
    Geometry g = waitForSize(*window, 600, 312);
    g = waitForSettledGeometry(*window);
    EXPECT_EQ(g.width, 600);
    EXPECT_EQ(g.height, 312);
    expectCentredInWorkArea(g, windowDecorations(*window), workArea());
    requestClose(*window);
    EXPECT_EQ(waitForExit(viewer), 0) << describe(viewer);
}

// A file dropped on a large viewer shrank the window to the dialog's size around its old top
// left corner: the size lands later under a window manager, and centring read the old one.
TEST(WindowManager, TheOpenDialogIsCentredAfterADropAndWhenSingleChangesItsHeight) {
    REQUIRE_WINDOW_MANAGER();
    TempDir dir;
    std::vector<std::string> paths = writeSequence(dir, 2, 1920, 1080);
    Process viewer = startViewer({paths[0]});
    auto window = openAndAccept(viewer, paths[0], 2);
    ASSERT_TRUE(window) << describe(viewer);
    waitForSettledGeometry(*window);
    ASSERT_TRUE(dropUris(*window, {fileUri(paths[1])}, 200, 200));

    const Geometry work = workArea();
    auto expectDialogCentred = [&](int outerHeight) {
        Decorations d = windowDecorations(*window);
        Geometry g;
        waitUntil([&] {
            g = windowGeometry(*window);
            return g.width + d.left + d.right == 320 && g.height + d.top + d.bottom == outerHeight;
        });
        g = waitForSettledGeometry(*window);
        EXPECT_EQ(g.width + d.left + d.right, 320);
        EXPECT_EQ(g.height + d.top + d.bottom, outerHeight);
        expectCentredInWorkArea(g, d, work);
    };
    expectDialogCentred(322);
    // Input Type: Single, from the combo at the top of the dialog.
    const int middle = windowGeometry(*window).width / 2;
    clickAt(*window, middle, 43);
    Screenshot listed = waitForScreenshot(*window, [&](const Screenshot& s) {
        return s.valid() && s.at(middle, 80).r > 200;  // the light list under the combo
    });
    ASSERT_GT(listed.at(middle, 80).r, 200) << "the Input Type list did not open";
    clickAt(*window, middle, 80);
    expectDialogCentred(230);
    requestClose(*window);
    EXPECT_EQ(waitForExit(viewer), 0) << describe(viewer);
}

// The keyboard was dead for the whole loading pass, Ctrl+Q included: minutes for a long or
// heavy sequence. Space pauses the pass as the play button does, and Ctrl+Q quits at once,
// also with large frames still being decoded.
TEST(WindowManager, SpacePausesAndCtrlQQuitsDuringASlowLoadingPass) {
    REQUIRE_WINDOW_MANAGER();
    TempDir dir;
    const int count = 200;
    std::vector<std::string> paths = writeSequence(dir, count, 3840, 2160);
    const std::string playing = "^Kinetto " + dash + " shot_####\\.png / 200f$";
    const std::string paused = "^Kinetto " + dash + " shot_\\d{4}\\.png / 200f$";

    Process viewer = startViewer({paths[0]});
    auto window = openAndAccept(viewer, paths[0], count);
    ASSERT_TRUE(window) << describe(viewer);
    ASSERT_TRUE(matchesWhole(waitForTitle(*window, playing), playing));
    pressKeys(*window, "space");
    std::string title = waitForTitle(*window, paused);
    EXPECT_TRUE(matchesWhole(title, paused)) << title;
    pressKeys(*window, "space");  // the pass goes on
    title = waitForTitle(*window, playing);
    EXPECT_TRUE(matchesWhole(title, playing)) << title;

    pressQuitKeys(*window, "ctrl+q", KeyRoute::typed);
    EXPECT_EQ(waitForExit(viewer), 0) << describe(viewer);
}
