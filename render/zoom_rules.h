#pragma once
// The zoom rules, each once, as plain functions of plain values: which size the scale is taken
// from, the base scale presentation draws at, the zoom that fits, the zoom that shows one to
// one, the steps of the wheel and of the panel's buttons, and the pan that follows a new zoom.
// The layout, the window rules, the input rules and the control panel all zoom through these,
// so they cannot drift apart; they sit here, below all of them, and need no display. Sizes are
// in window units and image pixels; every result is computed in 32-bit floats, as the layout
// draws with them, so a zoom that undoes the base scale undoes it the same way everywhere.

#include <cstdint>

// The size the scale is taken from: the sequence's reference (frame 0's) when both its sides
// are known, otherwise the frame's own.
struct ReferenceSize {
    int32_t width = 0, height = 0;
};
ReferenceSize referenceSize(int32_t nativeWidth, int32_t nativeHeight, int32_t frameWidth,
                            int32_t frameHeight);

// True when the window has a width and room above a panel `panelHeightUnits` high: only then
// does its width say how wide the picture is viewed.
bool windowHasRoomAbovePanel(int32_t windowWidth, int32_t windowHeight, int32_t panelHeightUnits);

// Window units per reference pixel at zoom 1: min(viewing width / reference width, 1), so a
// picture wider than the view is reduced to its width and none is enlarged.
float baseDisplayScale(int32_t viewingWidth, int32_t referenceWidth);

// The zoom that fits the reference into the window's width and the height above the panel.
// `fits` is false when the window has no width, no room above the panel or the reference no
// size; `zoom` is then meaningless.
struct FitResult {
    bool fits = false;
    float zoom = 1;
};
FitResult fitZoom(int32_t windowWidth, int32_t windowHeight, int32_t panelHeightUnits,
                  int32_t referenceWidth, int32_t referenceHeight);

// The "1:1" zoom: one reference pixel per window unit under the base scale, its inverse.
// `applies` is false when the window has no width, no room above the panel or the reference no
// width; `zoom` then means nothing.
struct OneToOneZoom {
    bool applies = false;
    float zoom = 1;
};
OneToOneZoom oneToOneZoom(int32_t windowWidth, int32_t windowHeight, int32_t panelHeightUnits,
                          int32_t referenceWidth);

// Zoom factor of one wheel step and the wheel's limits.
constexpr float wheelZoomStep = 1.15f;
constexpr float wheelZoomMin = 0.05f;
constexpr float wheelZoomMax = 64.0f;
// The zoom after one wheel step in (times wheelZoomStep) or out (divided by it), kept within
// wheelZoomMin..wheelZoomMax.
float wheelStepZoom(float zoom, bool stepIn);

// The zoom after "-" (a quarter less, not below 0.25) and "+" (a quarter more, not above 16).
// Each moves toward its range from outside it, so "-" can enlarge and "+" reduce.
float zoomOutButtonZoom(float zoom);
float zoomInButtonZoom(float zoom);

// A zoom with its pan (framebuffer pixels).
struct ZoomAndPan {
    float zoom = 1;
    float panX = 0, panY = 0;
};
// `view` at `newZoom` about the centre of the viewer area: the pan scales by the same ratio,
// so the point at the centre stays put. A view without a positive zoom keeps its pan.
ZoomAndPan zoomScalingPan(const ZoomAndPan& view, float newZoom);
