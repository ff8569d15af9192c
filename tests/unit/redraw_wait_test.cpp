// The loop's rule for sleeping: poll while a window frame is owed, otherwise sleep until the
// next due frame or the GUI's next change, and without limit when neither will come.
#include "shell/redraw.h"

#include <gtest/gtest.h>

#include <limits>

namespace {
constexpr double never = std::numeric_limits<double>::infinity();
}

TEST(EventWait, PollsWhenOwedSleepsUntilTheEarlierChangeOrForAnEvent) {
    struct Case {
        bool owed;
        double nowMs, dueMs, guiSeconds, expected;
    };
    const Case cases[] = {
        {true, 1000, never, never, 0},        // a frame is owed: no sleeping at all
        {true, 1000, 1500, 0.2, 0},
        {false, 1000, never, never, never},   // paused, still image, dialog at rest
        {false, 1000, 1033.5, never, 0.0335},  // playing: until the next frame is due
        {false, 1000, 1000, never, 0},        // loading pass: a frame every turn
        {false, 1000, 990, never, 0},         // already late
        {false, 1000, never, 0.4, 0.4},       // a text cursor blinks in 0.4 s
        {false, 1000, 1100, 0.4, 0.1},
        {false, 1000, 1500, 0.2, 0.2},
        {false, 1000, never, -0.1, 0},        // the blink is overdue
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(eventWaitSeconds(c.owed, c.nowMs, c.dueMs, c.guiSeconds), c.expected)
            << c.owed << " " << c.dueMs << " " << c.guiSeconds;
}

TEST(EventWait, TextCursorBlinkFollowsTheGuiTimer) {
    struct Case {
        float timer;
        double expected;
    };
    const Case cases[] = {
        {-0.3f, 1.1},  // just typed: shown until the timer passes 0.8
        {0.0f, 0.8},  {0.5f, 0.3},  {0.8f, 0.0},  // shown for the first 0.8 s
        {1.0f, 0.2},                               // hidden until 1.2
        {1.3f, 0.7},                               // the next period
    };
    for (const Case& c : cases)
        EXPECT_NEAR(cursorBlinkSeconds(c.timer), c.expected, 1e-6) << c.timer;
}
