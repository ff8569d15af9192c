#pragma once
// The control panel's rules as plain values, so tests reach them without a GUI. The panel
// itself is drawControlPanel (ui/ui.h); the zoom its buttons set comes from render/zoom_rules.h.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "render/panel_geometry.h"

// Left edge of every row, window-relative, for the content width available in the panel:
// the first row centred, but never closer than 4 units to the edge.
float panelRowStartX(float availableWidth);

// Which zoom button marks the state in the accent colours: "-" while the image is shown
// reduced, "+" while enlarged, neither within 0.0001 of one to one.
struct ZoomHighlight {
    bool zoomOut = false;
    bool zoomIn = false;
};
ZoomHighlight zoomHighlight(float displayScale);

struct FpsChoice {
    const char* label;
    double rate;  // frames per second
};
// Film and video rates as well as the round ones. The NTSC-derived rates are the exact
// fractions, so that a sequence keeps time with its sound over an hour and more.
inline constexpr std::array<FpsChoice, 11> fpsChoices = {{{"1", 1},
                                                          {"15", 15},
                                                          {"23.976", 24000.0 / 1001.0},
                                                          {"24", 24},
                                                          {"25", 25},
                                                          {"29.97", 30000.0 / 1001.0},
                                                          {"30", 30},
                                                          {"48", 48},
                                                          {"50", 50},
                                                          {"60", 60},
                                                          {"120", 120}}};
// The entry shown at start: 30, the rate the viewer starts and ends the loading pass at.
inline constexpr int32_t defaultFpsChoice = 6;
static_assert(fpsChoices[defaultFpsChoice].rate == 30);
// The entry the rate selector shows for the rate in use: the one whose rate it is, or `index`
// when no entry has it.
int32_t fpsChoiceForRate(int32_t index, double playbackFps);

// The pixel readout's two lines for frame pixel (x, y) and its decoded bytes:
// "x 812  y 433" over "R 201 G 187 B 150 A 255".
struct PixelReadoutLines {
    std::array<char, 64> position{};
    std::array<char, 80> colour{};
};
PixelReadoutLines pixelReadoutLines(int32_t x, int32_t y, const uint8_t rgba[4]);
// The same for a float frame's own values, before exposure and view: three decimals, or an
// exponent for magnitudes of 10000 and more: "R 0.180 G 1.000 B 2.5e+04 A 1.000".
PixelReadoutLines pixelReadoutLines(int32_t x, int32_t y, const float values[4]);
// With a colour configuration's view shown: what it shows for the pixel, display values from 0
// to 1 as 8-bit codes after the position, "x 812  y 433  shown 201 187 150".
void addShownColour(PixelReadoutLines& lines, const std::array<float, 3>& shown);
// One value as that line writes it: "0.180", "-2.000", "2.5e+04", "nan", "inf", "-inf".
std::string readoutValueText(float value);

// Where the pixel readout's two lines go: at the end of their row when the row's `room` (right
// of its last item) holds their `width` and the gap before it; otherwise right-aligned on the
// strip above the panel, whole. `stripRight` is the strip's right edge in the window.
struct PixelReadoutPlace {
    bool inRow = true;
    float stripLeft = 0;  // the lines' left edge on the strip, when not in the row
};
PixelReadoutPlace placePixelReadout(float room, float gap, float width, float stripRight);

// The rate line in its forms, longest first, each shorter than the one before:
// "23.9 fps · 3 dropped", "23.9 fps · 3 dr", "23.9 · 3 dr", "23.9".
std::vector<std::string> rateLineForms(double framesPerSecond, int64_t droppedFrames);

// Where the second row's notices go. The "+K new · R" notice outranks the rate line: it takes
// the row's room first, and the rate line then takes its longest form that fits what is left.
// What does not fit the row is drawn whole in the strip above the panel, the rate line in its
// longest form. Empty texts are not placed.
struct RowNoticesPlan {
    bool noticeInRow = false, noticeInStrip = false;
    int32_t rateForm = -1;     // the form drawn in the row; -1: none there
    bool rateInStrip = false;  // the longest form, in the strip
};
// `room`: the row's width left after the rate selector; each text placed in the row takes
// `gap` before it; `width` measures a text.
RowNoticesPlan planRowNotices(float room, float gap, const std::string& notice,
                              const std::vector<std::string>& rateForms,
                              const std::function<float(const std::string&)>& width);

inline constexpr std::array<const char*, 5> channelNames = {"RGB", "R", "G", "B", "A"};

// The top row's name of the OpenEXR layer shown, the `index`th (from 0) of `count`:
// "LAYER 2/3  ViewLayer.Depth", with the name's front cut off behind "..." (whole UTF-8
// characters) until `textWidth` of the label is at most `room`, or the name is gone.
std::string layerLabel(const std::string& name, int32_t index, int32_t count, float room,
                       const std::function<float(const std::string&)>& textWidth);
