// Opening a sequence as a user does: the viewer starts on one file, shows the Open dialog, and
// Enter loads and plays the frames. Every frame is one flat colour that names its position in
// the sequence, so a screenshot tells which frame is on screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>

#include "tests/support/fixtures.h"
#include "tests/support/patterns.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_harness.h"

namespace {

const std::string dash = "\xE2\x80\x94";  // the em dash of the titles

// Frame i (0-based position in the sequence) is red 4i + 2, green 128, blue 251 - 4i.
TestImage frameImage(int index, int width, int height) {
    return solidImage(width, height, static_cast<uint8_t>(4 * index + 2), 128,
                      static_cast<uint8_t>(251 - 4 * index));
}

std::optional<int> frameShownAt(const Screenshot& shot, int x, int y) {
    if (!shot.valid()) return std::nullopt;
    Screenshot::Rgb c = shot.at(x, y);
    int index = c.r / 4;
    bool matches = std::abs(c.r - (4 * index + 2)) <= 2 && std::abs(c.g - 128) <= 2 &&
                   std::abs(c.b - (251 - 4 * index)) <= 2;
    return matches ? std::optional<int>(index) : std::nullopt;
}

// shot_0001.png ... in `dir`, `count` frames of width x height.
void writeSequence(const TempDir& dir, int count, int width, int height) {
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "shot_%04d.png", i + 1);
        ASSERT_TRUE(writePng(dir.file(name), frameImage(i, width, height)));
    }
}

bool near(Screenshot::Rgb c, int r, int g, int b) {
    return std::abs(c.r - r) <= 3 && std::abs(c.g - g) <= 3 && std::abs(c.b - b) <= 3;
}

std::string rgbText(Screenshot::Rgb c) {
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

// The dialog's controls in window coordinates for the 320-wide window: the column starts at
// x0 = 320 / 2 - 110 = 50. Points lie inside a control, clear of its text and border.
struct Point {
    int x, y;
};
constexpr Point typeCombo{200, 43}, sizeCombo{100, 99}, stepCombo{210, 99};
constexpr Point inField{89, 128}, background{5, 5};
constexpr Point acceptInSequence{100, 230}, acceptInSingle{100, 134};
// The second item of a combo's list, which opens below the combo: the first item's row lies
// just under the combo, the second one row (13-pixel text plus spacing) further down.
constexpr Point typeSecondItem{200, 80}, sizeSecondItem{100, 138}, stepSecondItem{210, 138};

// The window is mapped before its first frame is drawn: looks wait for a known pixel.
Screenshot waitForColour(WindowId window, Point p, int r, int g, int b) {
    return waitForScreenshot(window,
                             [&](const Screenshot& s) { return near(s.at(p.x, p.y), r, g, b); });
}

std::optional<int> waitForAnyFrame(WindowId window, Point p) {
    return frameShownAt(
        waitForScreenshot(
            window, [&](const Screenshot& s) { return frameShownAt(s, p.x, p.y).has_value(); }),
        p.x, p.y);
}

// Opens a combo's list, waits until it is drawn over the item's place, clicks the item and
// waits until the list has gone from there.
void choose(WindowId window, Point combo, Point item) {
    Screenshot closed = screenshot(window);
    ASSERT_TRUE(closed.valid());
    Screenshot::Rgb before = closed.at(item.x, item.y);
    clickAt(window, combo.x, combo.y);
    Screenshot open = waitForScreenshot(window, [&](const Screenshot& s) {
        return !near(s.at(item.x, item.y), before.r, before.g, before.b);
    });
    Screenshot::Rgb listed = open.at(item.x, item.y);
    ASSERT_FALSE(near(listed, before.r, before.g, before.b)) << "the list never opened";
    clickAt(window, item.x, item.y);
    waitForScreenshot(window, [&](const Screenshot& s) {
        return !near(s.at(item.x, item.y), listed.r, listed.g, listed.b);
    });
}

class OpenTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!haveDisplay()) GTEST_SKIP() << "no X display (DISPLAY unset)";
    }

    // Starts the viewer on `args` and waits for the Open dialog titled for `fileName`.
    std::optional<WindowId> startOnDialog(const std::vector<std::string>& args,
                                          const std::string& fileName) {
        viewer.emplace(startViewer(args));
        std::optional<WindowId> window = waitForWindow(*viewer, "^Open");
        if (!window) return window;
        std::string wanted = "^Open " + dash + " " + regexQuote(fileName) + "$";
        EXPECT_TRUE(matchesWhole(waitForTitle(*window, wanted), wanted)) << windowTitle(*window);
        return window;
    }

    void closeAndExpectCleanExit(WindowId window) {
        requestClose(window);
        EXPECT_EQ(waitForExit(*viewer), 0) << readStderr(*viewer);
    }

    TempDir dir;
    std::optional<Process> viewer;
};

}  // namespace

