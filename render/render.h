#pragma once
// Rendering: the display program (colour pipeline on the GPU) and the presentation of the
// current frame above the control panel. Needs the GL context current on the main thread.

#include <cstdint>

// GL_VERTEX_SHADER or GL_FRAGMENT_SHADER source to a shader name; 0 after logging the error.
uint32_t compileShader(uint32_t type, const char* source);
// Builds the program, its uniform locations and the empty vertex array; false after logging.
bool createDisplayProgram();
// Deletes the texture, program and vertex array; safe to call twice.
void releaseDisplayResources();

// Draws the current frame into the area above the panel, uploading it first. Does nothing
// without a window, GL resources, a sequence or a drawable frame.
void presentFrame();
