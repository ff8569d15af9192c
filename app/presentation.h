#pragma once
// The current frame on screen. Anything that changes what the picture shows asks for it with
// presentFrame; the shell's frame render, the only code that draws, then draws it with
// drawCurrentFrame as part of the next window frame. The texture is uploaded only when the
// frame itself changed.

#include <cstdint>
#include <optional>

#include "render/render.h"

struct FrameImage;

// Asks for the current frame to be drawn again: the next window frame draws it
// (ViewerState::presentRequested).
void presentFrame();

// Draws the current frame into the area above the panel, uploading it only when it is not
// the frame the texture holds. Does nothing without a window, GL resources or a sequence;
// while the current frame cannot be drawn (it failed to decode) the image area is cleared to
// black. Sets the display scale and the clamped pan it drew with. Needs the GL context.
void drawCurrentFrame();

// The adjustments, channel view and sampling the picture is drawn with now.
PictureLook pictureLookNow();

// What the layout of `frame` reads as drawCurrentFrame draws it now: the viewer's state and the
// window's sizes. Needs a window.
PresentInput presentInputFor(const FrameImage& frame);

// imagePixelAt for the current frame as drawCurrentFrame draws it now, with its bytes as decoded
// (before any adjustment). None without a window, GL resources or a drawable frame.
struct PixelUnderPointer {
    FramePixel pixel;
    uint8_t rgba[4] = {0, 0, 0, 0};
};
std::optional<PixelUnderPointer> currentFramePixelAt(double cursorX, double cursorY);
