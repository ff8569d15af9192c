#pragma once
// The current frame on screen. Anything that changes what the picture shows asks for it with
// presentFrame; the shell's frame render, the only code that draws, then asks for the picture's
// description (describeCurrentPicture) and hands it to the renderer as part of the next window
// frame. No GPU work happens here: the description is plain data.

#include <cstdint>
#include <optional>

#include "render/render.h"

struct FrameImage;

// Asks for the current frame to be drawn again: the next window frame draws it
// (ViewerState::presentRequested).
void presentFrame();

// What the area above the panel shows now: nothing without a window or a sequence; black while
// the current frame cannot be drawn (it failed to decode); else the frame with its layout and
// look. Answers the request to present, and sets the display scale and the clamped pan it
// describes; a layout with no room (minimised, no height above the panel) describes nothing and
// keeps them. The frame it points to is valid until the cache's next miss.
PictureToDraw describeCurrentPicture();

// What the layout of `frame` reads as the picture is drawn now: the viewer's state and the
// window's sizes. Needs a window.
PresentInput presentInputFor(const FrameImage& frame);

// imagePixelAt for the current frame as it is drawn now, with its bytes as decoded (before any
// adjustment), and for a float frame its values (before exposure and view). None without a window or a drawable frame.
struct PixelUnderPointer {
    FramePixel pixel;
    uint8_t rgba[4] = {0, 0, 0, 0};
    bool floatValues = false;  // a float frame: `values` are the file's own
    float values[4] = {0, 0, 0, 0};
};
std::optional<PixelUnderPointer> currentFramePixelAt(double cursorX, double cursorY);
