// The viewer's reaction to keys, the wheel, clicks, a middle-button drag, a drop and the fit
// rule, driven without a window: the handlers get the GUI's capture flags, the clock and the
// content scale as values.
#include "app/input.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <cstdio>

#include "app/viewer_state.h"
#include "app/window.h"
#include "render/zoom_rules.h"
#include "shell/redraw.h"

namespace {

// A paused sequence of `count` frames whose files do not exist: seeks only move fields.
void openPausedSequence(int32_t count, int32_t current) {
    // gViewer is a global shared by all tests, so each one starts from a fresh ViewerState.
    // Otherwise a zoom, a playhead or an open help left by an earlier test would leak into the
    // next.
    gViewer = ViewerState();
    for (int32_t i = 0; i < count; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "/nonexistent/kinetto/shot_%04d.png", i);
        shownClip().framePaths.push_back(name);
    }
    // The paths are pushed in directly, so the count has to be set by hand to match them. The
    // range below then covers everything: 40 frames give In 0 and Out 39.
    shownClip().frameCount = count;
    gViewer.inFrame = 0;
    gViewer.outFrame = count - 1;
    gViewer.currentFrame = current;
    // While a loading pass is playing, handleKey ignores most keys, so the flag is cleared here. A
    // test that wants a pass sets it again after this call.
    gViewer.loadingPass = false;
}

constexpr int press = GLFW_PRESS, repeat = GLFW_REPEAT, release = GLFW_RELEASE;
constexpr int shift = GLFW_MOD_SHIFT, control = GLFW_MOD_CONTROL, super = GLFW_MOD_SUPER;

}  // namespace

