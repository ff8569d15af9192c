#pragma once
// How the picture is drawn: the colour adjustments, the channel view and the sampling of an
// enlarged picture. The viewer's state holds one; the display program reads every field as a
// uniform or a texture setting, and the redraw rule compares it whole. A field added here must
// join operator== below, or the screen would not redraw when it changes: the field count check
// under it fails the build until it does.

#include <cstdint>

#include "render/field_count.h"

struct PictureLook {
    float hue = 0;         // degrees of hue rotation
    float saturation = 1;  // factor
    float value = 1;       // factor on the HSV value; no control changes it
    float brightness = 1;  // factor on RGB before the HSV step
    float contrast = 1;    // factor around mid grey
    float gamma = 1;       // display gamma
    int32_t channelMode = 0;           // 0 RGB, 1 R, 2 G, 3 B, 4 A alone as grey
    bool nearestWhenEnlarged = false;  // N: an enlarged picture shows each pixel as a square
};

inline bool operator==(const PictureLook& a, const PictureLook& b) {
    return a.hue == b.hue && a.saturation == b.saturation && a.value == b.value &&
           a.brightness == b.brightness && a.contrast == b.contrast && a.gamma == b.gamma &&
           a.channelMode == b.channelMode && a.nearestWhenEnlarged == b.nearestWhenEnlarged;
}
inline bool operator!=(const PictureLook& a, const PictureLook& b) { return !(a == b); }

static_assert(aggregateFieldCount<PictureLook>() == 8,
              "a field added to PictureLook must be compared in its operator==");

// Every adjustment at its default and the RGB view (an unknown channel view counts as RGB): the
// frame's own colours, which the plain program draws. The sampling plays no part in it.
bool colourAdjustmentsNeutral(const PictureLook& look);
