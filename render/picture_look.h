#pragma once
// How the picture is drawn: the colour adjustments, the channel view and the sampling of an
// enlarged picture. The viewer's state holds one; the display program reads every field as a
// uniform or a texture setting, and the redraw rule compares it whole. A field added here must
// join operator== below, or the screen would not redraw when it changes: the field count check
// under it fails the build until it does.

#include <array>
#include <cstdint>

#include "render/field_count.h"

// How a float frame's values become display values, after its exposure: the V key's order.
enum class ViewTransform : int32_t {
    tone = 0,    // x / (x + 1), then the 1/2.2 power: what 8-bit decoding of the same file gives
    srgb = 1,    // the standard sRGB encoding, values above 1 clipped
    linear = 2,  // clipped to 0..1, no curve
    // Data: the range shown (the frame's finite values, or the one dragged) from black to white,
    // exposure aside; values at or beyond 1e9 (a renderer's empty background) white. A layer of
    // vectors (X, Y, Z: normals) shows 0.5 + 0.5 × value instead.
    range = 3,
};
inline constexpr std::array<const char*, 4> viewTransformNames = {"Tone", "sRGB", "Linear",
                                                                  "Range"};
// The view after `view`, in the V key's order, back to the first after the last.
ViewTransform nextViewTransform(ViewTransform view);

// Exposure in stops, for float frames: the values are multiplied by 2^stops.
constexpr float minExposureStops = -10.0f;
constexpr float maxExposureStops = 10.0f;
constexpr float exposureKeyStep = 0.5f;  // E raises, Shift+E lowers by this

struct PictureLook {
    float hue = 0;                     // degrees of hue rotation
    float saturation = 1;              // factor
    float value = 1;                   // factor on the HSV value; no control changes it
    float brightness = 1;              // factor on RGB before the HSV step
    float contrast = 1;                // factor around mid grey
    float gamma = 1;                   // display gamma
    int32_t channelMode = 0;           // 0 RGB, 1 R, 2 G, 3 B, 4 A alone as grey
    bool nearestWhenEnlarged = false;  // N: an enlarged picture shows each pixel as a square
    // Float frames only, applied before everything above: exposure in stops and the view.
    float exposureStops = 0;
    ViewTransform view = ViewTransform::tone;
    // The Range view's range: the frame's own (its values' minimum and maximum), or these.
    bool rangeFromFrame = true;
    float rangeMin = 0, rangeMax = 1;
    // B: a grey checkerboard under the picture, composited with the frame's alpha (straight or
    // premultiplied as the frame says); off: alpha ignored, RGB opaque.
    bool checkerboard = false;
    // The colour configuration's transform shown in place of the view (its serial, which
    // changes with every display, view, look or input space chosen); 0: the view above.
    uint64_t colourView = 0;
};

inline bool operator==(const PictureLook& a, const PictureLook& b) {
    return a.hue == b.hue && a.saturation == b.saturation && a.value == b.value &&
           a.brightness == b.brightness && a.contrast == b.contrast && a.gamma == b.gamma &&
           a.channelMode == b.channelMode && a.nearestWhenEnlarged == b.nearestWhenEnlarged &&
           a.exposureStops == b.exposureStops && a.view == b.view &&
           a.rangeFromFrame == b.rangeFromFrame && a.rangeMin == b.rangeMin &&
           a.rangeMax == b.rangeMax && a.checkerboard == b.checkerboard &&
           a.colourView == b.colourView;
}
inline bool operator!=(const PictureLook& a, const PictureLook& b) { return !(a == b); }

static_assert(aggregateFieldCount<PictureLook>() == 15,
              "a field added to PictureLook must be compared in its operator==");

// Every adjustment at its default and the RGB view (an unknown channel view counts as RGB): the
// frame's own colours, which the plain program draws. The sampling plays no part in it, nor do
// exposure and view, which act on float frames only (the plain program never draws those).
// The checkerboard is not neutral: it shows through transparent pixels.
bool colourAdjustmentsNeutral(const PictureLook& look);
// `stops` moved by `delta` and kept within the exposure range.
float exposureStepped(float stops, float delta);
