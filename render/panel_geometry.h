#pragma once
// How much of the window the control panel takes: the picture is laid out above it, the
// window is sized around both, and the panel draws itself to these measures.

#include <cstdint>

// Control panel height in window units: 50 with fewer than two frames, else 112.
inline int32_t panelHeightUnits(int32_t frameCount) { return frameCount > 1 ? 112 : 50; }

// Width of the panel's first row: five sliders, the channel selector and four zoom buttons.
constexpr float panelFirstRowWidth = 488.0f;
