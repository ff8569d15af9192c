#pragma once
// The value slider: a box (valueSliderWidth x valueSliderHeight, render/panel_geometry.h) that
// shows a number over a caption and changes it by
// horizontal dragging, Shift for tenfold finer steps, a double-click back to the default.
// Drawn by hand into the window's draw list over an invisible button. The arithmetic is plain
// functions below, so tests reach it without a GUI.

#include <cstddef>
#include <cstdint>

#include "app/viewer_state.h"  // each slider's drag is kept there, by the slider's index
#include "render/panel_geometry.h"

// Draws slider `index` (one of adjustmentSliders, exposureSliderIndex, rangeMinSliderIndex or
// rangeMaxSliderIndex) at the cursor and
// applies this frame's mouse to `value`. True when this call changed the value. Inside a GUI
// window.
bool valueSlider(int32_t index, const char* label, float& value, float defaultValue, float minValue,
                 float maxValue, int32_t decimals);

// The drag state of slider `index`; for tests.
const SliderDragState& sliderDragState(int32_t index);

// A press becomes a drag once the mouse has moved more than this many units sideways.
constexpr float sliderDragThreshold = 2.0f;
// The value after a drag of `dx` window units from the press: a full range takes 300 units,
// 3000 with `fine` (Shift); clamped to [minValue, maxValue].
float sliderDragValue(float startValue, float dx, float minValue, float maxValue, bool fine);
// Drawn in the default colours: within 0.0001 of the default.
bool sliderAtDefault(float value, float defaultValue);
// The value as the box shows it: "%.0f", "%.1f" or "%.2f" for 0, 1 and more decimals.
void formatSliderValue(char* buffer, size_t size, float value, int32_t decimals);
