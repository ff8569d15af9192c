#pragma once
// How much of the window the control panel takes: the picture is laid out above it, the
// window is sized around both, and the panel draws itself to these measures. The first row is
// a table the panel draws from, so its width here is the width on screen.

#include <array>
#include <cstdint>

#include "render/picture_look.h"

// The row of float frames' controls (exposure and view) above the first row, while float
// frames are shown: a value slider's height and the panel's item spacing.
constexpr int32_t exposureRowHeightUnits = 37;

// Control panel height in window units: 50 with fewer than two frames, else 112; the exposure
// row adds its height.
inline int32_t panelHeightUnits(int32_t frameCount, bool exposureRow = false) {
    return (frameCount > 1 ? 112 : 50) + (exposureRow ? exposureRowHeightUnits : 0);
}

// The value sliders at the start of the first row, left to right: the look field each drags,
// its range, its default (a double-click restores it) and the decimals it shows. `value` has no
// slider and stays 1.
struct AdjustmentSlider {
    const char* label;
    float PictureLook::*field;
    float minValue, maxValue, defaultValue;
    int32_t decimals;
};
inline constexpr std::array<AdjustmentSlider, 5> adjustmentSliders = {{
    {"HUE", &PictureLook::hue, -180, 180, 0, 1},
    {"SAT", &PictureLook::saturation, 0, 3, 1, 2},
    {"BRIG", &PictureLook::brightness, 0, 3, 1, 2},
    {"CONT", &PictureLook::contrast, 0, 3, 1, 2},
    {"GAMA", &PictureLook::gamma, 0.1f, 4, 1, 2},
}};
constexpr int32_t valueSliderCount = static_cast<int32_t>(adjustmentSliders.size());
constexpr float valueSliderWidth = 55.0f;  // each slider's box, in window units
constexpr float valueSliderHeight = 34.0f;
constexpr float valueSliderGap = 4.0f;  // between two sliders

// The panel's padding on its left and right, and the least inset of its rows within it (rows
// are centred, but never nearer the padding's edge than this): with the first row's width
// below, what the narrowest window must hold.
constexpr float panelPaddingX = 6.0f;
constexpr float panelRowLeastInset = 4.0f;

// The exposure row: EXPO, a value slider beside the others' drag states, then the view list.
inline constexpr AdjustmentSlider exposureSlider = {
    "EXPO", &PictureLook::exposureStops, minExposureStops, maxExposureStops, 0, 1};
constexpr int32_t exposureSliderIndex = valueSliderCount;  // its drag state follows theirs
constexpr float viewSelectorWidth = 64.0f;
// In the Range view, after the view list: the least and greatest value shown (MIN, MAX).
constexpr int32_t rangeMinSliderIndex = exposureSliderIndex + 1;
constexpr int32_t rangeMaxSliderIndex = exposureSliderIndex + 2;
constexpr int32_t allValueSliderCount = rangeMaxSliderIndex + 1;  // every slider's drag state

// A control of the first row after the sliders: the gap before it and its width.
struct PanelRowItem {
    float gapBefore, width;
};
// The channel view, then FIT, 1:1, - and +, in that order.
enum FirstRowControl : int32_t {
    channelViewControl,
    fitControl,
    oneToOneControl,
    zoomOutControl,
    zoomInControl,
    firstRowControlCount
};
inline constexpr std::array<PanelRowItem, firstRowControlCount> firstRowControls = {{
    {5, 60},  // channel view
    {4, 38},  // FIT
    {2, 28},  // 1:1
    {2, 28},  // -
    {2, 28},  // +
}};

constexpr float rowControlsWidth(const std::array<PanelRowItem, firstRowControlCount>& items) {
    float width = 0;
    for (const PanelRowItem& item : items) width += item.gapBefore + item.width;
    return width;
}
// Width of the panel's first row: the sliders with their gaps, then the other controls.
constexpr float panelFirstRowWidth = valueSliderCount * valueSliderWidth +
                                     (valueSliderCount - 1) * valueSliderGap +
                                     rowControlsWidth(firstRowControls);
