// The playhead under a clock the test controls: the loading pass, clocked LOOP and ONCE
// playback with their wraps and stalls, and the window title's text.
#include "app/transport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "app/frames.h"
#include "app/viewer_state.h"

namespace {

// A sequence of `count` frames whose files do not exist: every fetch is a quick failed
// decode, and without a window nothing is drawn, so only the transport fields move.
void openSequence(int32_t count) {
    gViewer = ViewerState();
    for (int32_t i = 0; i < count; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "/nonexistent/kinetto/shot_%04d.png", i);
        shownClip().framePaths.push_back(name);
    }
    shownClip().frameCount = count;
    gViewer.outFrame = count - 1;
}

// Starts clocked playback (the loading pass already over) at `nowMs`.
void playClocked(double fps, double nowMs, bool loop = true) {
    gViewer.loadingPass = false;
    gViewer.loopPlayback = loop;
    gViewer.playbackFps = fps;
    startPlaybackAt(shownClip(), nowMs);
}

// The frame shown after a tick at each of `times`.
std::vector<int32_t> framesAt(const std::vector<double>& times) {
    std::vector<int32_t> shown;
    for (double t : times) {
        playbackTick(shownClip(), t);
        shown.push_back(gViewer.currentFrame);
    }
    return shown;
}

}  // namespace

TEST(LoadingPass, VisitsEveryFrameOnceThenHandsOverToTheClock) {
    for (bool loop : {true, false}) {
        SCOPED_TRACE(loop ? "LOOP" : "ONCE");
        openSequence(6);
        gViewer.inFrame = 2;
        gViewer.outFrame = 4;
        gViewer.loopPlayback = loop;
        gViewer.playbackFps = 60;
        startPlaybackAt(shownClip(), 0);  // activation leaves the playhead on frame 0
        ASSERT_TRUE(gViewer.loadingPass);

        std::vector<int32_t> visited;
        double now = 0;
        while (gViewer.loadingPass) {
            ASSERT_LT(visited.size(), 10u) << "the pass never ends";
            playbackTick(shownClip(), now += 1000);  // the clock plays no part while loading
            visited.push_back(gViewer.currentFrame);
        }
        int32_t target = loop ? 2 : 4;
        // The last frame in ends the pass at once: the clock takes over.
        EXPECT_EQ(visited, (std::vector<int32_t>{1, 2, 3, target}));
        EXPECT_EQ(gViewer.playbackFps, 30);
        EXPECT_EQ(gViewer.playStartFrame, target);
        EXPECT_EQ(gViewer.playStartTime, now);
        EXPECT_EQ(gViewer.lastShownFrame, target);
        EXPECT_EQ(gViewer.playing, loop);
    }
}

TEST(LoadingPass, StoppingKeepsThePassWhichResumesWhereItWas) {
    openSequence(10);
    startPlaybackAt(shownClip(), 0);
    framesAt({100, 200, 300});  // each a display interval apart: each frame is shown
    stopPlayback(shownClip());
    EXPECT_TRUE(gViewer.loadingPass);
    playbackTick(shownClip(),
                 400);  // the main loop does not tick while stopped; a stray tick changes nothing
    EXPECT_EQ(gViewer.currentFrame, 3);
    startPlaybackAt(shownClip(), 1000);
    EXPECT_EQ(framesAt({1100, 1200}), (std::vector<int32_t>{4, 5}));
}

