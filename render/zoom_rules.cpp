/*
 * Computes zoom and pan as pure functions that keep no state. The fit and one-to-one zooms first
 * check for room above the panel, then divide by the same base scale that presentLayout multiplies
 * by, so the two cancel. Pan is only scaled here; presentLayout clamps it when it lays out the
 * frame.
 */
#include "render/zoom_rules.h"

#include <algorithm>

namespace {

constexpr float zoomButtonStep = 0.25f;
constexpr float zoomButtonMin = 0.25f;
constexpr float zoomButtonMax = 16.0f;

}  // namespace

ReferenceSize referenceSize(int32_t nativeWidth, int32_t nativeHeight, int32_t frameWidth,
                            int32_t frameHeight) {
    // A reference with one side unknown is dropped whole, so 1920 x 0 never mixes with the frame's
    // height.
    if (nativeWidth > 0 && nativeHeight > 0) return {nativeWidth, nativeHeight};
    return {frameWidth, frameHeight};
}

bool windowHasRoomAbovePanel(int32_t windowWidth, int32_t windowHeight, int32_t panelHeightUnits) {
    return windowWidth > 0 && windowHeight - panelHeightUnits > 0;
}

float baseDisplayScale(int32_t viewingWidth, int32_t referenceWidth) {
    // Divides by the reference width, so fitZoom and oneToOneZoom turn away zero or less before
    // calling.
    return std::min(static_cast<float>(viewingWidth) / static_cast<float>(referenceWidth), 1.0f);
}

FitResult fitZoom(int32_t windowWidth, int32_t windowHeight, int32_t panelHeightUnits,
                  int32_t referenceWidth, int32_t referenceHeight) {
    FitResult result;
    if (!windowHasRoomAbovePanel(windowWidth, windowHeight, panelHeightUnits)) return result;
    if (referenceWidth <= 0 || referenceHeight <= 0) return result;
    result.fits = true;
    const float widthRatio = static_cast<float>(windowWidth) / static_cast<float>(referenceWidth);
    const float base = baseDisplayScale(windowWidth, referenceWidth);
    if (!(base > 0.0f)) return result;  // zoom 1
    const float area = static_cast<float>(windowHeight - panelHeightUnits);
    const float heightRatio = area / static_cast<float>(referenceHeight);
    // The zoom is applied on top of the base scale, so it is divided out.
    result.zoom = std::min(heightRatio, widthRatio) / base;
    return result;
}

OneToOneZoom oneToOneZoom(int32_t windowWidth, int32_t windowHeight, int32_t panelHeightUnits,
                          int32_t referenceWidth) {
    if (!windowHasRoomAbovePanel(windowWidth, windowHeight, panelHeightUnits)) return {};
    if (referenceWidth <= 0) return {};
    const float base = baseDisplayScale(windowWidth, referenceWidth);
    return {true, base > 0 ? 1.0f / base : 1.0f};
}

float wheelStepZoom(float zoom, bool stepIn) {
    const float factor = stepIn ? wheelZoomStep : 1.0f / wheelZoomStep;
    // Stepping in from 60 gives 69, held to 64.
    return std::min(std::max(zoom * factor, wheelZoomMin), wheelZoomMax);
}

// A wheel zoom of 0.05 jumps up to 0.25 here.
float zoomOutButtonZoom(float zoom) { return std::max(zoomButtonMin, zoom - zoomButtonStep); }
float zoomInButtonZoom(float zoom) { return std::min(zoomButtonMax, zoom + zoomButtonStep); }

ZoomAndPan zoomScalingPan(const ZoomAndPan& view, float newZoom) {
    // Going from zoom 2 to 3 turns a pan of 100 into 150.
    const float ratio = view.zoom > 0 ? newZoom / view.zoom : 1.0f;
    return {newZoom, view.panX * ratio, view.panY * ratio};
}