TEST(Keys, MoveThePlayheadStartStopAndQuitByTheTable) {
    struct Case {
        const char* what;
        int key, action, mods;
        bool guiWantsKeyboard, playing, loadingPass;
        int32_t frame;  // the playhead afterwards (it starts on 20 of 0..39, range 10..30)
        bool playingAfter, quit;
    };
    // Shift steps ten frames, from 20 to 30 or to 10. Those targets are also the ends of the
    // range, so this table alone can't tell a ten-frame step from a jump to In or Out;
    // SeekingClampsToTheWholeSequenceNotThePlayRange starts elsewhere and does.
    const Case cases[] = {
        {"Right", GLFW_KEY_RIGHT, press, 0, false, false, false, 21, false, false},
        {"Right held", GLFW_KEY_RIGHT, repeat, 0, false, false, false, 21, false, false},
        {"Shift+Right", GLFW_KEY_RIGHT, press, shift, false, false, false, 30, false, false},
        {"Left", GLFW_KEY_LEFT, press, 0, false, false, false, 19, false, false},
        {"Shift+Left", GLFW_KEY_LEFT, repeat, shift, false, false, false, 10, false, false},
        {"Home: the in point", GLFW_KEY_HOME, press, 0, false, true, false, 10, false, false},
        {"End: the out point", GLFW_KEY_END, press, 0, false, true, false, 30, false, false},
        {"Right stops playback", GLFW_KEY_RIGHT, press, 0, false, true, false, 21, false, false},
        {"release does nothing", GLFW_KEY_RIGHT, release, 0, false, false, false, 20, false, false},
        {"the GUI has the keyboard", GLFW_KEY_RIGHT, press, 0, true, false, false, 20, false,
         false},
        {"Space starts", GLFW_KEY_SPACE, press, 0, false, false, false, 20, true, false},
        {"Space stops", GLFW_KEY_SPACE, press, 0, false, true, false, 20, false, false},
        {"Space held does not toggle", GLFW_KEY_SPACE, repeat, 0, false, true, false, 20, true,
         false},
        {"Space in a paused loading pass", GLFW_KEY_SPACE, press, 0, false, false, true, 20, true,
         false},
        // The loading pass of a long or heavy sequence takes minutes: quit and pause answer
        // during it, as the play button does; the other keys would fight it and wait.
        {"Space pauses a playing loading pass", GLFW_KEY_SPACE, press, 0, false, true, true, 20,
         false, false},
        {"Space held does not toggle the pass", GLFW_KEY_SPACE, repeat, 0, false, true, true, 20,
         true, false},
        {"Ctrl+Q quits a playing loading pass", GLFW_KEY_Q, press, control, false, true, true, 20,
         true, true},
        {"Super+Q too", GLFW_KEY_Q, press, super, false, true, true, 20, true, true},
        {"other keys wait for a playing loading pass", GLFW_KEY_RIGHT, press, 0, false, true, true,
         20, true, false},
        {"Home waits too", GLFW_KEY_HOME, press, 0, false, true, true, 20, true, false},
        {"Ctrl+Q", GLFW_KEY_Q, press, control, false, false, false, 20, false, true},
        {"Super+Q held", GLFW_KEY_Q, repeat, super, false, false, false, 20, false, true},
        {"Q alone", GLFW_KEY_Q, press, 0, false, false, false, 20, false, false},
        {"Shift+Q", GLFW_KEY_Q, press, shift, false, false, false, 20, false, false},
        // A text field being typed in keeps its letters, never quit: a key lost there was a
        // viewer that would not close.
        {"Ctrl+Q while the GUI has the keyboard", GLFW_KEY_Q, press, control, true, false, false,
         20, false, true},
        {"Super+Q held while the GUI has it", GLFW_KEY_Q, repeat, super, true, true, true, 20, true,
         true},
        {"Space while the GUI has the keyboard", GLFW_KEY_SPACE, press, 0, true, true, true, 20,
         true, false},
        {"Ctrl+Q released", GLFW_KEY_Q, release, control, false, false, false, 20, false, false},
        {"another key", GLFW_KEY_A, press, 0, false, false, false, 20, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every row gets its own state, so the rows don't depend on their order. The range and
        // flags must be set after this call, because it resets all of them.
        openPausedSequence(40, 20);
        // The range is narrower than the sequence so that Home and End can be seen to go to 10 and
        // 30, not to 0 and 39.
        gViewer.inFrame = 10;
        gViewer.outFrame = 30;
        gViewer.playing = c.playing;
        gViewer.loadingPass = c.loadingPass;
        // handleKey only reports the wish to quit through its result. Playhead and playback are
        // checked on quit rows too: Ctrl+Q during a playing pass leaves frame 20 and playing as
        // they were.
        bool quit = handleKey(c.key, c.action, c.mods, c.guiWantsKeyboard);
        EXPECT_EQ(quit, c.quit);
        EXPECT_EQ(gViewer.currentFrame, c.frame);
        EXPECT_EQ(gViewer.playing, c.playingAfter);
    }
}

// Setting In and Out meant dragging small markers on the timeline. I and O set them at the
// playhead with the markers' rules (In never passes Out, Out never passes In); with Shift they
// go back to the ends. Playback goes on.
TEST(Keys, InAndOutFromTheKeyboard) {
    struct Case {
        const char* what;
        int key, mods;
        int32_t current;
        bool playing;
        int32_t in, out;  // afterwards; the range starts as 10..30 of 0..39
    };
    const Case cases[] = {
        {"I at the playhead", GLFW_KEY_I, 0, 20, false, 20, 30},
        {"I past Out stops at Out", GLFW_KEY_I, 0, 35, false, 30, 30},
        {"O at the playhead", GLFW_KEY_O, 0, 15, false, 10, 15},
        {"O before In stops at In", GLFW_KEY_O, 0, 5, false, 10, 10},
        {"Shift+I: the first frame", GLFW_KEY_I, shift, 20, false, 0, 30},
        {"Shift+O: the last frame", GLFW_KEY_O, shift, 20, false, 10, 39},
        {"I while playing keeps playing", GLFW_KEY_I, 0, 25, true, 25, 30},
        {"O on the In frame: a one-frame range", GLFW_KEY_O, 0, 10, true, 10, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        openPausedSequence(40, c.current);
        gViewer.inFrame = 10;
        gViewer.outFrame = 30;
        gViewer.playing = c.playing;
        // Setting a marker is never a request to quit, and playback keeps whatever state the row
        // gave it.
        EXPECT_FALSE(handleKey(c.key, press, c.mods, false));
        EXPECT_EQ(gViewer.inFrame, c.in);
        EXPECT_EQ(gViewer.outFrame, c.out);
        EXPECT_EQ(gViewer.playing, c.playing);
        // Holds in every row, also where the playhead lies outside the old range.
        EXPECT_LE(gViewer.inFrame, gViewer.outFrame);
    }
    // Not while the GUI has the keyboard, nor during a playing loading pass.
    openPausedSequence(40, 20);
    handleKey(GLFW_KEY_I, press, 0, true);
    EXPECT_EQ(gViewer.inFrame, 0);
    // Both flags are needed to make a playing loading pass. An O that got through would pull Out
    // from 39 to 20.
    gViewer.playing = gViewer.loadingPass = true;
    handleKey(GLFW_KEY_O, press, 0, false);
    EXPECT_EQ(gViewer.outFrame, 39);
}

TEST(Keys, HelpOpensWithHOrF1AndAnyKeyClosesIt) {
    for (int opener : {GLFW_KEY_H, GLFW_KEY_F1}) {
        openPausedSequence(40, 20);
        handleKey(opener, press, 0, false);
        EXPECT_TRUE(gViewer.helpShown);
        // If a repeat counted as "any key", holding H would open the help and close it again at
        // once.
        handleKey(opener, repeat, 0, false);  // held down: stays open
        EXPECT_TRUE(gViewer.helpShown);
        // Right would normally move the playhead from 20 to 21. With the help open the press is
        // used up by closing it, hence the check for 20 below.
        EXPECT_FALSE(handleKey(GLFW_KEY_RIGHT, press, 0, false));
        EXPECT_FALSE(gViewer.helpShown);
        EXPECT_EQ(gViewer.currentFrame, 20) << "the closing key does nothing else";
    }
    // The loop ended with the help closed, so this press opens it again for the quit check.
    handleKey(GLFW_KEY_H, press, 0, false);
    EXPECT_TRUE(handleKey(GLFW_KEY_Q, press, control, false)) << "but quit still quits";
    EXPECT_FALSE(gViewer.helpShown);
}

TEST(Keys, SeekingClampsToTheWholeSequenceNotThePlayRange) {
    // The playhead starts beyond Out on purpose. Shift+Right wants 35 + 10 = 45 and gets 39, the
    // last frame; a clamp to the play range would have pulled it back to 30.
    openPausedSequence(40, 35);
    gViewer.inFrame = 10;
    gViewer.outFrame = 30;
    handleKey(GLFW_KEY_RIGHT, press, shift, false);
    EXPECT_EQ(gViewer.currentFrame, 39) << "past the out point, stopped by the last frame";
    handleKey(GLFW_KEY_RIGHT, repeat, shift, false);
    EXPECT_EQ(gViewer.currentFrame, 39);
    // Set directly to a frame below In. Shift+Left wants 4 - 10 = -6 and gets 0, not the In point
    // 10.
    gViewer.currentFrame = 4;
    handleKey(GLFW_KEY_LEFT, press, shift, false);
    EXPECT_EQ(gViewer.currentFrame, 0);
}

TEST(Keys, NothingMovesWithoutASequence) {
    // The helper is not used here because the point is a state without any frame paths. The
    // playhead must stay on 0, and Space must not start playback with nothing to play.
    gViewer = ViewerState();
    gViewer.loadingPass = false;
    for (int key : {GLFW_KEY_RIGHT, GLFW_KEY_END, GLFW_KEY_SPACE, GLFW_KEY_F}) {
        EXPECT_FALSE(handleKey(key, press, 0, false));
        EXPECT_EQ(gViewer.currentFrame, 0);
        EXPECT_FALSE(gViewer.playing);
    }
}

TEST(Keys, NAndPToggleNearestSamplingAndTheReadoutOnAPressWithoutStoppingPlayback) {
    struct Case {
        const char* what;
        int key, action, mods;
        bool guiWantsKeyboard, nearestAfter, readoutAfter;
    };
    // Only a press toggles; repeats, releases and keys meant for the GUI leave both settings off.
    // Shift makes no difference to N.
    const Case cases[] = {
        {"N", GLFW_KEY_N, press, 0, false, true, false},
        {"Shift+N", GLFW_KEY_N, press, shift, false, true, false},
        {"N held does not flicker", GLFW_KEY_N, repeat, 0, false, false, false},
        {"N while the GUI has the keyboard", GLFW_KEY_N, press, 0, true, false, false},
        {"P", GLFW_KEY_P, press, 0, false, false, true},
        {"P held", GLFW_KEY_P, repeat, 0, false, false, false},
        {"P released", GLFW_KEY_P, release, 0, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        openPausedSequence(10, 4);
        gViewer.playing = true;
        // Taken after the set-up and before the key, so any difference seen later comes from the
        // key alone.
        const VisibleState before = visibleStateNow();
        handleKey(c.key, c.action, c.mods, c.guiWantsKeyboard);
        EXPECT_EQ(gViewer.look.nearestWhenEnlarged, c.nearestAfter);
        EXPECT_EQ(gViewer.pixelReadout, c.readoutAfter);
        // The loop draws a window frame for a changed state, so a toggle shows at once.
        EXPECT_EQ(visibleStateNow() == before, !c.nearestAfter && !c.readoutAfter);
        EXPECT_TRUE(gViewer.playing);
        EXPECT_EQ(gViewer.currentFrame, 4);
        // The same event goes in twice. A row that toggled returns to off, and a row that was
        // ignored stays off, so one pair of checks serves both kinds.
        handleKey(c.key, c.action, c.mods, c.guiWantsKeyboard);
        EXPECT_FALSE(gViewer.look.nearestWhenEnlarged) << "a second press toggles back";
        EXPECT_FALSE(gViewer.pixelReadout);
    }
}

TEST(Wheel, ZoomsAboutTheCentreWithinItsLimits) {
    struct Case {
        const char* what;
        float zoom, panX;
        double yOffset;
        bool guiWantsMouse, dragging;
        float zoomAfter, panXAfter;
    };
    // One step multiplies or divides the zoom by 1.15, whatever the size of the offset, and only
    // an offset above zero zooms in. The pan scales by the ratio the zoom really changed by: from
    // 60 a step wants 69, stops at 64, and the pan becomes 30 * 64 / 60 = 32. At a limit the ratio
    // is 1 and the pan stays.
    const Case cases[] = {
        {"in", 1.0f, 10.0f, 1.0, false, false, 1.15f, 11.5f},
        {"out", 1.0f, 10.0f, -1.0, false, false, 1.0f / 1.15f, 10.0f / 1.15f},
        {"a horizontal scroll zooms out", 2.0f, 0.0f, 0.0, false, false, 2.0f / 1.15f, 0.0f},
        {"a tiny vertical step is a step in", 1.0f, 0.0f, 1e-9, false, false, 1.15f, 0.0f},
        {"at 64 a step in keeps 64 and the pan", 64.0f, 30.0f, 1.0, false, false, 64.0f, 30.0f},
        {"near 64 it stops at 64", 60.0f, 30.0f, 1.0, false, false, 64.0f, 32.0f},
        {"at 0.05 a step out keeps 0.05", 0.05f, 3.0f, -1.0, false, false, 0.05f, 3.0f},
        {"over the GUI", 1.0f, 10.0f, 1.0, true, false, 1.0f, 10.0f},
        {"during a pan drag", 1.0f, 10.0f, 1.0, false, true, 1.0f, 10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        openPausedSequence(3, 0);
        gViewer.zoom = c.zoom;
        gViewer.panX = c.panX;
        // The opposite sign on the y axis makes a mix-up of the two axes, or a lost sign, visible.
        gViewer.panY = -c.panX;
        // During a middle-button drag the wheel is ignored, so zoom and pan keep their values in
        // that row.
        gViewer.panDragActive = c.dragging;
        handleScroll(c.yOffset, c.guiWantsMouse);
        EXPECT_FLOAT_EQ(gViewer.zoom, c.zoomAfter);
        EXPECT_FLOAT_EQ(gViewer.panX, c.panXAfter);
        EXPECT_FLOAT_EQ(gViewer.panY, -c.panXAfter);
    }
}

TEST(Clicks, TwoLeftPressesWithin350MsTogglePlayback) {
    openPausedSequence(10, 3);
    const double t0 = 1.0e6;  // far from any earlier test's clicks
    // The fifth argument is the time in milliseconds and the last says whether the GUI wants the
    // mouse. Passing the time in makes the limits exact, with no waiting.
    handleMouseButton(GLFW_MOUSE_BUTTON_LEFT, press, 0, 0, t0, false);
    EXPECT_FALSE(gViewer.playing) << "a single click does nothing";
    handleMouseButton(GLFW_MOUSE_BUTTON_LEFT, release, 0, 0, t0 + 100, false);
    handleMouseButton(GLFW_MOUSE_BUTTON_LEFT, press, 0, 0, t0 + 349, false);
    EXPECT_TRUE(gViewer.playing) << "349 ms apart";
    // This press comes 600 - 349 = 251 ms after the one that completed the pair. That press
    // therefore also serves as the first of the next pair.
    handleMouseButton(GLFW_MOUSE_BUTTON_LEFT, press, 0, 0, t0 + 600, false);
    EXPECT_FALSE(gViewer.playing) << "a quick third click toggles again";
    // 950 - 600 is exactly 350 ms, which is already too long: the limit itself is excluded.
    handleMouseButton(GLFW_MOUSE_BUTTON_LEFT, press, 0, 0, t0 + 950, false);
    EXPECT_FALSE(gViewer.playing) << "350 ms apart is no double-click";

    // A click on the GUI is dropped: it neither toggles nor starts a pair.
    const double t1 = 2.0e6;
    // t1 lies far beyond the last press above, so no pair can reach across. Had this GUI click
    // been remembered, the left press 100 ms later would have started playback.
    handleMouseButton(GLFW_MOUSE_BUTTON_LEFT, press, 0, 0, t1, true);
    handleMouseButton(GLFW_MOUSE_BUTTON_LEFT, press, 0, 0, t1 + 100, false);
    EXPECT_FALSE(gViewer.playing);
    // It comes 100 ms after a left press that did count, so only the choice of button keeps it
    // from completing a pair.
    handleMouseButton(GLFW_MOUSE_BUTTON_RIGHT, press, 0, 0, t1 + 200, false);
    EXPECT_FALSE(gViewer.playing) << "only the left button counts";
}

TEST(Drag, TheMiddleButtonPansWithTheCursorScaledToFramebufferPixels) {
    for (float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        openPausedSequence(2, 0);
        // A pan that is not zero at the press shows that the drag adds to the existing pan and
        // does not replace it.
        gViewer.panX = 5;
        gViewer.panY = -3;
        handleMouseButton(GLFW_MOUSE_BUTTON_MIDDLE, press, 100.5, 200.25, 0, false);
        EXPECT_TRUE(gViewer.panDragActive);
        handleCursorPos(130.5, 190.25, scale);  // 30 right, 10 up
        EXPECT_FLOAT_EQ(gViewer.panX, 5 + 30 * scale);
        EXPECT_FLOAT_EQ(gViewer.panY, -3 + 10 * scale) << "window y grows down, the pan up";
        // The cursor is now 10 left of and 60 below the press point. At scale 2 the pan is 5 - 20
        // = -15 and -3 - 120 = -123; adding each motion to the last one would give the same only
        // if every step were measured from the previous position.
        handleCursorPos(90.5, 260.25, scale);  // measured from the press, not the last motion
        EXPECT_FLOAT_EQ(gViewer.panX, 5 - 10 * scale);
        EXPECT_FLOAT_EQ(gViewer.panY, -3 - 60 * scale);

        // Let go over the panel, where the GUI takes the mouse: the pan ends all the same.
        handleMouseButton(GLFW_MOUSE_BUTTON_MIDDLE, release, 0, 0, 0, true);
        EXPECT_FALSE(gViewer.panDragActive);
        // A drag still active would move the pan by hundreds of pixels here.
        handleCursorPos(500, 500, scale);
        EXPECT_FLOAT_EQ(gViewer.panX, 5 - 10 * scale) << "motion after the release";
    }
    openPausedSequence(2, 0);
    handleMouseButton(GLFW_MOUSE_BUTTON_MIDDLE, press, 0, 0, 0, true);
    EXPECT_FALSE(gViewer.panDragActive) << "a press over the GUI starts no drag";
}

TEST(Drop, TheFirstPathOpensTheDialogAndTheSequenceStays) {
    openPausedSequence(5, 2);
    gViewer.playing = true;
    // Cleared first so that the check below proves handleDrop opened the dialog.
    gViewer.openDialogActive = false;
    const char* paths[] = {"/shots/b_0001.exr", "/shots/c_0001.exr", "/shots/d_0001.exr"};
    // Three paths are dropped and only the first is kept, as a pending path. The shown clip keeps
    // its five frames, because a drop by itself loads nothing.
    handleDrop(3, paths);
    EXPECT_EQ(gViewer.pendingOpenPath, "/shots/b_0001.exr");
    EXPECT_TRUE(gViewer.openDialogActive);
    EXPECT_EQ(shownClip().frameCount, 5);
    EXPECT_TRUE(gViewer.playing) << "it keeps playing behind the dialog";

    gViewer.openDialogActive = false;
    // The array still holds paths, so the handler has to go by the count. An empty drop neither
    // opens the dialog nor clears the pending path.
    handleDrop(0, paths);
    EXPECT_FALSE(gViewer.openDialogActive);
    EXPECT_EQ(gViewer.pendingOpenPath, "/shots/b_0001.exr");
}

TEST(Fit, ZoomFitsTheWidthAndTheHeightAbovePanel) {
    struct Case {
        const char* what;
        int32_t windowWidth, windowHeight, panel, referenceWidth, referenceHeight;
        bool fits;
        float zoom;
    };
    // The base scale is window width over reference width, at most 1, and the resulting zoom is
    // relative to it. The area's height is the window's less the panel: 312 - 50 = 262 gives 262 /
    // 200 = 1.31, below the 600 / 320 = 1.875 the width would allow, so the height decides. With a
    // panel of 112 the height left is 200 and the zoom 1.
    const Case cases[] = {
        // base 1000 / 4000 = 0.25; min(888 / 2000, 0.25) / 0.25 = 1
        {"wider than the window", 1000, 1000, 112, 4000, 2000, true, 1.0f},
        // base 0.25; min(388 / 2000, 0.25) / 0.25 = 0.776: the height decides
        {"taller than the area", 1000, 500, 112, 4000, 2000, true, 0.194f / 0.25f},
        // base 1; min(250 / 100, 600 / 200) = 2.5: enlarged to fill the area
        {"smaller than the window", 600, 300, 50, 200, 100, true, 2.5f},
        {"one frame: a 50-unit panel", 600, 312, 50, 320, 200, true, 262.0f / 200.0f},
        {"many frames: a 112-unit panel", 600, 312, 112, 320, 200, true, 1.0f},
        {"a window no taller than the panel", 600, 112, 112, 320, 200, false, 1.0f},
        {"no width", 0, 500, 50, 320, 200, false, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FitResult fit =
            fitZoom(c.windowWidth, c.windowHeight, c.panel, c.referenceWidth, c.referenceHeight);
        EXPECT_EQ(fit.fits, c.fits);
        // The zoom is compared only where a fit exists; in the other rows the 1.0f is just a
        // filler.
        if (c.fits) EXPECT_FLOAT_EQ(fit.zoom, c.zoom);
    }
}

TEST(Fit, AResizeWithoutAFrameToFitFallsBackToZoomOne) {
    openPausedSequence(3, 1);  // no window and undecodable frames
    gViewer.zoom = 3;
    gViewer.panX = 12;
    gViewer.panY = 7;
    // With nothing to fit, the old zoom and pan are dropped, not kept for a window of another
    // size. The fallback belongs to refitAfterResize; fitToWindow below leaves the zoom at 3.
    refitAfterResize();
    EXPECT_EQ(gViewer.zoom, 1.0f);
    EXPECT_EQ(gViewer.panX, 0.0f);
    EXPECT_EQ(gViewer.panY, 0.0f);

    gViewer.zoom = 3;
    fitToWindow(shownClip());
    EXPECT_EQ(gViewer.zoom, 3.0f) << "fit itself changes nothing when it cannot compute";
}
