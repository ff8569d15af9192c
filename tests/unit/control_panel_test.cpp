// The control panel: its rules as plain values, then the panel itself in a GUI context without
// a display, clicked and dragged frame by frame over a 1000 x 412 window.
#include "ui/control_panel.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "app/transport.h"
#include "app/viewer_state.h"
#include "app/window.h"
#include "render/render.h"
#include "render/zoom_rules.h"
#include "tests/support/headless_gui.h"
#include "ui/seek_bar.h"
#include "ui/theme.h"
#include "ui/ui.h"

TEST(ControlPanelRules, RowsStartCentredButNeverNearerTheEdgeThanFour) {
    struct Case {
        float available, x;
    };
    // The available width is the window's less the panel's padding on both sides; the spare
    // width beside the first row is split evenly, down to the least inset of 4.
    static_assert(panelRowLeastInset == 4.0f);
    const float row = panelFirstRowWidth;
    const Case cases[] = {{row + 500, 250}, {row + 100, 50}, {row + 12, 6}, {row + 8, 4},
                          {row + 7, 4},     {100, 4},        {0, 4}};
    for (const Case& c : cases) EXPECT_EQ(panelRowStartX(c.available), c.x) << c.available;
}

TEST(ControlPanelRules, ZoomButtonsStepAQuarterIntoTheirRange) {
    struct Case {
        float zoom, out, in;
    };
    const Case cases[] = {
        {1, 0.75f, 1.25f},    {0.25f, 0.25f, 0.5f},
        {0.4f, 0.25f, 0.65f}, {0.1f, 0.25f, 0.35f},  // "-" at 0.1 (the wheel's reach) enlarges
        {20, 19.75f, 16},                            // "+" at 20 reduces
        {16, 15.75f, 16},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(zoomOutButtonZoom(c.zoom), c.out) << c.zoom;
        EXPECT_FLOAT_EQ(zoomInButtonZoom(c.zoom), c.in) << c.zoom;
    }
    struct Highlight {
        float displayScale;
        bool out, in;
    };
    const Highlight highlights[] = {
        {1, false, false},      {0.99995f, false, false}, {1.00009f, false, false},
        {0.9998f, true, false}, {0.5f, true, false},      {1.0002f, false, true},
        {3, false, true},
    };
    for (const Highlight& h : highlights) {
        EXPECT_EQ(zoomHighlight(h.displayScale).zoomOut, h.out) << h.displayScale;
        EXPECT_EQ(zoomHighlight(h.displayScale).zoomIn, h.in) << h.displayScale;
    }
}

TEST(ControlPanelRules, OneToOneShowsOneReferencePixelPerWindowUnit) {
    struct Case {
        int32_t windowWidth, windowHeight, panel, reference;
    };
    const Case cases[] = {{600, 312, 112, 1920}, {1880, 1092, 112, 4000}, {1000, 412, 112, 320},
                          {600, 300, 50, 600},   {601, 300, 50, 7},       {333, 200, 50, 1000}};
    for (const Case& c : cases) {
        OneToOneZoom oneToOne = oneToOneZoom(c.windowWidth, c.windowHeight, c.panel, c.reference);
        ASSERT_TRUE(oneToOne.applies) << c.windowWidth << " over " << c.reference;
        // Presentation's scale rule, with this zoom, draws one pixel per unit: neither zoom
        // button is highlighted.
        PresentInput in;
        in.frameWidth = in.nativeWidth = c.reference;
        in.frameHeight = in.nativeHeight = 100;
        in.windowWidth = in.framebufferWidth = c.windowWidth;
        in.windowHeight = in.framebufferHeight = c.windowHeight;
        in.panelPixels = c.panel;
        in.frameCount = c.panel == 112 ? 10 : 1;
        in.zoom = oneToOne.zoom;
        float scale = presentLayout(in).displayScale;
        EXPECT_FALSE(zoomHighlight(scale).zoomOut) << scale;
        EXPECT_FALSE(zoomHighlight(scale).zoomIn) << scale;
    }
    EXPECT_FLOAT_EQ(oneToOneZoom(600, 312, 112, 1920).zoom, 3.2f);
    EXPECT_FLOAT_EQ(oneToOneZoom(1000, 412, 112, 320).zoom, 1.0f);  // never enlarged at base
    EXPECT_FALSE(oneToOneZoom(0, 412, 112, 320).applies);
    EXPECT_FALSE(oneToOneZoom(1000, 112, 112, 320).applies);  // no room above the panel
    EXPECT_TRUE(oneToOneZoom(1000, 51, 50, 320).applies);
    EXPECT_FALSE(oneToOneZoom(1000, 412, 112, 0).applies);
}

