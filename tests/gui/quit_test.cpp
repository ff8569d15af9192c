// Quitting as users do it: Ctrl+Q ends the viewer, whatever the GUI holds and whenever it comes,
// with the keys typed or sent to the window; and a key right after a click is not lost. How fast
// the process ends is measured from outside by bench/quit_bench; the bound here is only
// what a test on a loaded machine can rely on.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/fixtures.h"
#include "tests/support/patterns.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_harness.h"

namespace {

const std::string dash = "\xE2\x80\x94";

// The viewer must be gone by then; it takes a fraction of it.
constexpr double quitBoundSeconds = 5;

struct Point {
    int x, y;
};

const char* routeName(KeyRoute route) {
    return route == KeyRoute::typed ? "typed" : "sent to the window";
}

// Sixty copies of one 1080p frame, shot_0001.png ...: the first is written, the rest are links
// to it, so a loading pass of large frames costs one encode for all the tests.
class Quit : public ::testing::Test {
protected:
    static constexpr int count = 60;

    static void SetUpTestSuite() {
        dir = std::make_unique<TempDir>();
        for (int i = 1; i <= count; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "shot_%04d.png", i);
            if (i == 1)
                ASSERT_TRUE(writePng(dir->file(name), patternImage(1920, 1080), 3));
            else
                std::filesystem::create_hard_link(first(), dir->file(name));
        }
    }
    static void TearDownTestSuite() { dir.reset(); }
    static std::string first() { return dir->file("shot_0001.png"); }

    // The title while the sequence plays, its loading pass included.
    static std::string playingTitle() {
        return "^Kinetto " + dash + " shot_####\\.png / " + std::to_string(count) + "f$";
    }

    // Accepts the Open dialog; the window once the loading pass runs.
    static std::optional<WindowId> startLoadingPass(Process& viewer) {
        auto window = waitForWindow(viewer, "^Open " + dash + " shot_0001\\.png$");
        if (!window) return std::nullopt;
        pressKeys(*window, "Return");
        if (!matchesWhole(waitForTitle(*window, playingTitle()), playingTitle()))
            return std::nullopt;
        return window;
    }

    // The play button, which pauses while the frames load: the panel's second row is 54 units
    // above the window's bottom, its rows centred, the button 25 units left of the middle.
    static Point playButton(WindowId window) {
        const Geometry g = windowGeometry(window);
        return {g.width / 2 - 25, g.height - 54};
    }

    static inline std::unique_ptr<TempDir> dir;
};

// Clicks the Open dialog's In field, which a click without a drag turns into a text field with
// its number selected; whether it became one. The dialog's column starts 110 units left of the
// middle (x = 50 in the 320 units of a window without a frame).
bool startTypingIntoIn(WindowId dialog) {
    const int column = windowGeometry(dialog).width / 2 - 110;
    const Point field{column + 39, 128}, selection{column + 40, 132};
    auto fieldDrawn = [&](const Screenshot& s) {  // a neutral grey darker than the dialog
        Screenshot::Rgb c = s.at(field.x, field.y);
        return c.r == c.g && c.g == c.b && c.r < 44;
    };
    auto selected = [&](const Screenshot& s) {
        Screenshot::Rgb c = s.at(selection.x, selection.y);
        return c.b > c.r + 30;  // the selection's blue
    };
    // A click before the dialog's first frame is drawn would meet no field.
    if (!fieldDrawn(waitForScreenshot(dialog, fieldDrawn))) return false;
    clickAt(dialog, field.x, field.y);
    return selected(waitForScreenshot(dialog, selected));
}

}  // namespace

