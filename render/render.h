#pragma once
// Rendering's plain rules: where a frame goes above the control panel (presentLayout), how it
// is sampled, the pixel under the pointer, and the description of one window frame's picture
// (PictureToDraw) that the viewer's presentation (app/presentation.h) makes and the shell hands
// to drawPicture (render/gpu.h). Plain functions of plain values: no GL context, no display.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "render/panel_geometry.h"
#include "render/picture_look.h"

struct FrameImage;
struct ColourShader;

// Everything the scale and pan rules read, as plain values. Sizes in pixels of their kind:
// frame and reference in image pixels, window in window units, framebuffer and panel in
// framebuffer pixels; the pan in framebuffer pixels.
struct PresentInput {
    int32_t frameWidth = 0, frameHeight = 0;
    int32_t nativeWidth = 0, nativeHeight = 0;  // reference size; 0 = use the frame's own
    int32_t windowWidth = 0, windowHeight = 0;
    int32_t framebufferWidth = 0, framebufferHeight = 0;
    int32_t panelPixels = 0;   // panel height in framebuffer pixels
    int32_t frameCount = 0;    // decides the unscaled panel height (50 or 112)
    bool exposureRow = false;  // and this: float frames' controls add a row
    float contentScale = 1;
    float zoom = 1;
    float panX = 0, panY = 0;
};

// Where the frame goes. `drawable` is false when the image area has no width or height; the
// other fields then mean nothing and the caller keeps its scale and pan.
struct PresentLayout {
    bool drawable = false;
    int32_t areaWidth = 0, areaHeight = 0;  // the viewport above the panel
    float displayScale = 1;                 // window units per reference-width pixel
    float drawWidth = 0, drawHeight = 0;    // on-screen size in framebuffer pixels
    float panX = 0, panY = 0;               // the pan, clamped
    float imageLeft = 0, imageBottom = 0;   // the image's corner in the area, whole pixels
    float scaleX = 0, scaleY = 0;           // half extent of the image in clip units
    float offsetX = 0, offsetY = 0;         // centre of the image in clip units
};

// The reference-width scale rule and the pan clamp, in 32-bit floats. The image's corner lies
// on a whole pixel, and a size within drawnAtImageSize of the frame's is made exactly the
// frame's: shown one to one, every pixel centre then meets a texel centre.
PresentLayout presentLayout(const PresentInput& in);
// The pan on one axis kept so the image cannot leave the area; 0 while it fits, or overhangs
// by at most one pixel.
float clampPan(float pan, float drawnExtent, float areaExtent);

// A drawn extent (framebuffer pixels) that counts as `imageSize` pixels: within 0.01 % of it, as
// the panel's 1:1 is, and never more than half a pixel off. Catches the float residue of a
// zoom that undoes the base scale (1 / b times b) or a wheel step undone.
bool drawnAtImageSize(float drawn, int32_t imageSize);

enum class TextureFilter { linear, nearest };
// How the picture is sampled, from the drawn size (framebuffer pixels) and the texture's size:
// nearest when it is drawn one texel per pixel, so the framebuffer holds the texels themselves;
// nearest when it is enlarged and `nearestWhenEnlarged` (N), so each texel is a sharp square;
// linear otherwise, and always for a reduced picture, which nearest sampling would break up.
TextureFilter textureFilterFor(float drawWidth, float drawHeight, int32_t textureWidth,
                               int32_t textureHeight, bool nearestWhenEnlarged);

// A pixel of the frame, counted from its top-left corner.
struct FramePixel {
    int32_t x = 0, y = 0;
};
// The frame pixel under the pointer at (cursorX, cursorY) window units from the window's
// top-left corner, for a frame drawn with `layout` from `in`: the pixel whose texel is sampled
// at the centre of the framebuffer pixel the pointer is on, so it names what nearest sampling
// shows there. None outside the image, outside the area above the panel, or when the layout is
// not drawable. Coordinates are the frame's own, also for a frame of another size than the
// reference.
std::optional<FramePixel> imagePixelAt(const PresentLayout& layout, const PresentInput& in,
                                       double cursorX, double cursorY);

// Which pixels a picture is: the frame at `index` of the cache as it stood at `cacheGeneration`
// (the cache's count of changes), of the open sequence `clip` (a serial the viewer gives each
// activation). A picture's texture notes the one it holds; a presentation of the same frame,
// unchanged, draws the texture again without uploading it: panning, zooming and adjusting a
// still picture move no pixels.
struct PictureIdentity {
    int32_t index = -1;  // none
    uint64_t cacheGeneration = 0;
    uint64_t clip = 0;
};
inline bool operator==(PictureIdentity a, PictureIdentity b) {
    return a.index == b.index && a.cacheGeneration == b.cacheGeneration && a.clip == b.clip;
}

// Pictures put together in one window frame; a fixed array, so describing them never allocates.
constexpr int32_t maxPictures = 2;

// What the area above the panel shows in one window frame, described without a GL name.
enum class PictureContent {
    none,   // leave the area as it is (no window, no sequence, no room above the panel)
    black,  // clear it to black: the current frame cannot be drawn
    frame,  // draw the pictures
};
// One picture of the window frame.
struct FramePicture {
    const FrameImage* frame = nullptr;  // drawable; valid until its cache's next miss
    PictureIdentity identity;           // which pixels `frame` holds, for the upload
    PresentLayout layout;               // drawable
};
// How the pictures are put together. Every way but `alone` draws two pictures, each in its
// own rectangle (its layout's image corner and drawn size), the first on the texture unit 0
// and the second on unit 1.
enum class Composition : int32_t {
    alone,       // one picture
    onlyFirst,   // the first of two: the second stays on its texture, unseen
    onlySecond,  // the second of two: the first stays on its texture, unseen
    wipe,        // the first left of a vertical divider, the second right of it
    sideBySide,  // each in its own rectangle
    difference,  // |first - second| per channel of the values as decoded, times 2^exposure
};
struct PictureToDraw {
    PictureContent content = PictureContent::none;
    std::array<FramePicture, maxPictures> pictures;  // the first `pictureCount`
    int32_t pictureCount = 0;
    Composition composition = Composition::alone;
    // The wipe's divider, in framebuffer pixels from the framebuffer's left edge.
    float wipeX = 0;
    // The second picture has no frame (its sequence lacks the first one's number): it is
    // transparent, the board where the board is on; its texture is not touched.
    bool secondMissing = false;
    PictureLook look;
    // The colour configuration's transform of the look's colourView; null without one.
    std::shared_ptr<const ColourShader> colour;
    int32_t panelPixels = 0;  // the panel's rows at the bottom of the framebuffer
    int32_t framebufferWidth = 0, framebufferHeight = 0;
    float contentScale = 1;  // framebuffer pixels per window unit, for the checkerboard's cells
};