TEST_F(OpenTest, DialogThenEnterResizesToFrameZeroAndPlaysTheFramesInOrder) {
    const int count = 60;
    writeSequence(dir, count, 640, 360);
    std::optional<WindowId> window = startOnDialog({dir.file("shot_0007.png")}, "shot_0007.png");
    ASSERT_TRUE(window) << readStderr(*viewer);
    EXPECT_EQ(waitForSize(*window, 320, 322).height, 322);

    // The dark dialog with light combos and the light Accept button. The background alone is
    // also the colour the window is cleared to before the dialog's controls are drawn.
    waitForColour(*window, background, 45, 45, 48);
    Screenshot dialog = waitForColour(*window, typeCombo, 255, 255, 255);
    ASSERT_TRUE(dialog.valid());
    EXPECT_TRUE(near(dialog.at(background.x, background.y), 45, 45, 48))
        << rgbText(dialog.at(background.x, background.y));
    for (Point combo : {typeCombo, sizeCombo, stepCombo})
        EXPECT_TRUE(near(dialog.at(combo.x, combo.y), 255, 255, 255))
            << combo.x << "," << combo.y << ": " << rgbText(dialog.at(combo.x, combo.y));
    EXPECT_TRUE(near(dialog.at(inField.x, inField.y), 30, 30, 30))
        << rgbText(dialog.at(inField.x, inField.y));
    EXPECT_TRUE(near(dialog.at(acceptInSequence.x, acceptInSequence.y), 253, 253, 253))
        << rgbText(dialog.at(acceptInSequence.x, acceptInSequence.y));

    pressKeys(*window, "Return");
    // Frame 0 decides the window: 640 wide, 360 plus the 112-unit panel of a sequence.
    Geometry g = waitForSize(*window, 640, 472);
    EXPECT_EQ(g.width, 640);
    EXPECT_EQ(g.height, 472);
    std::string playing = "^Kinetto " + dash + " shot_####\\.png / 60f$";
    EXPECT_TRUE(matchesWhole(waitForTitle(*window, playing), playing)) << windowTitle(*window);

    // A frame of the sequence is on screen, and a while later another one: it plays. Order
    // and pace are the playback tests' to check, from the frames the program logs itself.
    std::optional<int> first = waitForAnyFrame(*window, {320, 180});
    ASSERT_TRUE(first) << "no frame of the sequence on screen";
    Screenshot later = waitForScreenshot(*window, [&](const Screenshot& s) {
        std::optional<int> frame = frameShownAt(s, 320, 180);
        return frame && *frame != *first;
    });
    EXPECT_TRUE(frameShownAt(later, 320, 180)) << "the picture is no frame of the sequence";
    EXPECT_NE(frameShownAt(later, 320, 180), first) << "playback does not move";
    closeAndExpectCleanExit(*window);
}

TEST_F(OpenTest, SingleOpensTheChosenFileAlone) {
    writeSequence(dir, 12, 640, 360);
    std::optional<WindowId> window = startOnDialog({dir.file("shot_0007.png")}, "shot_0007.png");
    ASSERT_TRUE(window) << readStderr(*viewer);
    waitForSize(*window, 320, 322);

    choose(*window, typeCombo, typeSecondItem);
    Geometry g = waitForSize(*window, 320, 230);
    ASSERT_EQ(g.height, 230) << "the Single layout's window";
    Screenshot single = waitForColour(*window, acceptInSingle, 253, 253, 253);
    EXPECT_TRUE(near(single.at(acceptInSingle.x, acceptInSingle.y), 253, 253, 253))
        << "Accept moves up: " << rgbText(single.at(acceptInSingle.x, acceptInSingle.y));
    EXPECT_TRUE(near(single.at(inField.x, inField.y), 45, 45, 48)) << "In is gone";

    pressKeys(*window, "Return");
    g = waitForSize(*window, 640, 410);  // 360 plus the 50-unit panel of a single image
    EXPECT_EQ(g.height, 410);
    std::string title = "^Kinetto " + dash + " shot_####\\.png / 1f$";
    EXPECT_TRUE(matchesWhole(waitForTitle(*window, title), title)) << windowTitle(*window);
    EXPECT_EQ(waitForAnyFrame(*window, {320, 180}), 6) << "the chosen file, not the first";
    closeAndExpectCleanExit(*window);
}