// A click on the pause button during the loading pass, then Ctrl+Q 0.2 s later: the viewer
// stayed open in 6 of 8 tries with the keys sent to the window and 3 of 4 typed, and only a
// second Ctrl+Q ended it. The key came between the GUI frame that saw the button released and
// the next one, while the GUI's capture flag, set as that frame began, still claimed the
// keyboard; a loaded machine, drawing a frame in a few hundred milliseconds, widens that gap.
TEST_F(Quit, OneCtrlQAfterAClickOnPauseEndsTheViewerAtAnyMomentOfTheLoadingPass) {
    REQUIRE_DISPLAY();
    for (double moment : {0.2, 1.0, 2.0}) {
        for (KeyRoute route : {KeyRoute::toWindow, KeyRoute::typed}) {
            SCOPED_TRACE(std::to_string(moment) + " s into the pass, keys " + routeName(route));
            Process viewer = startViewer({first()});
            auto window = startLoadingPass(viewer);
            ASSERT_TRUE(window) << describe(viewer);
            sleepSeconds(moment);
            const Point pause = playButton(*window);
            clickAt(*window, pause.x, pause.y);
            sleepSeconds(0.2);
            pressQuitKeys(*window, "ctrl+q", route);
            EXPECT_EQ(waitForExit(viewer, quitBoundSeconds), 0) << describe(viewer);
        }
    }
}

// The same gap, made certain: the pause button held a moment, so that the GUI has drawn frames
// with it held, then released with Space at once. Space came before the GUI had seen the
// release, and the capture flag, still claiming the keyboard, had it dropped: the pass stayed
// paused. The button and Space each toggle, so the pass plays on.
TEST_F(Quit, ASpaceRightAfterAClickOnPauseIsNotLost) {
    REQUIRE_DISPLAY();
    for (KeyRoute route : {KeyRoute::toWindow, KeyRoute::typed}) {
        SCOPED_TRACE(std::string("Space ") + routeName(route));
        Process viewer = startViewer({first()});
        auto window = startLoadingPass(viewer);
        ASSERT_TRUE(window) << describe(viewer);
        const Point pause = playButton(*window);
        holdMouseButtonAt(*window, pause.x, pause.y);
        sleepSeconds(0.3);
        releaseMouseButtonThenPress(*window, "space", route);
        sleepSeconds(1.0);  // both have been answered
        std::string title = waitForTitle(*window, playingTitle(), quitBoundSeconds);
        EXPECT_TRUE(matchesWhole(title, playingTitle())) << title;
        pressQuitKeys(*window, "ctrl+q", KeyRoute::typed);
        EXPECT_EQ(waitForExit(viewer, quitBoundSeconds), 0) << describe(viewer);
    }
}

// A text field being typed in keeps the letters, never the quit keys, and neither does a
// button held down: with the GUI claiming the keyboard Ctrl+Q did nothing at all.
TEST_F(Quit, CtrlAndSuperQQuitWhileTheGuiHoldsTheKeyboard) {
    REQUIRE_DISPLAY();
    for (const char* chord : {"ctrl+q", "super+q"}) {
        SCOPED_TRACE(std::string(chord) + " in the Open dialog's In field, typed into");
        Process viewer = startViewer({first()});
        auto dialog = waitForWindow(viewer, "^Open " + dash + " shot_0001\\.png$");
        ASSERT_TRUE(dialog) << describe(viewer);
        ASSERT_TRUE(startTypingIntoIn(*dialog)) << "In did not become a text field";
        typeText(*dialog, "2");
        pressQuitKeys(*dialog, chord, KeyRoute::typed);
        EXPECT_EQ(waitForExit(viewer, quitBoundSeconds), 0) << describe(viewer);
    }
    SCOPED_TRACE("ctrl+q with the pause button held down during the loading pass");
    Process viewer = startViewer({first()});
    auto window = startLoadingPass(viewer);
    ASSERT_TRUE(window) << describe(viewer);
    const Point pause = playButton(*window);
    holdMouseButtonAt(*window, pause.x, pause.y);
    sleepSeconds(0.5);  // the GUI has drawn frames with the button held
    pressQuitKeys(*window, "ctrl+q", KeyRoute::typed);
    EXPECT_EQ(waitForExit(viewer, quitBoundSeconds), 0) << describe(viewer);
    releaseMouseButton();
}
