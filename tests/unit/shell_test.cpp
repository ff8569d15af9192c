// The shell's plain rules: the window geometry.
#include <gtest/gtest.h>

#include "app/window.h"

TEST(OpenDialogWindow, OuterSizeIncludesTheFrameUnlessItLeavesTooLittle) {
    struct Case { FrameExtents frame; bool sequence; int width, height; };
    const Case cases[] = {
        {{0, 0, 0, 0}, true, 320, 322},
        {{0, 0, 0, 0}, false, 320, 230},
        {{4, 28, 4, 4}, true, 312, 290},
        {{4, 28, 4, 4}, false, 312, 198},
        {{41, 20, 40, 4}, true, 320, 290},   // 320 - 81 < 240
        {{0, 111, 0, 0}, false, 320, 198},   // 230 - 111 < 120
        {{0, 110, 0, 0}, false, 320, 120},   // exactly 120 is acceptable
        {{40, 0, 40, 0}, true, 240, 322},    // exactly 240 is acceptable
    };
    for (const Case& c : cases) {
        WindowRect r = openDialogClientSize(c.frame, c.sequence);
        EXPECT_EQ(r.width, c.width);
        EXPECT_EQ(r.height, c.height);
    }
}

TEST(CenterWindow, CentresTheWholeWindowTruncatingTowardZero) {
    WindowRect r = centeredClientRect(320, 322, {0, 0, 0, 0}, 1920, 1080);
    EXPECT_EQ(r.x, 800);
    EXPECT_EQ(r.y, 379);
    r = centeredClientRect(312, 290, {4, 28, 4, 4}, 1920, 1080);
    EXPECT_EQ(r.x, 4 + (1920 - 8 - 312) / 2);
    EXPECT_EQ(r.y, 28 + (1080 - 32 - 290) / 2);
    r = centeredClientRect(2001, 1200, {0, 0, 0, 0}, 1920, 1080);  // larger than the screen
    EXPECT_EQ(r.x, -40);
    EXPECT_EQ(r.y, -60);
}

TEST(ActivatedWindow, SizedToFrameZeroWithinTheScreen) {
    struct Case { int fw, fh, count, x, y, width, height; };
    const Case cases[] = {
        {300, 200, 100, 660, 384, 600, 312},     // 200 + 112 panel
        {300, 200, 1, 660, 390, 600, 300},       // 200 + 50 is below 300
        {4000, 3000, 100, 20, -6, 1880, 1092},   // reduced to 1880 wide; may be taller than the screen
        {1920, 1080, 10, 20, -6, 1880, 1092},    // 1920 > 1880: reduced; height min(980, 1057.5)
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

TEST(PanelHeight, ScalesWithTheFramebufferRoundingHalvesAway) {
    EXPECT_EQ(scaledPanelHeight(112, 800, 800), 112);
    EXPECT_EQ(scaledPanelHeight(112, 1600, 800), 224);
    EXPECT_EQ(scaledPanelHeight(50, 3, 2), 75);
    EXPECT_EQ(scaledPanelHeight(50, 101, 200), 25);   // 25.25
    EXPECT_EQ(scaledPanelHeight(50, 201, 400), 25);   // 25.125
    EXPECT_EQ(scaledPanelHeight(112, 5, 448), 1);     // 1.25
    EXPECT_EQ(scaledPanelHeight(50, 1, 100), 1);      // 0.5 rounds away from zero
    EXPECT_EQ(scaledPanelHeight(112, 500, 0), 112);   // no window height: ratio 1
}