TEST(ClockedPlayback, WrapFromBeforeTheRangeCarriesTheOvershoot) {
    // Range 10 ... 49 started at frame 0, 40 frames per second: one frame every 25 ms.
    openSequence(60);
    gViewer.inFrame = 10;
    gViewer.outFrame = 49;
    playClocked(40, 1000);
    EXPECT_EQ(framesAt({1000 + 49 * 25}), (std::vector<int32_t>{49}));
    // Frame 50 falls due: the anchor moves one 40-frame cycle and lands on 10 + 50 - 40.
    EXPECT_EQ(framesAt({1000 + 50 * 25}), (std::vector<int32_t>{20}));
    EXPECT_EQ(gViewer.playStartFrame, 10);
    EXPECT_EQ(gViewer.playStartTime, 2000);
    // Later wraps land on 10 plus the overshoot: 49 at 2975, then 3 frames past the end.
    EXPECT_EQ(framesAt({2975, 3075}), (std::vector<int32_t>{49, 13}));
    EXPECT_TRUE(gViewer.playing);
}

TEST(ClockedPlayback, StallLongerThanACycleRestartsAtInWithANewAnchor) {
    openSequence(10);
    playClocked(10, 0);  // 100 ms per frame, a 1 s cycle
    EXPECT_EQ(framesAt({500}), (std::vector<int32_t>{5}));
    EXPECT_EQ(framesAt({2500}), (std::vector<int32_t>{0}));
    EXPECT_EQ(gViewer.playStartTime, 2500);
    EXPECT_EQ(framesAt({2650, 2750}), (std::vector<int32_t>{1, 2}));
}

TEST(ClockedPlayback, FrameStepDividesTheRate) {
    EXPECT_EQ(effectiveRate(24, 2), 12);
    EXPECT_EQ(effectiveRate(24, 1), 24);
    EXPECT_EQ(effectiveRate(24, 0), 24);
    EXPECT_EQ(effectiveRate(30, 3), 10);

    // 240 frames at 24 fps taken every second file: 12 frames a second, 20 s per cycle.
    openSequence(240);
    shownClip().frameStep = 2;
    playClocked(24, 0);
    EXPECT_EQ(framesAt({1000, 19999, 20000, 21000}), (std::vector<int32_t>{12, 239, 0, 12}));
}

TEST(ClockedPlayback, RateChangeContinuesFromTheFrameShown) {
    openSequence(300);
    playClocked(24, 0);
    EXPECT_EQ(framesAt({100 * 1000.0 / 24 + 1}), (std::vector<int32_t>{100}));
    setPlaybackRate(60, 5000);
    EXPECT_EQ(gViewer.playStartFrame, 100);
    EXPECT_EQ(framesAt({5000, 5500}), (std::vector<int32_t>{100, 130}));

    // While stopped only the rate changes; the next start anchors afresh.
    stopPlayback(shownClip());
    setPlaybackRate(30, 9000);
    EXPECT_EQ(gViewer.playbackFps, 30);
    EXPECT_EQ(gViewer.playStartTime, 5000);
}

TEST(ClockedPlayback, OnceShowsTheOutFrameAndStopsInTheSameTick) {
    openSequence(20);
    gViewer.outFrame = 9;
    playClocked(10, 0, false);
    // The clock is already far past the end: the out frame is shown at once and playback ends.
    EXPECT_EQ(framesAt({60000}), (std::vector<int32_t>{9}));
    EXPECT_FALSE(gViewer.playing);
    EXPECT_EQ(gViewer.lastShownFrame, 9);

    // Starting on the out frame starts again from In.
    gViewer.inFrame = 3;
    startPlaybackAt(shownClip(), 70000);
    EXPECT_EQ(gViewer.currentFrame, 3);
    EXPECT_EQ(framesAt({70150}), (std::vector<int32_t>{4}));
}

TEST(ClockedPlayback, InEqualToOutUnderOnceStopsOnThatFrameInTheFirstTick) {
    openSequence(10);
    gViewer.inFrame = gViewer.outFrame = 4;
    gViewer.currentFrame = 4;
    playClocked(30, 0, false);
    EXPECT_TRUE(gViewer.playing);
    EXPECT_EQ(framesAt({0}), (std::vector<int32_t>{4}));
    EXPECT_FALSE(gViewer.playing);
    EXPECT_EQ(gViewer.lastShownFrame, 4);
}

