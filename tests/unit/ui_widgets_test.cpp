// The value slider and the timeline: their arithmetic as plain values, then the widgets in a GUI
// context without a display, fed the mouse frame by frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/headless_gui.h"
#include "ui/seek_bar.h"
#include "ui/value_slider.h"

TEST(ValueSliderArithmetic, DragValueScalesShiftsAndClamps) {
    struct Case {
        float start, dx, minValue, maxValue;
        bool fine;
        float expected;
    };
    const Case cases[] = {
        {1, 30, 0, 3, false, 1.3f},      // 0.01 per unit for SAT, BRIG and CONT
        {1, 30, 0, 3, true, 1.03f},      // a tenth with Shift
        {1, -30, 0, 3, false, 0.7f},     // leftwards
        {0, 10, -180, 180, false, 12},   // HUE: 1.2 degrees per unit
        {0, 10, -180, 180, true, 1.2f},  // HUE with Shift
        {1, 10, 0.1f, 4, false, 1.13f},  // GAMA: 0.013 per unit
        {0, 1000, -180, 180, false, 180}, {0, -1000, -180, 180, false, -180},
        {1, 500, 0, 3, false, 3},         {1, -500, 0, 3, false, 0},
        {1, -500, 0.1f, 4, false, 0.1f},  {1, 500, 0.1f, 4, false, 4},
        {1, 3000, 0, 3, true, 3},  // a full range with Shift takes 3000 units
    };
    for (const Case& c : cases)
        EXPECT_NEAR(sliderDragValue(c.start, c.dx, c.minValue, c.maxValue, c.fine), c.expected,
                    1e-4f)
            << c.start << " + " << c.dx << (c.fine ? " fine" : "");
}

TEST(ValueSliderArithmetic, FormatsAndDefaultColours) {
    struct Case {
        float value;
        int32_t decimals;
        const char* text;
    };
    const Case cases[] = {
        {-180, 1, "-180.0"}, {0, 1, "0.0"},       {12.345f, 1, "12.3"}, {1, 2, "1.00"},
        {0.1f, 2, "0.10"},   {2.999f, 2, "3.00"}, {3.6f, 0, "4"},
    };
    for (const Case& c : cases) {
        char buffer[32];
        formatSliderValue(buffer, sizeof buffer, c.value, c.decimals);
        EXPECT_STREQ(buffer, c.text) << c.value;
    }
    EXPECT_TRUE(sliderAtDefault(1.00009f, 1));  // near enough is drawn as the default
    EXPECT_TRUE(sliderAtDefault(-0.00009f, 0));
    EXPECT_FALSE(sliderAtDefault(1.0002f, 1));
}

