// The shell's plain rules: the window geometry, the presses' times.
#include <gtest/gtest.h>

#include <cstdint>

#include "app/window.h"
#include "shell/press_times.h"
#include "ui/control_panel.h"

TEST(OpenDialogWindow, OuterSizeIncludesTheFrameUnlessItLeavesTooLittle) {
    struct Case {
        FrameExtents frame;
        bool sequence;
        int width, height;
    };
    const Case cases[] = {
        {{0, 0, 0, 0}, true, 320, 322},    {{0, 0, 0, 0}, false, 320, 230},
        {{4, 28, 4, 4}, true, 312, 290},   {{4, 28, 4, 4}, false, 312, 198},
        {{41, 20, 40, 4}, true, 320, 290},  // 320 - 81 < 240
        {{0, 111, 0, 0}, false, 320, 198},  // 230 - 111 < 120
        {{0, 110, 0, 0}, false, 320, 120},  // exactly 120 is acceptable
        {{40, 0, 40, 0}, true, 240, 322},   // exactly 240 is acceptable
    };
    for (const Case& c : cases) {
        WindowRect r = openDialogClientSize(c.frame, c.sequence);
        EXPECT_EQ(r.width, c.width);
        EXPECT_EQ(r.height, c.height);
    }
}

TEST(CenterWindow, CentresTheWholeWindowTruncatingTowardZero) {
    const ScreenArea screen{0, 0, 1920, 1080};
    WindowRect r = centeredClientRect(320, 322, {0, 0, 0, 0}, screen);
    EXPECT_EQ(r.x, 800);
    EXPECT_EQ(r.y, 379);
    r = centeredClientRect(312, 290, {4, 28, 4, 4}, screen);
    EXPECT_EQ(r.x, 4 + (1920 - 8 - 312) / 2);
    EXPECT_EQ(r.y, 28 + (1080 - 32 - 290) / 2);
    r = centeredClientRect(2001, 1200, {0, 0, 0, 0}, screen);  // larger than the screen
    EXPECT_EQ(r.x, -40);
    EXPECT_EQ(r.y, -60);
    // A work area that leaves out a task bar along the top: centred in what is left.
    r = centeredClientRect(320, 322, {0, 0, 0, 0}, {0, 30, 1920, 1050});
    EXPECT_EQ(r.x, 800);
    EXPECT_EQ(r.y, 30 + (1050 - 322) / 2);
}

TEST(ActivatedWindow, SizedToFrameZeroWithinTheScreen) {
    struct Case {
        int fw, fh, count, x, y, width, height;
    };
    const Case cases[] = {
        {300, 200, 100, 660, 384, 600, 312},  // 200 + 112 panel
        {300, 200, 1, 660, 390, 600, 300},    // 200 + 50 is below 300
        {4000, 3000, 100, 20, -6, 1880,
         1092},  // reduced to 1880 wide; may be taller than the screen
        {1920, 1080, 10, 20, -6, 1880, 1092},  // 1920 > 1880: reduced; height min(980, 1057.5)
        {1280, 720, 96, 320, 124, 1280, 832},
    };
    for (const Case& c : cases) {
        WindowRect r = activatedWindowRect(c.fw, c.fh, c.count, 1920, 1080);
        EXPECT_EQ(r.x, c.x) << c.fw;
        EXPECT_EQ(r.y, c.y) << c.fw;
        EXPECT_EQ(r.width, c.width) << c.fw;
        EXPECT_EQ(r.height, c.height) << c.fw;
    }
}

// A 1080p frame, the most common render size, gave a window 1092 high at y = -6 on a 1080-line
// screen, and a window manager's title bar pushed the timeline row off the bottom. The whole
// window now lies in the work area, the picture scaled down in its own shape; frames that fit
// keep the sizes above.
TEST(ActivatedWindow, TheWholeWindowFitsTheWorkArea) {
    struct Case {
        const char* what;
        int fw, fh, count;
        ScreenArea work;
        FrameExtents frame;
        WindowRect expected;
    };
    const ScreenArea screen{0, 0, 1920, 1080};
    const FrameExtents none{0, 0, 0, 0}, decorated{1, 23, 1, 4};
    const Case cases[] = {
        {"small keeps its size", 300, 200, 100, screen, none, {660, 384, 600, 312}},
        {"small single image", 300, 200, 1, screen, none, {660, 390, 600, 300}},
        {"small, decorated",
         300,
         200,
         100,
         screen,
         decorated,
         {660, 23 + (1053 - 312) / 2, 600, 312}},
        {"small under a top bar", 300, 200, 100, {0, 30, 1920, 1050}, none, {660, 399, 600, 312}},
        {"720p fits", 1280, 720, 96, screen, decorated, {320, 23 + (1053 - 832) / 2, 1280, 832}},
        // 968 rows of picture above the panel: 1920 * 968 / 1080 = 1720.9 columns.
        {"1080p", 1920, 1080, 10, screen, none, {100, 0, 1720, 1080}},
        {"1080p, decorated", 1920, 1080, 10, screen, decorated, {124, 23, 1672, 1053}},
        {"portrait 1080 x 1920", 1080, 1920, 10, screen, decorated, {660, 23, 600, 1053}},
        {"4K", 3840, 2160, 120, screen, decorated, {124, 23, 1672, 1053}},
        {"wide but fits", 8000, 1000, 10, screen, decorated, {20, 376, 1880, 347}},
    };
    for (const Case& c : cases) {
        WindowRect r = fittedWindowRect(c.fw, c.fh, c.count, 1920, 1080, c.work, c.frame);
        EXPECT_EQ(r.x, c.expected.x) << c.what;
        EXPECT_EQ(r.y, c.expected.y) << c.what;
        EXPECT_EQ(r.width, c.expected.width) << c.what;
        EXPECT_EQ(r.height, c.expected.height) << c.what;
        // Frame included, inside the work area.
        EXPECT_GE(r.x - c.frame.left, c.work.x) << c.what;
        EXPECT_GE(r.y - c.frame.top, c.work.y) << c.what;
        EXPECT_LE(r.x + r.width + c.frame.right, c.work.x + c.work.width) << c.what;
        EXPECT_LE(r.y + r.height + c.frame.bottom, c.work.y + c.work.height) << c.what;
    }
}

