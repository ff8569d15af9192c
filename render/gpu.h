#pragma once
// Rendering on the GPU: the display program (colour pipeline) and the drawing of a frame from
// the plain description in render/render.h. Every GL object lives in a DisplayResources the
// caller owns (the shell; a test's window). Every function here needs the GL context current on
// the main thread.

#include <cstdint>

#include "render/display_resources.h"
#include "render/render.h"

struct FrameImage;

// GL_VERTEX_SHADER or GL_FRAGMENT_SHADER source to a shader name; 0 after logging the error.
uint32_t compileShader(uint32_t type, const char* source);
// Builds the program, its uniform locations and the empty vertex array into `gpu`; false after
// logging the compile or link error, with everything it created deleted again.
bool createDisplayProgram(DisplayResources& gpu);
// createDisplayProgram with other shader sources, so the failure paths can be exercised.
bool createDisplayProgramFrom(DisplayResources& gpu, const char* vertexSource,
                              const char* fragmentSource);
// The built-in source for GL_VERTEX_SHADER, or the fragment source for any other type.
const char* displayShaderSource(uint32_t type);
// Deletes the texture, program and vertex array; safe to call twice.
void releaseDisplayResources(DisplayResources& gpu);

// Draws `picture` with `gpu`: uploads its frame unless the texture holds it already (reduced
// first when it is beyond the largest texture), then draws it. Nothing while `gpu` is not ready.
// An upload the GL refuses leaves the image area black, says so once on the standard error
// stream ("[Render] ..."), and is tried again at the next presentation.
void drawPicture(DisplayResources& gpu, const PictureToDraw& picture);

// Puts `frame` (drawable, within the largest texture) into the display texture, creating it
// the first time and specifying its storage again only when the size changes.
void uploadPicture(DisplayResources& gpu, const FrameImage& frame);
// Draws the display texture with `layout` into the area above `panelPixels` rows, the rest of
// the area black. With every adjustment at its default (colourAdjustmentsNeutral) and an 8-bit
// frame it draws with the plain program, which shows the frame's own colours; otherwise with
// the colour pipeline. `contentScale` (framebuffer pixels per window unit) sizes the
// checkerboard's cells.
void drawUploadedPicture(DisplayResources& gpu, const PresentLayout& layout, int32_t panelPixels,
                         const PictureLook& look, float contentScale = 1.0f);
// Clears the image area (the framebuffer above `panelPixels` rows) to black: a frame that
// cannot be drawn still owns it, which after a swap would show whatever the buffer held.
void clearImageArea(int32_t panelPixels, int32_t framebufferWidth, int32_t framebufferHeight);
