#pragma once
// The current frame on screen. Anything that changes what the picture shows asks for it with
// presentFrame; the shell's frame render, the only code that draws, then asks for the picture's
// description (describeCurrentPicture) and hands it to the renderer as part of the next window
// frame. No GPU work happens here: the description is plain data.

#include <cstdint>
#include <optional>

#include "render/render.h"

struct Clip;
struct FrameImage;

// Asks for the current frame to be drawn again: the next window frame draws it
// (ViewerState::presentRequested).
void presentFrame();

// What the area above the panel shows now: nothing without a window or a sequence; black while
// the current frame cannot be drawn (it failed to decode); else the shown clip's frame with its
// layout and look. A layout with no room (minimised, no height above the panel) describes
// nothing. Changes no state of the viewer's but the cache's (a frame decoded on a miss); the
// frame it points to is valid until the cache's next miss.
PictureToDraw describeCurrentPicture();
// The picture described is on its way to the screen: answers the request to present, and takes
// the display scale and the clamped pan it was laid out with (a picture that describes nothing
// drawn keeps them).
void notePictureDescribed(const PictureToDraw& picture);

// What the layout of the clip's `frame` reads as the picture is drawn now: the viewer's state
// and the window's sizes. Needs a window.
PresentInput presentInputFor(const Clip& clip, const FrameImage& frame);

// Where the pointer at `cursorX` window units lies across the shown picture's width, from 0 at
// its left edge to 1 at its right (clamped): the wipe's divider follows it. None without a
// drawable picture.
std::optional<float> pictureFractionAt(double cursorX);

// imagePixelAt for the clip's current frame as it is drawn now, with its bytes as decoded (before
// any adjustment), and for a float frame its values (before exposure and view). None without a
// window or a drawable frame.
struct PixelUnderPointer {
    FramePixel pixel;
    uint8_t rgba[4] = {0, 0, 0, 0};
    bool floatValues = false;  // a float frame: `values` are the file's own
    float values[4] = {0, 0, 0, 0};
};
std::optional<PixelUnderPointer> currentFramePixelAt(Clip& clip, double cursorX, double cursorY);

// While two versions are open: A's and B's pixels under the pointer, B's at the same place on
// the picture (side by side, the pointer on either half names the same place on both). None
// without a drawable A under the pointer; `b` none where B has no drawable frame there.
struct ComparedPixels {
    PixelUnderPointer a;
    std::optional<PixelUnderPointer> b;
};
std::optional<ComparedPixels> comparedPixelsAt(double cursorX, double cursorY);