TEST_F(OpenTest, StepTwoAtHalfSizeOpensEverySecondFileSmaller) {
    writeSequence(dir, 40, 640, 360);
    std::optional<WindowId> window = startOnDialog({dir.file("shot_0001.png")}, "shot_0001.png");
    ASSERT_TRUE(window) << readStderr(*viewer);
    waitForSize(*window, 320, 322);

    choose(*window, sizeCombo, sizeSecondItem);
    choose(*window, stepCombo, stepSecondItem);
    pressKeys(*window, "Return");

    std::string title = "^Kinetto " + dash + " shot_####\\.png / 20f \\(size0\\.5 / step2\\)$";
    EXPECT_TRUE(matchesWhole(waitForTitle(*window, title), title)) << windowTitle(*window);
    // Frame 0 at half size is 320 x 180: the window takes its smallest size, 600 x 300.
    Geometry g = waitForSize(*window, 600, 300);
    EXPECT_EQ(g.width, 600);
    EXPECT_EQ(g.height, 300);
    std::set<int> shown;
    ASSERT_TRUE(waitForAnyFrame(*window, {300, 94}));
    for (int i = 0; i < 8; ++i) {
        std::optional<int> frame = frameShownAt(screenshot(*window), 300, 94);
        ASSERT_TRUE(frame);
        shown.insert(*frame);
    }
    for (int frame : shown) EXPECT_EQ(frame % 2, 0) << "file " << frame + 1 << " is not a step";
    closeAndExpectCleanExit(*window);
}

// The chosen file cannot be there: the dialog names it and offers Accept dimmed, and neither
// Enter nor a click on it does anything.
TEST_F(OpenTest, ADirectoryThatCannotBeListedLeavesTheDialogUp) {
    writeFile(dir.file("plain"), "a file where a directory should be");
    std::optional<WindowId> window =
        startOnDialog({dir.file("plain/shot_0001.png")}, "shot_0001.png");
    ASSERT_TRUE(window) << readStderr(*viewer);
    waitForSize(*window, 320, 322);
    // The button's light grey at the disabled alpha over the dialog's background.
    Screenshot dimmed = waitForColour(*window, acceptInSequence, 170, 170, 171);
    EXPECT_TRUE(near(dimmed.at(acceptInSequence.x, acceptInSequence.y), 170, 170, 171))
        << rgbText(dimmed.at(acceptInSequence.x, acceptInSequence.y));

    pressKeys(*window, "Return");
    clickAt(*window, acceptInSequence.x, acceptInSequence.y);
    // Input comes to the program in order: once the type list opened by a later click is drawn,
    // the key and the click on Accept have been handled.
    clickAt(*window, typeCombo.x, typeCombo.y);
    Screenshot listed = waitForColour(*window, typeSecondItem, 255, 255, 255);
    EXPECT_TRUE(near(listed.at(typeSecondItem.x, typeSecondItem.y), 255, 255, 255));
    pressKeys(*window, "Escape");
    EXPECT_TRUE(isRunning(*viewer));
    EXPECT_EQ(windowTitle(*window), "Open " + dash + " shot_0001.png");
    Geometry g = windowGeometry(*window);
    EXPECT_EQ(g.width, 320);
    EXPECT_EQ(g.height, 322);
    closeAndExpectCleanExit(*window);
}

TEST_F(OpenTest, APathWithSpacesAndQuotesReachesTheProgramWhole) {
    std::filesystem::create_directory(dir.file("my shots"));
    const std::string name = "it's a \"take\" 0001.png";
    const std::string path = dir.file("my shots/" + name);
    ASSERT_TRUE(writePng(path, frameImage(0, 640, 360)));
    ASSERT_TRUE(writePng(dir.file("my shots/it's a \"take\" 0002.png"), frameImage(1, 640, 360)));

    // As one argument, and split at its spaces as a shell without quoting would pass it.
    std::vector<std::vector<std::string>> commandLines = {
        {path}, {dir.file("my"), "shots/it's", "a", "\"take\"", "0001.png"}};
    for (const std::vector<std::string>& args : commandLines) {
        std::optional<WindowId> window = startOnDialog(args, name);
        ASSERT_TRUE(window) << readStderr(*viewer);
        pressKeys(*window, "Return");
        std::string title =
            "^Kinetto " + dash + " " + regexQuote("it's a \"take\" ####.png") + " / 2f$";
        EXPECT_TRUE(matchesWhole(waitForTitle(*window, title), title)) << windowTitle(*window);
        closeAndExpectCleanExit(*window);
    }
}