TEST(ControlPanelRules, RatesOfFilmVideoAndRoundNumbersWithThirtyFirst) {
    struct Case {
        const char* label;
        double rate;
    };
    const Case expected[] = {{"1", 1},   {"15", 15},  {"23.976", 24000.0 / 1001.0},
                             {"24", 24}, {"25", 25},  {"29.97", 30000.0 / 1001.0},
                             {"30", 30}, {"48", 48},  {"50", 50},
                             {"60", 60}, {"120", 120}};
    ASSERT_EQ(fpsChoices.size(), std::size(expected));
    for (size_t k = 0; k < fpsChoices.size(); ++k) {
        EXPECT_STREQ(fpsChoices[k].label, expected[k].label) << k;
        EXPECT_EQ(fpsChoices[k].rate, expected[k].rate) << expected[k].label;
        // The label is the rate to its last digit: 23.976 is 23.97602..., 29.97 is 29.97002...
        EXPECT_NEAR(fpsChoices[k].rate, std::stod(expected[k].label), 0.0001) << k;
    }
    EXPECT_STREQ(fpsChoices[defaultFpsChoice].label, "30");
    EXPECT_EQ(fpsChoices[defaultFpsChoice].rate, ViewerState().playbackFps);
    EXPECT_EQ(ViewerState().controls.fpsChoiceIndex, defaultFpsChoice);
}

TEST(ControlPanelRules, TheRateSelectorShowsTheRateInUse) {
    struct Case {
        int32_t index;
        double rate;
        int32_t shown;
    };
    const Case cases[] = {
        {6, 30, 6},      {6, 120, 10},
        {0, 1, 0},       {6, 24000.0 / 1001.0, 2},
        {2, 24, 3},      {6, 30000.0 / 1001.0, 5},
        {9, 30, 6},     // the end of a loading pass set 30 under a chosen 60
        {5, 29.97, 5},  // a rate with no entry keeps the entry
        {12, 29.97, 10},
    };
    for (const Case& c : cases) EXPECT_EQ(fpsChoiceForRate(c.index, c.rate), c.shown) << c.rate;
}

TEST(ControlPanelRules, PixelReadoutNamesThePixelOverItsBytes) {
    const uint8_t bytes[4] = {201, 0, 150, 255};
    PixelReadoutLines lines = pixelReadoutLines(812, 433, bytes);
    EXPECT_STREQ(lines.position.data(), "x 812  y 433");
    EXPECT_STREQ(lines.colour.data(), "R 201 G 0 B 150 A 255");
    // Sides beyond 16 bits fit the line too.
    lines = pixelReadoutLines(70000, 123456, bytes);
    EXPECT_STREQ(lines.position.data(), "x 70000  y 123456");
}

// In a window as narrow as the panel's first row, the readout stopped at the window's edge: "R 58
// G 55 B 5" and nothing of B or A. What the row cannot hold goes whole on the strip above the
// panel, from the narrowest window to wide ones.
TEST(ControlPanelRules, ThePixelReadoutIsNeverCut) {
    const float readout = 262;  // "R 0.180 G 1.000 B 2.5e+04 A 1.000" in the interface's font
    struct Case {
        float windowWidth, rowEnd;
        bool inRow;
    };
    const Case cases[] = {
        {720, 690, false},   // the narrowest window: the rows fill it
        {1000, 700, true},   // room for the lines and their gap
        {1000, 740, false},  // a few units short
        {1920, 1300, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.windowWidth);
        const float room = c.windowWidth - 6 - c.rowEnd;
        const PixelReadoutPlace place = placePixelReadout(room, 12, readout, c.windowWidth - 10);
        EXPECT_EQ(place.inRow, c.inRow);
        const float left = place.inRow ? c.rowEnd + 12 : place.stripLeft;
        EXPECT_GE(left, 0);
        EXPECT_LE(left + readout, c.windowWidth) << "the last value is cut";
    }
}

