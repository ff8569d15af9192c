/*
 * Paints a value slider and changes its value by a relative drag or a double-click reset.
 * valueSlider draws the value it was given, then lets followDrag and pressedTwice alter it, so a
 * change shows in the next call's picture. The state kept per index in gViewer.controls.sliders
 * carries the press origin and the last press time across frames. Press times arrive separately
 * through noteGuiPress, and the GUI's frame count ties them to the frame that sees the press.
 */
#include "ui/value_slider.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/input.h"
#include "ui/ui.h"

namespace {

constexpr float sliderWidth = valueSliderWidth;
constexpr float sliderHeight = valueSliderHeight;
constexpr float valueBoxHeight = 19.72f;
constexpr float captionHeight = sliderHeight - valueBoxHeight;  // 14.28
constexpr float dragUnitsPerRange = 300.0f;
constexpr float fineDivisor = 10.0f;
// Finer than the tolerance of sliderAtDefault: a value 0.00005 off the default is painted as
// default, yet a double-click still resets it.
constexpr float changeEpsilon = 0.000001f;

constexpr ImU32 valueFillDefault = IM_COL32(62, 60, 78, 255);
constexpr ImU32 valueFillChanged = IM_COL32(60, 224, 230, 255);
constexpr ImU32 valueOutline = IM_COL32(104, 98, 138, 255);
constexpr ImU32 captionFill = IM_COL32(38, 36, 46, 255);
constexpr ImU32 valueTextDefault = IM_COL32(255, 255, 255, 255);
constexpr ImU32 valueTextChanged = IM_COL32(0, 0, 0, 255);
constexpr ImU32 captionText = IM_COL32(200, 200, 200, 255);

SliderDragState& stateFor(int32_t index) {
    IM_ASSERT(index >= 0 && index < allValueSliderCount && "no drag state for this slider");
    // The clamp keeps the index inside the array where the assertion is compiled out.
    return gViewer.controls.sliders[std::clamp(index, 0, allValueSliderCount - 1)];
}

void drawSlider(ImVec2 p, const char* label, float value, bool atDefault, int32_t decimals) {
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 valueEnd(p.x + sliderWidth, p.y + valueBoxHeight);
    draw->AddRectFilled(p, valueEnd, atDefault ? valueFillDefault : valueFillChanged, 2.0f);
    draw->AddRect(p, valueEnd, valueOutline, 2.0f, 0, 1.0f);
    draw->AddRectFilled(ImVec2(p.x, p.y + valueBoxHeight),
                        ImVec2(p.x + sliderWidth, p.y + sliderHeight), captionFill);

    char text[32];
    formatSliderValue(text, sizeof text, value, decimals);
    ImVec2 size = ImGui::CalcTextSize(text);
    draw->AddText(
        ImVec2(p.x + (sliderWidth - size.x) * 0.5f, p.y + (valueBoxHeight - size.y) * 0.5f),
        atDefault ? valueTextDefault : valueTextChanged, text);
    size = ImGui::CalcTextSize(label);
    draw->AddText(ImVec2(p.x + (sliderWidth - size.x) * 0.5f,
                         p.y + valueBoxHeight + (captionHeight - size.y) * 0.5f),
                  captionText, label);
}

// The press fixes the start; from then on the value is the start plus the scaled displacement,
// so Shift pressed mid-drag rescales the whole way from the press.
bool followDrag(SliderDragState& state, float& value, float minValue, float maxValue) {
    const ImGuiIO& io = ImGui::GetIO();
    if (ImGui::IsItemActivated()) {
        state.startMouseX = io.MousePos.x;
        state.startValue = value;
        state.dragging = false;
    }
    if (!ImGui::IsItemActive()) {
        state.dragging = false;
        return false;
    }
    const float dx = io.MousePos.x - state.startMouseX;
    // The threshold holds only until the drag has begun. After that small displacements count too,
    // so the mouse can go back to the press point and restore the starting value.
    if (!state.dragging && std::fabs(dx) <= sliderDragThreshold) return false;
    state.dragging = true;
    float candidate = sliderDragValue(state.startValue, dx, minValue, maxValue, io.KeyShift);
    // A drag held past the end of the range yields the same clamped value each frame and so
    // reports no change.
    if (std::fabs(candidate - value) <= changeEpsilon) return false;
    value = candidate;
    return true;
}

// Whether the press that activated the slider this frame made a double-click with its press
// before. Judged on the presses' own times: a loaded loop takes a press late, or both presses
// of a pair before one GUI frame, which then sees a single press.
bool pressedTwice(SliderDragState& state) {
    const PanelControls& controls = gViewer.controls;
    // noteGuiPress stores the count before the new frame raises it: a press noted at 41 is seen in
    // frame 42. Any other distance means the list is stale, and its times are not used.
    if (controls.guiPressesAfterFrame != ImGui::GetFrameCount() - 1) return false;
    bool twice = false;
    for (double pressMs : controls.guiPressesMs) {
        // Every press counts as the first of a pair, as on the picture.
        if (isDoubleClick(state.lastPressMs, pressMs)) twice = true;
        state.lastPressMs = pressMs;
    }
    return twice;
}

}  // namespace