TEST(ActivatedWindow, TheSmallestViewerKeepsThePanelsFirstRowWhole) {
    // The panel's content is the window less its padding on each side. At the least width the
    // first row stands at its least inset from the window's edge and still ends inside it.
    const float content = static_cast<float>(minimumViewerSize(10).width) - 2 * panelPaddingX;
    EXPECT_EQ(panelRowStartX(content), panelRowLeastInset);
    EXPECT_LE(panelRowStartX(content) + panelFirstRowWidth, content);
    EXPECT_EQ(minimumViewerSize(1).width, minimumViewerSize(10).width);
    EXPECT_EQ(minimumViewerSize(10).height, 113);
    EXPECT_EQ(minimumViewerSize(1).height, 51);
}

TEST(PanelHeight, ScalesWithTheFramebufferRoundingHalvesAway) {
    EXPECT_EQ(scaledPanelHeight(112, 800, 800), 112);
    EXPECT_EQ(scaledPanelHeight(112, 1600, 800), 224);
    EXPECT_EQ(scaledPanelHeight(50, 3, 2), 75);
    EXPECT_EQ(scaledPanelHeight(50, 101, 200), 25);  // 25.25
    EXPECT_EQ(scaledPanelHeight(50, 201, 400), 25);  // 25.125
    EXPECT_EQ(scaledPanelHeight(112, 5, 448), 1);    // 1.25
    EXPECT_EQ(scaledPanelHeight(50, 1, 100), 1);     // 0.5 rounds away from zero
    EXPECT_EQ(scaledPanelHeight(112, 500, 0), 112);  // no window height: ratio 1
}

// The presses are handed their stamps in the order they were read, each button its own (GLFW's
// 0 left, 1 right, 2 middle; X's 1 left, 3 right, 2 middle, 4 to 7 the wheel), and the clock
// runs on across the wrap of the server's 32-bit time.
TEST(PressTimes, EachPressTakesItsOwnStampAcrossTheServersWrap) {
    PressStamps stamps;
    const uint32_t beforeWrap = 0xFFFFFF00u;  // 256 ms before the wrap
    notePressRead(stamps, 1, beforeWrap);
    notePressRead(stamps, 4, beforeWrap + 50);  // the wheel: never handed to the press handler
    notePressRead(stamps, 3, beforeWrap + 100);
    notePressRead(stamps, 1, beforeWrap + 400);  // 144 ms after the wrap
    EXPECT_EQ(takePressMs(stamps, 0, 5000), 5000) << "the first press sets the clock";
    EXPECT_EQ(takePressMs(stamps, 1, 9000), 5100);
    EXPECT_EQ(takePressMs(stamps, 0, 9000), 5400);

    // A press read but never handled (a filtered event) is skipped by the next of another button
    // and forgotten once the events read are handled.
    notePressRead(stamps, 2, 600);
    notePressRead(stamps, 1, 700);
    EXPECT_EQ(takePressMs(stamps, 0, 9000), 5400 + (700 - 144));
    notePressRead(stamps, 1, 800);
    forgetUnhandledPresses(stamps);
    EXPECT_EQ(takePressMs(stamps, 0, 9100), 9100) << "its stamp went with the unhandled";
}

// When the stamps stop arriving (the window system's hook displaced), a press happened when it
// was handled: with the last stamp read, every click after the first would read as the second
// half of a double-click. The clock starts again at the next stamped press and never runs back.
TEST(PressTimes, PressesWithoutStampsTakeTheirHandlingTime) {
    PressStamps stamps;
    notePressRead(stamps, 1, 1000);
    EXPECT_EQ(takePressMs(stamps, 0, 5000), 5000);
    EXPECT_EQ(takePressMs(stamps, 0, 6000), 6000);
    EXPECT_EQ(takePressMs(stamps, 0, 7000), 7000);
    notePressRead(stamps, 1, 1100);  // stamped again, though long after the last stamp
    notePressRead(stamps, 1, 1300);
    EXPECT_EQ(takePressMs(stamps, 0, 7500), 7500);
    EXPECT_EQ(takePressMs(stamps, 0, 7600), 7700);
}