// Through a colour configuration the picture is not the file's values: the readout adds what
// the view shows, as codes, on the position's line, so the two lines stay two.
TEST(ControlPanelRules, TheReadoutAddsWhatAConfigurationsViewShows) {
    const float values[4] = {0.18f, 1, 2.5f, 1};
    PixelReadoutLines lines = pixelReadoutLines(812, 433, values);
    addShownColour(lines, {0.5f, 1.0f, 0.0f});
    EXPECT_STREQ(lines.position.data(), "x 812  y 433  shown 128 255 0");
    EXPECT_STREQ(lines.colour.data(), "R 0.180 G 1.000 B 2.500 A 1.000");
    lines = pixelReadoutLines(70000, 123456, values);
    addShownColour(lines, {1, 1, 1});
    EXPECT_STREQ(lines.position.data(), "x 70000  y 123456  shown 255 255 255");
}

// A float frame's readout gives the file's values: three places, an exponent from 10000 on,
// and the values no curve can show named as they are.
TEST(ControlPanelRules, FloatReadoutWritesTheFilesValues) {
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {0.18f, "0.180"},   {1, "1.000"},       {-2, "-2.000"},      {9999.4f, "9999.400"},
        {25000, "2.5e+04"}, {65504, "6.6e+04"}, {-1e5f, "-1.0e+05"}, {0.0004f, "0.000"},
        {NAN, "nan"},       {INFINITY, "inf"},  {-INFINITY, "-inf"},
    };
    for (const auto& c : cases) EXPECT_EQ(readoutValueText(c.value), c.text) << c.value;
    const float values[4] = {0.18f, 65504, NAN, 1};
    PixelReadoutLines lines = pixelReadoutLines(3, 4, values);
    EXPECT_STREQ(lines.position.data(), "x 3  y 4");
    EXPECT_STREQ(lines.colour.data(), "R 0.180 G 6.6e+04 B nan A 1.000");
}

namespace {

// A ten-frame sequence behind a 1000 x 412 window; the panel is 112 units high at y = 300.
class PanelGui : public ::testing::Test {
protected:
    // Centres of the controls in the window (rows start at x = 250).
    const ImVec2 sat{250 + 59 + 27, 321}, channel{576, 312};
    const ImVec2 fit{629, 321}, oneToOne{664, 321}, zoomOut{694, 321}, zoomIn{724, 321};
    const ImVec2 loop{285, 358}, toIn{359, 358}, back{415, 358}, play{475, 358};
    const ImVec2 forward{535, 358}, toOut{595, 358}, rate{703, 358};
    const ImVec2 current{337, 390};
    const float timelineY = 390;

    void SetUp() override {
        gViewer = ViewerState();
        shownClip().framePaths.assign(10, "/nowhere/frame.png");
        shownClip().frameCount = 10;
        gViewer.outFrame = 9;
        gViewer.currentFrame = 4;
        gViewer.loadingPass = false;
        applyTheme(ImGui::GetStyle());
        step(ImVec2(0, 0));
    }
    void TearDown() override { gViewer = ViewerState(); }

