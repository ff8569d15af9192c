#pragma once
// Window helpers the other subsystems call after they change what is visible or what the
// window should look like: the panel height, the content scale, centring and sizing, the
// title, the post-activation step and the viewer's zoom: fitted, or changed with its pan
// (the rules themselves are render/zoom_rules.h). They sit below the shell
// so that presentation, the Open dialog, activation and the control panel can reach them
// without including it. The size rules are plain functions so tests need no display.

#include <cstdint>
#include <string>

#include "app/viewer_window.h"
#include "render/zoom_rules.h"

struct Clip;
struct FrameImage;

int32_t panelHeightPixels(const Clip& clip);  // the panel's height in framebuffer pixels
float contentScale();                         // framebuffer width over window width, 1 when unknown
// contentScale for sizes already read: each reading is a round trip to the window system.
float contentScaleFor(WindowSize window, WindowSize framebuffer);
// Sizes the window to the clip's reference size (frame 0's) and starts the loading pass.
void onSequenceActivated(Clip& clip);
// While the clip has no reference size, a drawable `frame` gives it one (nativeWidth, Height and
// Format). True when it did: loading a clip offers it frame 0.
bool takeReferenceSize(Clip& clip, const FrameImage* frame);
// takeReferenceSize, and the window is then set as activation sets it for frame 0: the loading
// pass offers each frame it decodes while frame 0 did not decode.
bool adoptReferenceFrame(Clip& clip, const FrameImage* frame);
// Outer 320 x 322 (Sequence) or 320 x 230 (Single), taller by the Pixels row when it shows and
// by the lines that tell an estimate over the cache's budget, centred in the work area; lifts
// the viewer's minimum size, which the dialog's Single layout is below. Notes the layout in
// the dialog's state (windowSizedFor...).
void sizeWindowForDialog(bool sequenceLayout, bool pixelsRow = false, bool overBudget = false);
void setWindowTitle(const std::string& title);  // UTF-8; nothing without a window

// Zooms so the current frame (at the reference size) fits both the window's width and the
// height above the panel; pan back to 0. Changes nothing without a window, a drawable
// current frame or room above the panel.
void fitToWindow(Clip& clip);
// Sets the viewer's zoom to `newZoom` about the centre of the viewer area, the pan scaled with
// it (zoomScalingPan): the wheel and the panel's zoom buttons.
void setZoomScalingPan(float newZoom);

struct WindowRect {
    int32_t x, y, width, height;
};

// Client size that makes the whole window 320 x 322 (Sequence) or 320 x 230 (Single), or the
// fallback 320 x 290 / 320 x 198 when the frame would leave less than 240 x 120.
// The Pixels row adds openDialogPixelsRowHeight to either, an estimate over the budget
// openDialogOverBudgetHeight (the Sequence layout's alone has one).
WindowRect openDialogClientSize(FrameExtents frame, bool sequenceLayout, bool pixelsRow = false,
                                bool overBudget = false);
constexpr int32_t openDialogPixelsRowHeight = 36;
// The two lines below the estimate that say the selection is larger than the cache.
constexpr int32_t openDialogOverBudgetHeight = 32;
// Client position that centres a window with this client size and frame in an area.
WindowRect centeredClientRect(int32_t width, int32_t height, FrameExtents frame, ScreenArea area);
// Window position and size after activation for frame 0 of fw x fh pixels, by the screen's
// size alone: the image at most screen width - 40 wide and screen height - 100 high, the
// panel below it (with the exposure row when asked), at least 600 x 300, centred on the screen.
// It may not fit the screen.
WindowRect activatedWindowRect(int32_t frameWidth, int32_t frameHeight, int32_t frameCount,
                               int32_t screenWidth, int32_t screenHeight, bool exposureRow = false);
// The window after activation as it is placed: activatedWindowRect's size when the whole
// window, frame included, fits the work area; otherwise the image is scaled down (keeping its
// shape) until image and panel fit. Centred in the work area, frame included.
WindowRect fittedWindowRect(int32_t frameWidth, int32_t frameHeight, int32_t frameCount,
                            int32_t screenWidth, int32_t screenHeight, ScreenArea workArea,
                            FrameExtents frame, bool exposureRow = false);
// The smallest client area of the viewer: the panel's first row whole, and the panel itself.
WindowRect minimumViewerSize(int32_t frameCount, bool exposureRow = false);
// Whether the panel has its top row (the exposure row's place): float frames (the exposure
// controls) or several layers (the name of the one shown).
bool panelTopRowShown(const Clip& clip);
// The panel's height in window units for the clip: panelHeightUnits of its frame count, with
// the top row while it is shown.
int32_t viewerPanelHeightUnits(const Clip& clip);
// Rounds unscaled * (fbHeight / winHeight) to the nearest integer, halves away from zero.
int32_t scaledPanelHeight(int32_t unscaledHeight, int32_t framebufferHeight, int32_t windowHeight);

// The fit rule (fitZoom) for the current frame in the viewer's window; `fits` false without a
// window, a drawable current frame or room above the panel.
FitResult fitCurrentFrame(Clip& clip);