TEST(SeekBarArithmetic, FramePositionsAndTheFrameUnderTheMouse) {
    const SeekTrack track = seekTrack(100, 282);
    EXPECT_FLOAT_EQ(track.x0, 104);
    EXPECT_FLOAT_EQ(track.length, 274);
    // Two frames: the ends of the track; the middle rounds up to the second.
    EXPECT_FLOAT_EQ(seekFrameX(track, 0, 2), 104);
    EXPECT_FLOAT_EQ(seekFrameX(track, 1, 2), 378);
    EXPECT_EQ(seekFrameAt(track, 241, 2), 1);
    EXPECT_EQ(seekFrameAt(track, 240.9f, 2), 0);

    struct Case {
        float m;
        int32_t frameCount, frame;
    };
    const Case cases[] = {
        {104, 10, 0},
        {378, 10, 9},
        {0, 10, 0},
        {5000, 10, 9},  // off the track clamps
        {104 + 274.0f * 4 / 9, 10, 4},
        {104 + 274.0f * 4.49f / 9, 10, 4},
        {104 + 274.0f * 4.51f / 9, 10, 5},
        {241, 100000, 50000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(seekFrameAt(track, c.m, c.frameCount), c.frame) << c.m << " of " << c.frameCount;
    for (int32_t k = 0; k < 10; ++k)
        EXPECT_EQ(seekFrameAt(track, seekFrameX(track, k, 10), 10), k) << "frame " << k;
}

TEST(SeekBarArithmetic, TicksForGapsAndFailuresOneAColumnAtMost) {
    const SeekTrack track = seekTrack(100, 282);  // 104 ... 378
    // Ten frames 274 / 9 apart: a gap after frame 2 sits halfway to frame 3.
    SeekTicks ticks = seekTicks(track, 10, {2, 9, -1}, {true, false, false, false, true});
    EXPECT_EQ(ticks.gapColumns, (std::vector<float>{std::floor(104 + 274.0f * 2.5f / 9)}));
    EXPECT_EQ(ticks.failureColumns,
              (std::vector<float>{104, std::floor(104 + 274.0f * 4 / 9)}));  // 0 and 4

    // Ten thousand frames, every one failed and a gap after each: one tick per column, so
    // no more than the track is wide, left to right, from end to end.
    const int32_t many = 10000;
    std::vector<int32_t> everyGap(many - 1);
    for (int32_t k = 0; k < many - 1; ++k) everyGap[static_cast<size_t>(k)] = k;
    ticks = seekTicks(track, many, everyGap, std::vector<bool>(many, true));
    EXPECT_EQ(ticks.failureColumns.size(), 275u);
    EXPECT_LE(ticks.gapColumns.size(), 275u);
    EXPECT_EQ(ticks.failureColumns.front(), 104);
    EXPECT_EQ(ticks.failureColumns.back(), 378);
    EXPECT_TRUE(std::is_sorted(ticks.gapColumns.begin(), ticks.gapColumns.end()));
    EXPECT_EQ(std::adjacent_find(ticks.gapColumns.begin(), ticks.gapColumns.end()),
              ticks.gapColumns.end());

    // Nothing to mark, and a single frame has no track to mark on.
    ticks = seekTicks(track, 10, {}, {});
    EXPECT_TRUE(ticks.gapColumns.empty() && ticks.failureColumns.empty());
    ticks = seekTicks(track, 1, {0}, {true});
    EXPECT_TRUE(ticks.gapColumns.empty() && ticks.failureColumns.empty());
}

TEST(SeekBarArithmetic, ThePressChoosesAMarkerWithinSevenUnitsTiesToIn) {
    struct Case {
        float m, inX, outX;
        bool loading;
        SeekDragMode mode;
    };
    const Case cases[] = {
        {100, 100, 200, false, SeekDragMode::InPoint},
        {107, 100, 200, false, SeekDragMode::InPoint},
        {107.5f, 100, 200, false, SeekDragMode::Scrub},
        {193, 100, 200, false, SeekDragMode::OutPoint},
        {150, 100, 200, false, SeekDragMode::Scrub},
        {104, 100, 108, false, SeekDragMode::InPoint},   // a tie goes to the in marker
        {105, 100, 108, false, SeekDragMode::OutPoint},  // nearer the out marker
        {103, 100, 100, false, SeekDragMode::InPoint},   // in = out: always in
        {97, 100, 100, false, SeekDragMode::InPoint},
        {100, 100, 200, true, SeekDragMode::Scrub},  // the loading pass only scrubs
        {200, 100, 200, true, SeekDragMode::Scrub},
    };
    for (const Case& c : cases)
        EXPECT_EQ(seekModeForPress(c.m, c.inX, c.outX, c.loading), c.mode)
            << "press at " << c.m << ", in " << c.inX << ", out " << c.outX;
}

TEST(SeekBarArithmetic, InAndOutNeverPassEachOtherNorTheEnds) {
    struct Case {
        int32_t k, other, frameCount, expected;
    };
    const Case inCases[] = {{3, 7, 10, 3}, {8, 7, 10, 7}, {-2, 7, 10, 0}, {7, 7, 10, 7}};
    for (const Case& c : inCases)
        EXPECT_EQ(draggedInPoint(c.k, c.other), c.expected) << c.k << " with out " << c.other;
    const Case outCases[] = {{5, 2, 10, 5}, {1, 2, 10, 2}, {12, 2, 10, 9}, {2, 2, 10, 2}};
    for (const Case& c : outCases)
        EXPECT_EQ(draggedOutPoint(c.k, c.other, c.frameCount), c.expected)
            << c.k << " with in " << c.other;
}

namespace {

// Hosts one widget with its top-left corner at (10, 10) of a 400 x 100 display.
void hostWidget(void (*emit)()) {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(400, 100));
    ImGui::Begin("##host", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
    ImGui::SetCursorScreenPos(ImVec2(10, 10));
    emit();
    ImGui::End();
}

// SAT's slider: range 0 ... 3, default 1.
float satValue = 1;
int satChanges = 0;
void emitSat() {
    if (valueSlider(1, "SAT", satValue, 1, 0, 3, 2)) ++satChanges;
}

class ValueSliderGui : public ::testing::Test {
protected:
    void SetUp() override {
        satValue = 1;
        satChanges = 0;
        gViewer.controls = PanelControls{};  // the sliders' last presses too
    }
    void frame(ImVec2 mouse, bool down, float seconds = 1.0f / 60.0f) {
        gui.frame(
            mouse, down, [] { hostWidget(emitSat); }, seconds);
    }
    HeadlessGui gui{ImVec2(400, 100)};
    const ImVec2 centre{37, 27};
};

}  // namespace

TEST_F(ValueSliderGui, APressWithoutMovementChangesNothingADragDoes) {
    frame(centre, false);
    frame(centre, true);
    frame(ImVec2(centre.x + 2, centre.y + 9), true);  // 2 units sideways is not yet a drag
    EXPECT_FALSE(sliderDragState(1).dragging);
    frame(ImVec2(centre.x + 2, centre.y), false);
    EXPECT_EQ(satValue, 1.0f);
    EXPECT_EQ(satChanges, 0);

    frame(centre, false, 1.0f);
    frame(centre, true);
    frame(ImVec2(centre.x + 30, centre.y + 40), true);  // only the horizontal part counts
    EXPECT_TRUE(sliderDragState(1).dragging);
    EXPECT_NEAR(satValue, 1.3f, 1e-4f);
    EXPECT_EQ(satChanges, 1);
    frame(ImVec2(centre.x + 500, centre.y), true);  // far outside the box, still following
    EXPECT_EQ(satValue, 3.0f);
    frame(ImVec2(centre.x + 500, centre.y), true);  // no movement, no change reported
    EXPECT_EQ(satChanges, 2);
    frame(ImVec2(centre.x + 500, centre.y), false);
    EXPECT_FALSE(sliderDragState(1).dragging);
}

TEST_F(ValueSliderGui, ShiftMidDragRescalesTheWholeDisplacementSinceThePress) {
    frame(centre, false);
    frame(centre, true);
    frame(ImVec2(centre.x + 30, centre.y), true);
    EXPECT_NEAR(satValue, 1.3f, 1e-4f);
    feedShift(true);
    frame(ImVec2(centre.x + 30, centre.y), true);
    EXPECT_NEAR(satValue, 1.03f, 1e-4f);
    frame(ImVec2(centre.x + 40, centre.y), true);
    EXPECT_NEAR(satValue, 1.04f, 1e-4f);
    feedShift(false);
    frame(ImVec2(centre.x + 40, centre.y), true);
    EXPECT_NEAR(satValue, 1.4f, 1e-4f);
    frame(ImVec2(centre.x + 40, centre.y), false);
}

TEST_F(ValueSliderGui, DoubleClickRestoresTheDefaultOnlyWhenChanged) {
    auto doubleClick = [this] {
        frame(centre, false, 1.0f);
        frame(centre, true);
        frame(centre, false);
        frame(centre, true);
        frame(centre, false);
    };
    doubleClick();
    EXPECT_EQ(satChanges, 0) << "at its default a double-click changes nothing";

    satValue = 2.5f;
    doubleClick();
    EXPECT_EQ(satValue, 1.0f);
    EXPECT_EQ(satChanges, 1);

    // Away from the slider, a double-click leaves it alone.
    satValue = 2.5f;
    const ImVec2 elsewhere(200, 60);
    frame(elsewhere, false, 1.0f);
    frame(elsewhere, true);
    frame(elsewhere, false);
    frame(elsewhere, true);
    frame(elsewhere, false);
    EXPECT_EQ(satValue, 2.5f);
}

// The double-click is judged by when the presses happened, as the shell notes them, not by the
// GUI's frames: a loaded loop takes both presses of a pair before one GUI frame, which sees a
// single press, or takes two slow clicks in one turn.
TEST_F(ValueSliderGui, ADoubleClickCountsByWhenThePressesHappened) {
    struct Case {
        double firstBeforeSecondMs;  // the first press, noted this long before the second
        bool resets;
    };
    const Case cases[] = {{10, true}, {340, true}, {360, false}, {900, false}};
    for (const Case& c : cases) {
        satValue = 2.5f;
        frame(centre, false, 1.0f);
        // The first press and its release were handled before the GUI's next frame: the GUI
        // sees the second press alone, half a second later.
        noteGuiPress(gui.clockMs() + 500 - c.firstBeforeSecondMs);
        frame(centre, true, 0.5f);
        frame(centre, false);
        EXPECT_EQ(satValue, c.resets ? 1.0f : 2.5f) << c.firstBeforeSecondMs << " ms apart";
    }

    // Each slider pairs only its own presses.
    satValue = 2.5f;
    frame(ImVec2(200, 60), false, 1.0f);
    frame(ImVec2(200, 60), true);
    frame(ImVec2(200, 60), false);
    frame(centre, true);  // 33 ms after a press elsewhere, a second after its own
    frame(centre, false);
    EXPECT_EQ(satValue, 2.5f) << "a press elsewhere is not the first of the slider's pair";
}

namespace {

int32_t seekCurrent = 0, seekIn = 0, seekOut = 0, seekCount = 10;
bool seekLoading = false;
int seekChanges = 0;
SeekDragMode modeSeen = SeekDragMode::None;
void emitSeekBar() {
    if (seekBar(seekCurrent, seekIn, seekOut, seekCount, ImVec2(282, 24), seekLoading))
        ++seekChanges;
    modeSeen = seekDragMode();
}

class SeekBarGui : public ::testing::Test {
protected:
    void SetUp() override {
        seekCurrent = 0;
        seekIn = 0;
        seekOut = 9;
        seekCount = 10;
        seekLoading = false;
        seekChanges = 0;
    }
    void frame(ImVec2 mouse, bool down) {
        gui.frame(mouse, down, [] { hostWidget(emitSeekBar); });
    }
    void drag(float from, float to) {
        gui.drag(ImVec2(from, y), ImVec2(to, y), [] { hostWidget(emitSeekBar); });
    }
    // Where frame k sits: the bar's left edge is at 10.
    float at(int32_t k) const { return seekFrameX(seekTrack(10, 282), k, seekCount); }

    HeadlessGui gui{ImVec2(400, 100)};
    const float y = 22;
};

}  // namespace

TEST_F(SeekBarGui, APressScrubsToTheNearestFrameAndTheModeLastsUntilRelease) {
    seekCount = 2;
    seekOut = 1;
    frame(ImVec2(at(0) + 137, y), false);  // the middle of the track
    frame(ImVec2(at(0) + 137, y), true);
    EXPECT_EQ(seekCurrent, 1) << "0.5 rounds up";
    EXPECT_EQ(seekChanges, 1);
    EXPECT_EQ(modeSeen, SeekDragMode::Scrub);
    frame(ImVec2(-50, 90), true);  // dragged off the bar and past its left end
    EXPECT_EQ(seekCurrent, 0);
    EXPECT_EQ(modeSeen, SeekDragMode::Scrub);
    frame(ImVec2(-50, 90), false);
    EXPECT_EQ(modeSeen, SeekDragMode::None);
    EXPECT_EQ(seekIn, 0);
    EXPECT_EQ(seekOut, 1);
}

TEST_F(SeekBarGui, APressNearAMarkerMovesThatPointWithinItsBounds) {
    seekCurrent = 5;
    drag(at(9) - 5, at(6));
    EXPECT_EQ(seekOut, 6);
    EXPECT_EQ(seekCurrent, 5) << "moving a marker leaves the playhead alone";
    seekIn = 3;
    drag(at(6) + 1, at(1));  // the out point stops at the in point
    EXPECT_EQ(seekOut, 3);
    EXPECT_EQ(seekIn, 3);

    // In = out: a press on them takes the in point, which cannot pass the out point...
    seekOut = seekIn = 5;
    drag(at(5) + 3, at(8));
    EXPECT_EQ(seekIn, 5);
    EXPECT_EQ(seekOut, 5);
    drag(at(5) - 3, at(2));
    EXPECT_EQ(seekIn, 2);
    // ...and once apart, a press nearer the out marker takes the out point again.
    drag(at(5) + 2, at(9) + 40);
    EXPECT_EQ(seekOut, 9);
    EXPECT_EQ(seekIn, 2);
    EXPECT_EQ(seekCurrent, 5);
}

TEST_F(SeekBarGui, DuringTheLoadingPassEveryPressScrubs) {
    seekLoading = true;
    seekCurrent = 3;
    seekIn = 2;
    drag(at(2), at(7));
    EXPECT_EQ(seekIn, 2);
    EXPECT_EQ(seekCurrent, 7);
}