TEST(ClockedPlayback, StartBeforeInPlaysFromThePlayhead) {
    openSequence(10);
    gViewer.inFrame = 5;
    gViewer.currentFrame = 2;
    playClocked(10, 0);
    EXPECT_EQ(gViewer.playStartFrame, 2);
    EXPECT_EQ(framesAt({100, 250}), (std::vector<int32_t>{3, 4}));
}

TEST(ClockedPlayback, SingleImageUnderLoopKeepsPlaying) {
    openSequence(1);
    startPlaybackAt(shownClip(), 0);
    framesAt({1, 2, 1000, 5000});
    EXPECT_TRUE(gViewer.playing);
    EXPECT_FALSE(gViewer.loadingPass);
    EXPECT_EQ(gViewer.currentFrame, 0);
}

TEST(Transport, NothingMovesWithoutASequence) {
    gViewer = ViewerState();
    seekTo(shownClip(), 5);
    startPlaybackAt(shownClip(), 10);
    playbackTick(shownClip(), 20);
    EXPECT_EQ(gViewer.currentFrame, 0);
    EXPECT_FALSE(gViewer.playing);
}

TEST(Transport, SeekClampsToTheSequenceNotToThePlayRange) {
    openSequence(10);
    gViewer.inFrame = 3;
    gViewer.outFrame = 6;
    const int32_t cases[][2] = {{-5, 0}, {0, 0}, {8, 8}, {9, 9}, {10, 9}, {INT32_MAX, 9}};
    for (const auto& c : cases) {
        seekTo(shownClip(), c[0]);
        EXPECT_EQ(gViewer.currentFrame, c[1]) << c[0];
    }
}

TEST(WindowTitle, FormatsOfTheTitle) {
    struct Case {
        int32_t frameCount;
        const char* path;
        bool playing;
        int32_t sizeFactor, frameStep;
        const char* title;
    };
    const Case cases[] = {
        {0, "/s/shot_042.exr", true, 1, 1, "Kinetto"},
        {240, "/s/shot_042.exr", true, 2, 2, "Kinetto — shot_####.exr / 240f (size0.5 / step2)"},
        {240, "/s/shot_042.exr", false, 2, 2, "Kinetto — shot_042.exr / 240f (size0.5 / step2)"},
        {10, "/s/shot_042.exr", false, 4, 1, "Kinetto — shot_042.exr / 10f (size0.25)"},
        {10, "/s/shot_042.exr", false, 3, 1, "Kinetto — shot_042.exr / 10f (size0.333333)"},
        {10, "/s/shot_042.exr", false, 1, 3, "Kinetto — shot_042.exr / 10f (step3)"},
        {10, "/s/shot_042.exr", false, 1, 1, "Kinetto — shot_042.exr / 10f"},
        {1, "/s/still.png", true, 1, 1, "Kinetto — still.png / 1f"},
        {5, "", false, 1, 1, "Kinetto —  / 5f"},  // playhead outside the list
    };
    for (const Case& c : cases)
        EXPECT_EQ(windowTitleText(c.frameCount, c.path, c.playing, c.sizeFactor, c.frameStep),
                  c.title);
}

TEST(WindowTitle, DigitsEndingTheStemBecomeTheMarkWhilePlaying) {
    struct Case {
        const char* path;
        const char* playing;
    };
    const Case cases[] = {
        {"/s/shot_042.exr", "shot_####.exr"},
        {"/s/042.exr", "####.exr"},
        {"/s/shot_000000001.tif", "shot_####.tif"},  // whatever the number of digits
        {"/s/shot_0001", "shot_####"},               // no extension
        {"/s/shot1.v2.png", "shot1.v####.png"},      // only the stem's last digits
        {"/s/take.7", "take.7"},                     // the digits are the extension
        {"/s/.042", ".####"},                        // a leading dot starts no extension
        {"/s/.hidden7.png", ".hidden####.png"},
        {"/s/...", "..."},  // dots only: no extension
        {"/s/été_12.png", "été_####.png"},
        {"relative/7.PNG", "####.PNG"},
        {"/s/s.-0005.exr", "s.####.exr"},    // a pre-roll frame names the same run
        {"/s/take-2.png", "take-####.png"},  // a dash after a letter is no sign
    };
    for (const Case& c : cases) {
        EXPECT_EQ(titleDisplayName(c.path, true), c.playing) << c.path;
        std::string path = c.path;
        EXPECT_EQ(titleDisplayName(c.path, false), path.substr(path.rfind('/') + 1)) << c.path;
    }
}

