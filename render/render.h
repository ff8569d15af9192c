#pragma once
// Rendering: the display program (colour pipeline on the GPU) and the presentation of the
// current frame above the control panel. Needs the GL context current on the main thread.
// The scale and pan rules are plain functions (presentLayout) so they need no display.

#include <cstdint>
#include <optional>

struct FrameImage;

// GL_VERTEX_SHADER or GL_FRAGMENT_SHADER source to a shader name; 0 after logging the error.
uint32_t compileShader(uint32_t type, const char* source);
// Builds the program, its uniform locations and the empty vertex array; false after logging
// the compile or link error, with everything it created deleted again.
bool createDisplayProgram();
// createDisplayProgram with other shader sources, so the failure paths can be exercised.
bool createDisplayProgramFrom(const char* vertexSource, const char* fragmentSource);
// The built-in source for GL_VERTEX_SHADER, or the fragment source for any other type.
const char* displayShaderSource(uint32_t type);
// Deletes the texture, program and vertex array; safe to call twice.
void releaseDisplayResources();

// Draws the current frame into the area above the panel, uploading it first. Does nothing
// without a window, GL resources or a sequence; while the current frame cannot be drawn
// (it failed to decode) the image area is cleared to black. With every colour adjustment at
// its default (colourAdjustmentsNeutral) it draws with the plain program, which shows the
// frame's own colours; otherwise with the colour pipeline.
void presentFrame();

// Every adjustment at its default and the RGB view (an unknown channel view counts as RGB).
bool colourAdjustmentsNeutral(float hue, float saturation, float value, float brightness,
                              float contrast, float gamma, int32_t channelMode);

// While deferred, presentFrame does nothing. The main loop defers the presentations asked for
// during a turn (by the playback tick, callbacks, a pending request) because the window frame
// rendered at the end of the same turn presents the current frame anyway and covers them: on a
// software rasteriser each presentation costs about as much as the whole turn should.
// renderFrame lifts the deferral for its own presentation. A guard rather than a pair of calls,
// so that no early return can leave every later presentation silently dropped.
class PresentationDeferral {
public:
    explicit PresentationDeferral(bool deferred);  // deferred or not until the guard ends
    ~PresentationDeferral();                       // restores the setting it found
    PresentationDeferral(const PresentationDeferral&) = delete;
    PresentationDeferral& operator=(const PresentationDeferral&) = delete;

private:
    bool previous_;
};
// A presentation was asked for while deferred, and neither a presentation nor a lifting of the
// deferral (a window frame) came since: the main loop then owes the user a window frame.
bool presentationWaiting();

// Everything the scale and pan rules read, as plain values. Sizes in pixels of their kind:
// frame and reference in image pixels, window in window units, framebuffer and panel in
// framebuffer pixels; the pan in framebuffer pixels.
struct PresentInput {
    int32_t frameWidth = 0, frameHeight = 0;
    int32_t nativeWidth = 0, nativeHeight = 0;  // reference size; 0 = use the frame's own
    int32_t windowWidth = 0, windowHeight = 0;
    int32_t framebufferWidth = 0, framebufferHeight = 0;
    int32_t panelPixels = 0;  // panel height in framebuffer pixels
    int32_t frameCount = 0;   // decides the unscaled panel height (50 or 112)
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

// What the layout of `frame` reads as presentFrame draws it now: the viewer's state and the
// window's sizes. Needs a window.
PresentInput presentInputFor(const FrameImage& frame);

// imagePixelAt for the current frame as presentFrame draws it now, with its bytes as decoded
// (before any adjustment). None without a window, GL resources or a drawable frame.
struct PixelUnderPointer {
    FramePixel pixel;
    uint8_t rgba[4] = {0, 0, 0, 0};
};
std::optional<PixelUnderPointer> currentFramePixelAt(double cursorX, double cursorY);
