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
// Builds the vertex stage, the empty vertex array and the programs the first pictures need
// (the plain one, the float frames' one, the colour pipeline of 8-bit frames) into `gpu`; false
// after logging the compile or link error, with everything it created deleted again.
bool createDisplayProgram(DisplayResources& gpu);
// createDisplayProgram with another vertex stage and, for the colour pipeline of 8-bit frames,
// another fragment stage, so the failure paths can be exercised.
bool createDisplayProgramFrom(DisplayResources& gpu, const char* vertexSource,
                              const char* fragmentSource);
// The built-in source for GL_VERTEX_SHADER, or for any other type the fragment source of the
// colour pipeline of 8-bit frames, as assembled from its stages.
const char* displayShaderSource(uint32_t type);
// Deletes the textures, programs and vertex array; safe to call twice.
void releaseDisplayResources(DisplayResources& gpu);

// The program of `choice`: linked the first time it is asked for, then kept (the least recently
// used is dropped beyond assembledProgramsKept). Null when it cannot be built, said once on the
// standard error stream.
const AssembledProgram* assembledProgramFor(DisplayResources& gpu, const StageChoice& choice);

// Draws `picture` with `gpu`: uploads each picture's frame unless its texture holds it already
// (reduced first when it is beyond the largest texture), then draws them with the program of
// their stages. Nothing while `gpu` is not ready. An upload the GL refuses leaves the image area
// black, says so once on the standard error stream ("[Render] ..."), and is tried again at the
// next presentation.
void drawPicture(DisplayResources& gpu, const PictureToDraw& picture);

// Clears the image area (the framebuffer above `panelPixels` rows) to black: a frame that
// cannot be drawn still owns it, which after a swap would show whatever the buffer held.
void clearImageArea(int32_t panelPixels, int32_t framebufferWidth, int32_t framebufferHeight);
