#include "app/input.h"

#include <optional>

#include "app/colour_views.h"
#include "app/compare.h"
#include "app/input_codes.h"
#include "app/layers.h"
#include "app/presentation.h"
#include "app/reload.h"
#include "app/transport.h"
#include "app/viewer_state.h"
#include "app/window.h"
#include "render/render.h"
#include "render/zoom_rules.h"

namespace {

// Exposure and view act on float frames only; with 8-bit frames the keys would change a
// setting nothing shows.
void stepExposure(const Clip& clip, float delta) {
    if (!clipHoldsFloatFrames(clip) && !colourConfigInUse(gViewer.colour.config)) return;
    gViewer.look.exposureStops = exposureStepped(gViewer.look.exposureStops, delta);
    presentFrame();
}

void cycleView(const Clip& clip) {
    // A configuration's views show every frame, 8-bit ones too.
    if (stepColourView()) return;
    if (!clipHoldsFloatFrames(clip)) return;
    gViewer.look.view = nextViewTransform(gViewer.look.view);
    presentFrame();
}

// C and Tab act only while two versions are open.
void stepCompareMode() {
    if (!compareOpen(gViewer)) return;
    gViewer.compare.mode = nextCompareMode(gViewer.compare.mode);
    presentFrame();
}

void flipCompared() {
    if (!compareOpen(gViewer) || gViewer.compare.mode != CompareMode::flip) return;
    gViewer.compare.showingB = !gViewer.compare.showingB;
    presentFrame();
}

void moveWipeTo(double cursorX) {
    if (std::optional<float> at = pictureFractionAt(cursorX)) {
        gViewer.compare.wipeAt = *at;
        presentFrame();
    }
}

bool isQuitKey(int key, int mods) {
    return key == input::keyQ && (mods & (input::modControl | input::modSuper)) != 0;
}

}  // namespace

bool handleKey(int key, int action, int mods, bool guiHoldsKeyboard) {
    if (action != input::press && action != input::repeat) return false;
    const bool quit = isQuitKey(key, mods);
    // Quit answers whatever the GUI holds: a text field being typed in keeps its letters, never
    // these.
    if (guiHoldsKeyboard && !quit) return false;
    // The list of keys stays up until a key is pressed; that key does nothing else, but quit.
    if (gViewer.helpShown && action == input::press) {
        gViewer.helpShown = false;
        return quit;
    }
    if (quit) return true;
    // The loading pass shows each frame as it arrives; keys that move the playhead would fight
    // it. Quit and pause still answer: a heavy pass lasts minutes.
    if (gViewer.loadingPass && gViewer.playing && key != input::keySpace) return false;
    const int32_t step = (mods & input::modShift) ? 10 : 1;
    Clip& clip = shownClip();
    switch (key) {
        case input::keySpace:
            if (action == input::press) togglePlayback(clip);
            break;
        case input::keyRight:
            stopAndSeek(clip, gViewer.currentFrame + step);
            break;
        case input::keyLeft:
            stopAndSeek(clip, gViewer.currentFrame - step);
            break;
        case input::keyHome:
            stopAndSeek(clip, gViewer.inFrame);
            break;
        case input::keyEnd:
            stopAndSeek(clip, gViewer.outFrame);
            break;
        case input::keyF:
            fitToWindow(clip);
            presentFrame();
            break;
        case input::keyI:
            setInFrame(clip, (mods & input::modShift) ? 0 : gViewer.currentFrame);
            break;
        case input::keyO:
            setOutFrame(clip,
                        (mods & input::modShift) ? clip.frameCount - 1 : gViewer.currentFrame);
            break;
        case input::keyH:
        case input::keyF1:
            if (action == input::press) gViewer.helpShown = true;
            break;
        case input::keyN:  // toggles: a held key would flicker between the two
            if (action == input::press) {
                gViewer.look.nearestWhenEnlarged = !gViewer.look.nearestWhenEnlarged;
                presentFrame();
            }
            break;
        case input::keyE:  // held, it keeps stepping
            stepExposure(clip, (mods & input::modShift) ? -exposureKeyStep : exposureKeyStep);
            break;
        case input::keyV:
            if (action == input::press) cycleView(clip);
            break;
        case input::keyB:
            if (action == input::press) {
                gViewer.look.checkerboard = !gViewer.look.checkerboard;
                presentFrame();
            }
            break;
        case input::keyP:
            if (action == input::press) gViewer.pixelReadout = !gViewer.pixelReadout;
            break;
        case input::keyR:  // a held key would scan the folder on every repeat
            if (action == input::press) reloadSequence(clip);
            break;
        case input::keyC:
            if (action == input::press) stepCompareMode();
            break;
        case input::keyTab:  // a held key would flicker between the two
            if (action == input::press) flipCompared();
            break;
        case input::keyRightBracket:  // a held key would open version after version
        case input::keyLeftBracket:
            if (action == input::press)
                stepVersion((mods & input::modShift) != 0, key == input::keyRightBracket ? 1 : -1);
            break;
        case input::keyL:  // a held key would decode the sequence again on every repeat
            if (action == input::press) stepLayer(clip, (mods & input::modShift) ? -1 : 1);
            break;
        default:
            break;
    }
    return false;
}