// A title longer than its 512-byte buffer used to be cut in the middle of a character, and
// the window then showed a broken glyph (or nothing) for the whole title.
TEST(WindowTitle, LongNamesAreCutOnACharacterBoundary) {
    const std::string prefix = "Kinetto — ";  // 12 bytes
    for (const std::string character : {"é", "€", "😀"}) {
        std::string name;
        while (name.size() < 600) name += character;
        std::string title = windowTitleText(3, "/s/" + name, false, 1, 1);
        ASSERT_LE(title.size(), 511u);
        size_t whole = (511 - prefix.size()) / character.size();
        EXPECT_EQ(title.size(), prefix.size() + whole * character.size()) << character;
        EXPECT_EQ(title.substr(prefix.size()).find_first_not_of(character), std::string::npos);
    }
    std::string ascii(600, 'a');
    EXPECT_EQ(windowTitleText(3, ascii, false, 1, 1).size(), 511u);
}

TEST(WindowTitle, TruncationKeepsWholeCharactersOnly) {
    struct Case {
        std::string text;
        size_t max;
        std::string expected;
    };
    const Case cases[] = {
        {"abc", 5, "abc"}, {"abc", 2, "ab"},
        {"aé", 2, "a"},    {"aé", 3, "aé"},
        {"a€", 2, "a"},    {"a€", 3, "a"},
        {"a€b", 4, "a€"},  {"😀x", 3, ""},
        {"😀x", 4, "😀"},    {"ab\x80\x80", 3, "ab\x80"},  // stray continuation bytes stay
    };
    for (const Case& c : cases) EXPECT_EQ(truncateUtf8(c.text, c.max), c.expected) << c.text;
}

// The loop sleeps until nextFrameDueMs: waking exactly then must always find a new frame, one
// step on (wrapping at Out), so every due frame is shown and no turn between them draws.
TEST(NextFrameDue, WakingWhenDueShowsEachFrameOfTheCycleOnce) {
    openSequence(5);
    gViewer.inFrame = 1;
    gViewer.outFrame = 3;
    gViewer.currentFrame = 1;
    playClocked(24, 1000);
    playbackTick(shownClip(), 1000);
    double t = 1000;
    std::vector<int32_t> shown;
    for (int i = 0; i < 9; ++i) {
        double due = nextFrameDueMs(shownClip(), t);
        ASSERT_GT(due, t);
        EXPECT_NEAR(due - t, 1000.0 / 24, 0.002);
        playbackTick(shownClip(), due - 0.01);  // a moment early: nothing yet
        EXPECT_EQ(gViewer.currentFrame, shown.empty() ? 1 : shown.back());
        t = due;
        playbackTick(shownClip(), t);
        shown.push_back(gViewer.currentFrame);
    }
    EXPECT_EQ(shown, (std::vector<int32_t>{2, 3, 1, 2, 3, 1, 2, 3, 1}));
}

