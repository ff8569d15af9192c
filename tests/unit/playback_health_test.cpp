// The playback health figures on a clock the test controls: frames shown per second over the
// trailing second, and the panel's line.
#include "app/playback_health.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Notes a frame every `periodMs` from `firstMs` on, `count` of them, the k-th `lateMs(k)` late.
template <class Lateness>
double showFrames(PlaybackHealth& health, double firstMs, double periodMs, int count,
                  Lateness lateMs) {
    double at = firstMs;
    for (int k = 0; k < count; ++k) {
        at = firstMs + k * periodMs + lateMs(k);
        noteFrameShown(health, at);
    }
    return at;
}
double onTime(int) { return 0; }

}  // namespace

TEST(PlaybackHealth, FramesShownOverTheTrailingSecond) {
    struct Case {
        const char* what;
        double periodMs;
        int count;
        double readAfterLastMs;
        double fps;
    };
    const Case cases[] = {
        {"24 evenly over a second", 1000.0 / 24, 24, 0, 24},
        {"half a second after the start", 1000.0 / 24, 12, 0, 24},
        {"ten seconds at 60", 1000.0 / 60, 600, 0, 60},
        {"every other frame of 60", 1000.0 / 30, 90, 0, 30},
        {"read between frames", 1000.0 / 24, 100, 30, 24},
        {"one a second, read late", 1000, 5, 900, 1},
        {"nothing in the last second", 1000.0 / 24, 24, 1001, 0},
        {"more than the ring holds in a second", 1000.0 / 300, 600, 0, 300},
    };
    for (const Case& c : cases) {
        PlaybackHealth health;
        resetPlaybackHealth(health, 0);
        const double last = showFrames(health, c.periodMs, c.periodMs, c.count, onTime);
        EXPECT_NEAR(shownFramesPerSecond(health, last + c.readAfterLastMs), c.fps, 1e-6) << c.what;
    }
}

// A bare count of the frames in the last second read 25 at 24 fps whenever the frame a second
// back came a fraction of a millisecond later than the newest.
TEST(PlaybackHealth, FramesALittleLateStillReadTheirRate) {
    PlaybackHealth health;
    resetPlaybackHealth(health, 0);
    auto shownAt = [](int k) { return k * 1000.0 / 24 + (k % 5) * 0.1; };
    for (int k = 1; k <= 24; ++k) noteFrameShown(health, shownAt(k));
    for (int k = 25; k <= 96; ++k) {
        noteFrameShown(health, shownAt(k));
        EXPECT_STREQ(playbackHealthText(shownFramesPerSecond(health, shownAt(k)), 0).text,
                     "24.0 fps \xC2\xB7 0 dropped")
            << k;
    }
}

TEST(PlaybackHealth, AResetForgetsWhatWasShownAndDropped) {
    PlaybackHealth health;
    resetPlaybackHealth(health, 0);
    showFrames(health, 10, 10, 300, onTime);
    noteFramesDropped(health, 7);
    EXPECT_EQ(health.droppedFrames, 7);
    resetPlaybackHealth(health, 5000);
    EXPECT_EQ(health.droppedFrames, 0);
    EXPECT_EQ(shownFramesPerSecond(health, 5000), 0);
    // The first frame after the restart is measured from the restart, not from older frames.
    noteFrameShown(health, 5050);
    EXPECT_DOUBLE_EQ(shownFramesPerSecond(health, 5050), 20);
}

TEST(PlaybackHealth, TheLineThePanelShows) {
    struct Case {
        double fps;
        int64_t dropped;
        const char* text;
    };
    const Case cases[] = {
        {23.94, 0, "23.9 fps \xC2\xB7 0 dropped"},
        {24, 3, "24.0 fps \xC2\xB7 3 dropped"},
        {0, 0, "0.0 fps \xC2\xB7 0 dropped"},
        {119.96, 12345678901, "120.0 fps \xC2\xB7 12345678901 dropped"},
    };
    for (const Case& c : cases) EXPECT_STREQ(playbackHealthText(c.fps, c.dropped).text, c.text);
}

// The panel said 23.9 fps while about six frames a second reached the screen: bursts at full
// speed, then seconds without a frame, and the rate was that of the last burst. A wait longer
// than the frames' own interval now counts, and a second without a frame reads 0.
TEST(PlaybackHealth, AStallReadsLowerAndLowerAndASecondWithoutAFrameReadsZero) {
    PlaybackHealth health;
    resetPlaybackHealth(health, 0);
    const double period = 1000.0 / 24;
    const double last = showFrames(health, period, period, 48, onTime);  // two seconds at 24
    struct Reading {
        double afterLastMs;
        double low, high;
    };
    const Reading readings[] = {
        {period * 0.9, 24, 24},  // the next frame is not late yet
        {100, 22, 23.5},
        {500, 11, 13},
        {900, 2.5, 3.5},
        {999, 0.5, 1.5},
        {1000, 0, 0},
        {3000, 0, 0},
    };
    double before = 25;
    for (const Reading& r : readings) {
        const double fps = shownFramesPerSecond(health, last + r.afterLastMs);
        EXPECT_GE(fps, r.low - 1e-6) << r.afterLastMs;
        EXPECT_LE(fps, r.high + 1e-6) << r.afterLastMs;
        EXPECT_LE(fps, before) << "a longer wait never reads higher: " << r.afterLastMs;
        before = fps;
    }
}

// A stall changes the line with nothing else on screen changing: it is drawn again a few times a
// second while its figure falls, and no more once it reads 0.
TEST(PlaybackHealth, DuringAStallTheLineIsDrawnAgainAFewTimesASecond) {
    PlaybackHealth health;
    resetPlaybackHealth(health, 0);
    const double last = showFrames(health, 40, 40, 50, onTime);
    std::vector<double> redrawnAt;
    for (double t = last + 1; t < last + 3000; t += 1)
        if (healthLineNeedsRedraw(health, t)) redrawnAt.push_back(t);
    ASSERT_GE(redrawnAt.size(), 3u);
    EXPECT_LE(redrawnAt.size(), 5u);
    for (size_t i = 1; i < redrawnAt.size(); ++i) EXPECT_GE(redrawnAt[i] - redrawnAt[i - 1], 250);
    EXPECT_LE(redrawnAt.back(), last + 1250) << "0 is reached within a second and a quarter";
    EXPECT_EQ(health.lineDrawnFps, 0);
    // A frame shown draws the line itself: the next redraw waits a quarter of a second again.
    noteFrameShown(health, last + 4000);
    EXPECT_FALSE(healthLineNeedsRedraw(health, last + 4100));
}