    static void draw() {
        drawControlPanel(shownClip(), 1000, 412, panelHeightUnits(shownClip().frameCount));
    }
    void step(ImVec2 mouse, bool down = false, float seconds = 1.0f / 60.0f) {
        gui.frame(mouse, down, draw, seconds);
    }
    void click(ImVec2 at) { gui.click(at, draw); }
    void drag(ImVec2 from, ImVec2 to) { gui.drag(from, to, draw); }
    void shiftClick(ImVec2 at) {
        feedShift(true);
        click(at);
        feedShift(false);
        step(at);
    }
    // Where frame k sits on the timeline, whose left edge is at x = 368.
    ImVec2 frameOnTimeline(int32_t k) const {
        return ImVec2(seekFrameX(seekTrack(368, 282), k, shownClip().frameCount), timelineY);
    }
    // Opens the combo at `at` and picks entry k of its list.
    void choose(ImVec2 at, int k) {
        click(at);
        ASSERT_TRUE(HeadlessGui::popupOpen());
        click(HeadlessGui::popupEntry(k));
        EXPECT_FALSE(HeadlessGui::popupOpen());
    }
    void typeIntoCurrent(const std::string& text) {
        click(current);  // a click without a drag makes the field a text box
        for (char c : text) {
            ImGui::GetIO().AddInputCharacter(static_cast<unsigned>(c));
            step(ImVec2(0, 0));
        }
        feedNamedKey(ImGuiKey_Enter, true);
        step(ImVec2(0, 0));
        feedNamedKey(ImGuiKey_Enter, false);
        step(ImVec2(0, 0), false, 1.0f);
    }

    HeadlessGui gui{ImVec2(1000, 412)};
};

}  // namespace

TEST_F(PanelGui, JumpAndStepButtonsStopPlaybackAndSeekLoopToggles) {
    gViewer.inFrame = 2;
    gViewer.outFrame = 8;
    gViewer.currentFrame = 5;
    gViewer.playing = true;
    click(toIn);
    EXPECT_EQ(gViewer.currentFrame, 2) << "|< goes to the in point, not to frame 0";
    EXPECT_FALSE(gViewer.playing);
    click(back);
    EXPECT_EQ(gViewer.currentFrame, 1);
    gViewer.currentFrame = 3;
    shiftClick(back);
    EXPECT_EQ(gViewer.currentFrame, 0) << "Shift steps 10, clamped to the first frame";
    click(toOut);
    EXPECT_EQ(gViewer.currentFrame, 8);
    gViewer.playing = true;
    click(forward);
    EXPECT_EQ(gViewer.currentFrame, 9) << "steps leave the range, not the sequence";
    EXPECT_FALSE(gViewer.playing);
    click(forward);
    EXPECT_EQ(gViewer.currentFrame, 9);
    gViewer.currentFrame = 1;
    shiftClick(forward);
    EXPECT_EQ(gViewer.currentFrame, 9);

    EXPECT_TRUE(gViewer.loopPlayback);
    click(loop);
    EXPECT_FALSE(gViewer.loopPlayback);
    click(loop);
    EXPECT_TRUE(gViewer.loopPlayback);
}

TEST_F(PanelGui, PlayButtonStartsAndStops) {
    gViewer.currentFrame = 9;  // at the out point, playback starts from the in point
    click(play);
    EXPECT_TRUE(gViewer.playing);
    EXPECT_EQ(gViewer.currentFrame, 0);
    EXPECT_EQ(gViewer.playStartFrame, 0);
    click(play);
    EXPECT_FALSE(gViewer.playing);
}