void handleScroll(double yOffset, bool guiWantsMouse) {
    if (guiWantsMouse || gViewer.panDragActive) return;
    // A purely horizontal scroll (vertical offset 0) zooms out.
    const bool stepIn = static_cast<float>(yOffset) > 0.0f;
    setZoomScalingPan(wheelStepZoom(gViewer.zoom, stepIn));
    presentFrame();
}

void handleMouseButton(int button, int action, double cursorX, double cursorY, double pressMs,
                       bool guiWantsMouse) {
    // A pan ends where the button is let go, over the panel too: it began on the picture.
    if (button == input::buttonMiddle && action != input::press) {
        gViewer.panDragActive = false;
        return;
    }
    if (button == input::buttonLeft && action != input::press) {
        gViewer.compare.wipeDragActive = false;
        return;
    }
    if (guiWantsMouse) return;
    if (button == input::buttonMiddle) {
        gViewer.panDragActive = true;
        gViewer.pointer.dragStartCursorX = static_cast<float>(cursorX);
        gViewer.pointer.dragStartCursorY = static_cast<float>(cursorY);
        gViewer.pointer.dragStartPanX = gViewer.panX;
        gViewer.pointer.dragStartPanY = gViewer.panY;
        return;
    }
    if (button != input::buttonLeft || action != input::press) return;
    // In the wipe the left button carries the divider to the pointer, and drags it.
    if (compareOpen(gViewer) && gViewer.compare.mode == CompareMode::wipe) {
        gViewer.compare.wipeDragActive = true;
        moveWipeTo(cursorX);
    }
    // Every press counts as the first of a pair, so a quick third click toggles again.
    if (isDoubleClick(gViewer.pointer.lastClickTime, pressMs)) togglePlayback(shownClip());
    gViewer.pointer.lastClickTime = pressMs;
}

bool isDoubleClick(double previousPressMs, double pressMs) {
    return pressMs - previousPressMs < doubleClickMs;
}

void handleCursorPos(double x, double y, float contentScale) {
    if (gViewer.compare.wipeDragActive && compareOpen(gViewer)) moveWipeTo(x);
    if (!gViewer.panDragActive) return;
    // Window y grows downward while panY grows upward. No capture test: a drag that began
    // over the image keeps panning wherever the cursor goes.
    const double scale = contentScale;
    gViewer.panX = static_cast<float>((x - gViewer.pointer.dragStartCursorX) * scale) +
                   gViewer.pointer.dragStartPanX;
    gViewer.panY = gViewer.pointer.dragStartPanY -
                   static_cast<float>((y - gViewer.pointer.dragStartCursorY) * scale);
    presentFrame();
}

void handleDrop(int count, const char** paths) {
    if (count <= 0 || !paths || !paths[0]) return;
    gViewer.pendingOpenPath = paths[0];  // further paths are ignored; the dialog checks the type
    gViewer.openDialogActive = true;
    // The sequence open now stays, and keeps playing behind the dialog until a new one is
    // activated.
    sizeWindowForDialog(true);  // centred too
}

void refitAfterResize() {
    FitResult fit = fitCurrentFrame(shownClip());
    gViewer.zoom = fit.fits ? fit.zoom : 1.0f;
    gViewer.panX = 0;
    gViewer.panY = 0;
}