TEST(NextFrameDue, NowWhileLoadingOrBehindNeverWhileNothingCanChange) {
    const double never = std::numeric_limits<double>::infinity();
    openSequence(4);
    EXPECT_EQ(nextFrameDueMs(shownClip(), 500), never) << "stopped";
    startPlaybackAt(shownClip(), 500);  // the loading pass: a frame every turn
    EXPECT_EQ(nextFrameDueMs(shownClip(), 510), 510);

    playClocked(10, 1000);  // step 2 halves the rate: a frame every 200 ms
    shownClip().frameStep = 2;
    EXPECT_NEAR(nextFrameDueMs(shownClip(), 1050), 1200, 0.002);
    EXPECT_EQ(nextFrameDueMs(shownClip(), 1250), 1250)
        << "a turn came late: frame 1 is due already";

    openSequence(1);  // a still image keeps playing under LOOP, on its one frame
    playClocked(30, 0);
    playbackTick(shownClip(), 0);
    EXPECT_EQ(nextFrameDueMs(shownClip(), 5000), never);
    EXPECT_EQ(gViewer.currentFrame, 0);
}

// The frame due at the start of every period of the exact NTSC rates, through an hour of
// playback: a rate kept as 23.976 would be 3.6 ms late by the end of the hour, and frame
// 86313 would fall due after its time.
TEST(ClockedPlayback, ExactFilmAndVideoRatesKeepTimeOverAnHour) {
    struct Case {
        int32_t numerator;  // the rate is numerator / 1001 frames per second
        int32_t frames;     // a sequence longer than an hour, or a short loop
        int32_t framesInTheHour;
    };
    // floor(3 600 000 ms * rate / 1000)
    const Case cases[] = {
        {24000, 90000, 86313}, {24000, 48, 86313}, {30000, 110000, 107892}, {30000, 61, 107892}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.numerator) + "/1001 over " + std::to_string(c.frames));
        openSequence(c.frames);
        // One missing file throughout: its failure is told once, not once per frame visited.
        const std::string path = shownClip().framePaths[0];
        shownClip().framePaths.assign(static_cast<size_t>(c.frames), path);
        playClocked(c.numerator / 1001.0, 0);
        // Frame n is due at exactly n * 1001 / numerator seconds; look a microsecond either side.
        auto dueAtMs = [&](int64_t n) { return n * 1001000.0 / c.numerator; };
        // Ticks less than a cycle apart: a longer stall would restart the loop at In.
        const int64_t stride = std::min(997, c.frames - 1);
        std::set<int64_t> checked;
        for (int64_t n = 1; n < c.framesInTheHour; n += stride) checked.insert(n);
        for (int64_t n = c.framesInTheHour - 2; n <= c.framesInTheHour + 1; ++n) checked.insert(n);
        for (int64_t n : checked) {
            playbackTick(shownClip(), dueAtMs(n) - 0.001);
            ASSERT_EQ(gViewer.currentFrame, (n - 1) % c.frames) << "before frame " << n;
            playbackTick(shownClip(), dueAtMs(n) + 0.001);
            ASSERT_EQ(gViewer.currentFrame, n % c.frames) << "at frame " << n;
        }
        EXPECT_LE(dueAtMs(c.framesInTheHour), 3600000);
        EXPECT_GT(dueAtMs(c.framesInTheHour + 1), 3600000);
    }
}