// A click on the play button, then Ctrl+Q: the key came between the frame that saw the button
// released and the next, and the GUI's capture flag, set as that frame began, still claimed the
// keyboard: the quit was lost. Only what the GUI holds after its last frame counts: an item
// held while a mouse button is down, or a text field being typed in, whatever the buttons.
TEST_F(PanelGui, AClickedButtonLeavesTheKeyboardATextFieldKeepsIt) {
    gViewer.playing = gViewer.loadingPass = true;
    step(play);
    EXPECT_FALSE(guiHoldsKeyboard(false));
    step(play, true);
    EXPECT_TRUE(guiHoldsKeyboard(true)) << "the button held down";
    EXPECT_FALSE(guiHoldsKeyboard(false)) << "released, though the GUI has not seen it yet";
    step(play, false);
    EXPECT_FALSE(gViewer.playing) << "the click paused the pass";
    EXPECT_FALSE(guiHoldsKeyboard(false));
    EXPECT_FALSE(guiHoldsKeyboard(true)) << "a button down elsewhere holds nothing of the GUI";

    gViewer.loadingPass = false;
    step(frameOnTimeline(2), false, 1.0f);
    step(frameOnTimeline(2), true);
    step(frameOnTimeline(5), true);
    EXPECT_TRUE(guiHoldsKeyboard(true)) << "the timeline while dragged";
    step(frameOnTimeline(5), false);
    EXPECT_FALSE(guiHoldsKeyboard(false));

    click(current);  // a click without a drag makes the field a text box
    EXPECT_TRUE(guiHoldsKeyboard(false)) << "the CURRENT field being typed in";
    feedNamedKey(ImGuiKey_Enter, true);
    step(ImVec2(0, 0));
    feedNamedKey(ImGuiKey_Enter, false);
    step(ImVec2(0, 0));
    EXPECT_FALSE(guiHoldsKeyboard(false)) << "Enter ends the typing";
}

TEST_F(PanelGui, ScrubbingStopsPlaybackMovingTheRangeDoesNot) {
    gViewer.playing = true;
    click(frameOnTimeline(6));
    EXPECT_EQ(gViewer.currentFrame, 6);
    EXPECT_FALSE(gViewer.playing);

    // The out point dragged below the playhead takes it along, and playback runs on from there.
    gViewer.playing = true;
    gViewer.currentFrame = 7;
    ImVec2 outMarker = frameOnTimeline(9);
    drag(ImVec2(outMarker.x - 3, timelineY), frameOnTimeline(5));
    EXPECT_EQ(gViewer.outFrame, 5);
    EXPECT_EQ(gViewer.currentFrame, 5);
    EXPECT_TRUE(gViewer.playing);
    EXPECT_EQ(gViewer.playStartFrame, 5) << "the next tick must not go back to the old anchor";

    gViewer.currentFrame = 1;
    drag(frameOnTimeline(0), frameOnTimeline(3));
    EXPECT_EQ(gViewer.inFrame, 3);
    EXPECT_EQ(gViewer.currentFrame, 3);
    EXPECT_TRUE(gViewer.playing);
    EXPECT_EQ(gViewer.playStartFrame, 3);
    playbackTick(shownClip(), gViewer.playStartTime + 1);
    EXPECT_EQ(gViewer.currentFrame, 3);

    // A range that still holds the playhead leaves it where it is.
    gViewer.currentFrame = 4;
    drag(frameOnTimeline(3), frameOnTimeline(2));
    EXPECT_EQ(gViewer.inFrame, 2);
    EXPECT_EQ(gViewer.currentFrame, 4);
}

TEST_F(PanelGui, RateSelectorSetsTheRateAndReanchorsWhilePlaying) {
    gViewer.playing = true;
    gViewer.playStartFrame = 0;
    gViewer.playStartTime = 0;
    gViewer.playbackHealth.droppedFrames = 5;
    const double before = clockMs();
    choose(rate, 9);
    EXPECT_EQ(gViewer.playbackFps, 60);
    EXPECT_EQ(gViewer.playStartFrame, 4) << "the new rate runs from the frame shown";
    EXPECT_GE(gViewer.playStartTime, before);
    EXPECT_EQ(gViewer.playbackHealth.droppedFrames, 0) << "the count starts again";

    gViewer.playing = false;
    gViewer.playStartTime = 0;
    choose(rate, 3);
    EXPECT_EQ(gViewer.playbackFps, 24);
    EXPECT_EQ(gViewer.playStartTime, 0) << "stopped, only the rate changes";
    // The list is tall enough for every rate: the last is reached without scrolling.
    choose(rate, 10);
    EXPECT_EQ(gViewer.playbackFps, 120);
    choose(rate, 2);
    EXPECT_EQ(gViewer.playbackFps, 24000.0 / 1001.0);
    step(ImVec2(0, 0));
    EXPECT_EQ(gViewer.playbackFps, 24000.0 / 1001.0) << "the selector keeps the exact rate";
}