void noteGuiPress(double pressMs) {
    PanelControls& controls = gViewer.controls;
    const int32_t frame = ImGui::GetFrameCount();
    // The first press after a frame began drops the older ones, and further presses before the
    // next frame are appended, so the list holds one interval's presses in order.
    if (controls.guiPressesAfterFrame != frame) controls.guiPressesMs.clear();
    controls.guiPressesAfterFrame = frame;
    controls.guiPressesMs.push_back(pressMs);
}

float sliderDragValue(float startValue, float dx, float minValue, float maxValue, bool fine) {
    // A range of 0 to 3 gives 0.01 per unit, or 0.001 with `fine`.
    float perUnit = (maxValue - minValue) / dragUnitsPerRange;
    if (fine) perUnit /= fineDivisor;
    // The clamp applies to the result, not to the displacement. From 2.9 in that range, 100 units
    // stop at 3, and the mouse must come back to within 10 units of the press before the value
    // drops.
    return std::clamp(startValue + dx * perUnit, minValue, maxValue);
}

bool sliderAtDefault(float value, float defaultValue) {
    return std::fabs(value - defaultValue) < 0.0001f;
}

void formatSliderValue(char* buffer, size_t size, float value, int32_t decimals) {
    // Any count other than 0 or 1 gives two decimals.
    const char* format = decimals == 0 ? "%.0f" : decimals == 1 ? "%.1f" : "%.2f";
    std::snprintf(buffer, size, format, static_cast<double>(value));
}

const SliderDragState& sliderDragState(int32_t index) { return stateFor(index); }

bool valueSlider(int32_t index, const char* label, float& value, float defaultValue, float minValue,
                 float maxValue, int32_t decimals) {
    ImGui::PushID(index);  // the five sliders share the name "##db"
    const ImVec2 p = ImGui::GetCursorScreenPos();
    ImGui::InvisibleButton("##db", ImVec2(sliderWidth, sliderHeight));
    drawSlider(p, label, value, sliderAtDefault(value, defaultValue), decimals);

    SliderDragState& state = stateFor(index);
    bool changed = followDrag(state, value, minValue, maxValue);
    const bool hovered = ImGui::IsItemHovered();
    // pressedTwice is asked before the value is compared because it also records the press times:
    // a press on a slider already at its default must still count as the first of a pair.
    if (ImGui::IsItemActivated() && pressedTwice(state) &&
        std::fabs(value - defaultValue) > changeEpsilon) {
        value = defaultValue;
        changed = true;
    }
    if (hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
    ImGui::PopID();
    return changed;
}