// A frame whose time came while another was on screen counts as dropped: each step past the
// first from the frame shown to the frame due, a wrap from Out to In being one step.
TEST(PlaybackHealth, AStallOfKPeriodsDropsKMinusOneFrames) {
    struct Case {
        const char* what;
        int32_t in, out;
        bool loop;
        int32_t startFrame;
        std::vector<double> ticksMs;  // after the start, at 10 fps: 100 ms a frame
        int32_t shown;
        int64_t dropped;
    };
    const Case cases[] = {
        {"one period", 0, 99, true, 10, {100}, 11, 0},
        {"two periods", 0, 99, true, 10, {200}, 12, 1},
        {"five periods", 0, 99, true, 10, {500}, 15, 4},
        {"late within the next period", 0, 99, true, 10, {199}, 11, 0},
        {"Out to In is one step", 2, 8, true, 2, {100, 200, 300, 400, 500, 600, 700}, 2, 0},
        {"across the wrap: 8, 2 and 3", 2, 8, true, 2, {100, 200, 300, 400, 500, 900}, 4, 3},
        {"three cycles, back on the frame shown", 2, 8, true, 2, {2150}, 2, 20},
        {"ONCE: nothing lies past Out", 0, 20, false, 15, {1500}, 20, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        openSequence(100);
        gViewer.inFrame = c.in;
        gViewer.outFrame = c.out;
        gViewer.currentFrame = c.startFrame;
        playClocked(10, 1000, c.loop);
        for (double t : c.ticksMs) playbackTick(shownClip(), 1000 + t);
        EXPECT_EQ(gViewer.currentFrame, c.shown);
        EXPECT_EQ(gViewer.playbackHealth.droppedFrames, c.dropped);
    }
    // A loop of one frame shows it at every step, however late.
    openSequence(10);
    gViewer.inFrame = gViewer.outFrame = 4;
    gViewer.currentFrame = 4;
    playClocked(10, 0);
    for (double t : {50, 350, 2000}) playbackTick(shownClip(), t);
    EXPECT_EQ(gViewer.playbackHealth.droppedFrames, 0);
}

TEST(PlaybackHealth, ASteadyRunDropsNothingAndReadsItsRate) {
    // Ticks as the loop makes them, a little after each frame falls due, for ten seconds
    // round the 40-frame loop at 24 fps.
    openSequence(40);
    playClocked(24, 0);
    double now = 0;
    for (int i = 0; i < 240; ++i) {
        now = nextFrameDueMs(shownClip(), now) + (i % 3) * 0.4;
        playbackTick(shownClip(), now);
    }
    EXPECT_EQ(gViewer.currentFrame, 0);
    EXPECT_EQ(gViewer.playbackHealth.droppedFrames, 0);
    EXPECT_NEAR(shownFramesPerSecond(gViewer.playbackHealth, now), 24.0, 0.05);
}

TEST(PlaybackHealth, PlaySeekRateChangeAndTheEndOfTheLoadingPassStartTheCountAfresh) {
    auto stalled = [] {
        openSequence(100);
        playClocked(10, 0);
        playbackTick(shownClip(), 500);  // frames 1 ... 4 dropped
        EXPECT_EQ(gViewer.playbackHealth.droppedFrames, 4);
        EXPECT_EQ(gViewer.playbackHealth.shownHeld, 1);
    };
    auto restartedAt = [](double nowMs) {
        EXPECT_EQ(gViewer.playbackHealth.droppedFrames, 0);
        EXPECT_EQ(gViewer.playbackHealth.shownHeld, 0);
        EXPECT_EQ(gViewer.playbackHealth.restartedAtMs, nowMs);
    };
    stalled();
    setPlaybackRate(20, 600);
    restartedAt(600);
    playbackTick(shownClip(), 650);
    EXPECT_EQ(gViewer.currentFrame, 6) << "the new rate runs from the frame shown";
    EXPECT_EQ(gViewer.playbackHealth.droppedFrames, 0);

    stalled();
    seekTo(shownClip(), 40);  // a playhead moved while playing, as by the panel's range markers
    reanchorPlaybackAt(700);
    restartedAt(700);
    playbackTick(shownClip(), 800);
    EXPECT_EQ(gViewer.currentFrame, 41);
    EXPECT_EQ(gViewer.playbackHealth.droppedFrames, 0);

    stalled();
    stopPlayback(shownClip());
    startPlaybackAt(shownClip(), 900);
    restartedAt(900);

    stalled();
    gViewer.loadingPass = true;  // a new sequence's loading pass, which ends on the next tick
    gViewer.currentFrame = gViewer.loadedThrough = gViewer.outFrame;
    playbackTick(shownClip(), 1000);
    EXPECT_FALSE(gViewer.loadingPass);
    restartedAt(1000);
}