TEST_F(PanelGui, TheRateSelectorHoldsTheLongestRateInItsSeventyUnits) {
    // The closed combo shows its text left of a square arrow button, inside the frame padding.
    const ImGuiStyle& style = ImGui::GetStyle();
    for (const FpsChoice& choice : fpsChoices)
        EXPECT_LE(ImGui::CalcTextSize(choice.label).x + 2 * style.FramePadding.x +
                      ImGui::GetFrameHeight(),
                  70)
            << choice.label;
}

TEST_F(PanelGui, PlaybackHealthFollowsTheRateSelectorOnlyWhileClockedPlaybackRuns) {
    auto rowWidth = [&] {
        step(ImVec2(0, 0));
        step(ImVec2(0, 0));
        return HeadlessGui::windowContentSize("##panel").x;
    };
    const float paused = rowWidth();
    gViewer.playing = true;
    gViewer.loadingPass = true;
    EXPECT_EQ(rowWidth(), paused) << "not during the loading pass";
    gViewer.loadingPass = false;
    // "0.0 fps · 0 dropped" after a 12-unit gap, 7 units a character.
    EXPECT_NEAR(rowWidth(), paused + 12 + 19 * 7, 1);
    gViewer.playbackHealth.droppedFrames = 12;
    EXPECT_NEAR(rowWidth(), paused + 12 + 20 * 7, 1);
    gViewer.playing = false;
    EXPECT_EQ(rowWidth(), paused);
}

TEST_F(PanelGui, RateSelectorIgnoresInputDuringTheLoadingPass) {
    gViewer.loadingPass = true;
    gViewer.playing = true;
    click(rate);
    EXPECT_FALSE(HeadlessGui::popupOpen());
    EXPECT_EQ(gViewer.playbackFps, 30);
}

TEST_F(PanelGui, CurrentFrameFieldCountsFromOneAndClampsWhatIsTyped) {
    gViewer.playing = true;
    typeIntoCurrent("7");
    EXPECT_EQ(gViewer.currentFrame, 6);
    EXPECT_FALSE(gViewer.playing);
    typeIntoCurrent("0");
    EXPECT_EQ(gViewer.currentFrame, 0);
    typeIntoCurrent("99");
    EXPECT_EQ(gViewer.currentFrame, 9);
}

TEST_F(PanelGui, SlidersChannelAndZoomButtonsChangeTheirFields) {
    drag(sat, ImVec2(sat.x - 150, sat.y));
    EXPECT_EQ(gViewer.look.saturation, 0.0f);
    step(sat, false, 1.0f);
    step(sat, true);
    step(sat, false);
    step(sat, true);
    step(sat, false);
    EXPECT_EQ(gViewer.look.saturation, 1.0f) << "a double-click restores the default";
    EXPECT_EQ(gViewer.look.hue, 0.0f);

    choose(channel, 1);
    EXPECT_EQ(gViewer.look.channelMode, 1);
    choose(channel, 4);
    EXPECT_EQ(gViewer.look.channelMode, 4);

    gViewer.zoom = 0.1f;
    gViewer.panX = 10;
    gViewer.panY = -4;
    click(zoomOut);
    EXPECT_FLOAT_EQ(gViewer.zoom, 0.25f);
    EXPECT_FLOAT_EQ(gViewer.panX, 25);
    EXPECT_FLOAT_EQ(gViewer.panY, -10);
    gViewer.zoom = 20;
    gViewer.panX = 10;
    gViewer.panY = -4;
    click(zoomIn);
    EXPECT_FLOAT_EQ(gViewer.zoom, 16);
    EXPECT_FLOAT_EQ(gViewer.panX, 8);
    EXPECT_FLOAT_EQ(gViewer.panY, -3.2f);

    // Without a window, FIT and 1:1 have no frame to measure and leave the zoom alone.
    click(fit);
    click(oneToOne);
    EXPECT_FLOAT_EQ(gViewer.zoom, 16);
}

TEST_F(PanelGui, ASingleImageHasTheFirstRowOnlyInAFiftyUnitPanel) {
    step(ImVec2(0, 0));
    const float sequenceContent = HeadlessGui::windowContentSize("##panel").y;
    shownClip().frameCount = 1;
    shownClip().framePaths.resize(1);
    gViewer.outFrame = 0;
    gViewer.currentFrame = 0;
    step(ImVec2(0, 0));
    step(ImVec2(0, 0));
    EXPECT_EQ(HeadlessGui::windowSize("##panel").y, 50);
    EXPECT_LT(HeadlessGui::windowContentSize("##panel").y, 40) << "the sliders' row alone";
    EXPECT_GT(sequenceContent, 90);
    // The first row moved down with the panel and still works.
    click(ImVec2(zoomIn.x, 412 - 50 + 4 + 17));
    EXPECT_FLOAT_EQ(gViewer.zoom, 1.25f);
}

// A multi-layer OpenEXR sequence names its layer in a top row, where float frames have their
// exposure controls; the rows below keep their places on screen. One layer: the panel as it was.
TEST_F(PanelGui, SeveralLayersAddTheTopRowAboveTheFirstRow) {
    auto drawAsTheShellDoes = [] {
        drawControlPanel(shownClip(), 1000, 412,
                         panelHeightUnits(shownClip().frameCount, panelTopRowShown(shownClip())));
    };
    auto frame = [&] {
        gui.frame(ImVec2(0, 0), false, drawAsTheShellDoes);
        gui.frame(ImVec2(0, 0), false, drawAsTheShellDoes);
    };
    frame();
    const float without = HeadlessGui::windowContentSize("##panel").y;
    shownClip().layers.names = {"RGBA"};
    shownClip().layerShown = 0;
    frame();
    EXPECT_EQ(HeadlessGui::windowSize("##panel").y, 112);
    EXPECT_EQ(HeadlessGui::windowContentSize("##panel").y, without);

    shownClip().layers.names = {"ViewLayer.Combined", "ViewLayer.Depth"};
    shownClip().layerShown = 1;
    frame();
    EXPECT_EQ(HeadlessGui::windowSize("##panel").y, 112 + exposureRowHeightUnits);
    EXPECT_NEAR(HeadlessGui::windowContentSize("##panel").y, without + exposureRowHeightUnits, 1);
    gui.click(zoomIn, drawAsTheShellDoes);
    EXPECT_FLOAT_EQ(gViewer.zoom, 1.25f) << "the first row where it was";
}

TEST(ControlPanelRules, TheLayerLabelIsShortenedFromTheLeftNeverCut) {
    // Seven units a character, a UTF-8 sequence counting as one.
    auto width = [](const std::string& text) {
        float units = 0;
        for (unsigned char c : text) units += (c & 0xC0) == 0x80 ? 0 : 7;
        return units;
    };
    const struct {
        std::string name;
        float room;
        std::string label;
    } cases[] = {
        {"ViewLayer.Depth", 1000, "LAYER 2/3  ViewLayer.Depth"},
        {"ViewLayer.Depth", 7 * 26, "LAYER 2/3  ViewLayer.Depth"},
        {"ViewLayer.Depth", 7 * 25, "LAYER 2/3  ...Layer.Depth"},
        {"ViewLayer.Depth", 7 * 19, "LAYER 2/3  ...Depth"},
        {"\xC3\x89tage.Z", 7 * 18, "LAYER 2/3  \xC3\x89tage.Z"},
        {"xyz\xC3\x89tage", 7 * 18, "LAYER 2/3  ...tage"},  // never half a character
        {"ViewLayer.Depth", 7 * 5, "LAYER 2/3  ..."},       // no room: the name gone
    };
    for (const auto& c : cases)
        EXPECT_EQ(layerLabel(c.name, 1, 3, c.room, width), c.label) << c.room;
}

// The loaded frames count from 1; the render's own numbers are those of the files. Row 3 shows
// the current file's digit run as its name writes it, right of "/ N", and nothing for names
// without one.
TEST_F(PanelGui, RowThreeShowsTheCurrentFilesOwnNumber) {
    auto shownText = [&] {
        std::string text;
        ImGuiIO& io = ImGui::GetIO();
        io.ClipboardUserData = &text;
        io.SetClipboardTextFn = [](void* user, const char* logged) {
            *static_cast<std::string*>(user) = logged;
        };
        gui.frame(ImVec2(0, 0), false, [] {
            ImGui::LogToClipboard();
            draw();
        });
        io.SetClipboardTextFn = nullptr;
        io.ClipboardUserData = nullptr;
        return text;
    };
    shownClip().framePaths.clear();
    for (int n = 1041; n <= 1059; n += 2)
        shownClip().framePaths.push_back("/r/shot_0" + std::to_string(n) + ".exr");
    shownClip().frameStep = 2;
    std::string text = shownText();
    EXPECT_NE(text.find("/ 10 01049"), std::string::npos) << text;  // CURRENT 5
    gViewer.currentFrame = 9;
    text = shownText();
    EXPECT_NE(text.find("/ 10 01059"), std::string::npos) << text;

    shownClip().framePaths.assign(10, "/nowhere/frame.png");
    text = shownText();
    EXPECT_NE(text.find("/ 10"), std::string::npos) << text;
    EXPECT_EQ(text.find("/ 10 "), std::string::npos) << text;
}

// The second row's notices at the smallest widths: the new-files notice outranks the rate line,
// which shortens before it leaves the row; what does not fit goes whole to the strip.
TEST(ControlPanelRules, RowNoticesShortenTheRateLineBeforeMovingItAndTheNoticeComesFirst) {
    const std::vector<std::string> forms = rateLineForms(23.94, 3);
    ASSERT_EQ(forms.size(), 4u);
    EXPECT_EQ(forms[0], "23.9 fps \xC2\xB7 3 dropped");
    EXPECT_EQ(forms[1], "23.9 fps \xC2\xB7 3 dr");
    EXPECT_EQ(forms[2], "23.9 \xC2\xB7 3 dr");
    EXPECT_EQ(forms[3], "23.9");
    // Seven units a character, so a form's width is its length's.
    auto width = [](const std::string& text) { return 7.0f * static_cast<float>(text.size()); };
    const std::string notice = "+3 new \xC2\xB7 R";  // 11 bytes: 77 units, 89 with its gap
    const struct {
        float room;
        bool withNotice, withRate;
        bool noticeInRow, noticeInStrip;
        int rateForm;
        bool rateInStrip;
    } cases[] = {
        {1000, true, true, true, false, 0, false},  // room for both whole
        {89 + 12 + 7 * 21, true, true, true, false, 0, false},
        {89 + 12 + 7 * 20, true, true, true, false, 1, false},  // the rate line shortened
        {89 + 12 + 7 * 13, true, true, true, false, 2, false},
        {89 + 12 + 28, true, true, true, false, 3, false},
        {89 + 12, true, true, true, false, -1, true},  // no room left for the rate line
        {88, true, true, false, true, 3, false},       // the notice to the strip first
        {50, true, false, false, true, -1, false},
        {0, true, true, false, true, -1, true},  // the smallest window: both in the strip
        {40, false, true, false, false, 3, false},
        {40, false, false, false, false, -1, false},  // nothing to place
    };
    for (const auto& c : cases) {
        const RowNoticesPlan plan =
            planRowNotices(c.room, 12, c.withNotice ? notice : std::string(),
                           c.withRate ? forms : std::vector<std::string>{}, width);
        const std::string what = "room " + std::to_string(c.room) +
                                 (c.withNotice ? " notice" : "") + (c.withRate ? " rate" : "");
        EXPECT_EQ(plan.noticeInRow, c.noticeInRow) << what;
        EXPECT_EQ(plan.noticeInStrip, c.noticeInStrip) << what;
        EXPECT_EQ(plan.rateForm, c.rateForm) << what;
        EXPECT_EQ(plan.rateInStrip, c.rateInStrip) << what;
    }
}
