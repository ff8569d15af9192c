#pragma once
// One complete window frame: the Open dialog, or the current frame above the control panel,
// then the GUI on top, then the swap. Called by the main loop on the turns that owe the user a
// frame (shell/redraw.h) and by the window's size and refresh callbacks, which can fire while the
// loop is itself inside an event call.

#include <cstdint>

struct DisplayResources;

// Draws and swaps one window frame; a nested call (from a callback during a render) does
// nothing, and so does a call without a window or with a minimised one.
void renderFrame();

// The current frame as the viewer's core describes it (describeCurrentPicture), drawn with `gpu`
// into the area above the panel: the picture's part of a window frame. Needs the GL context;
// test programs and benchmarks call it with GPU objects of their own.
void drawCurrentFrame(DisplayResources& gpu);

// The GUI part of a window frame alone: one GUI frame with the Open dialog or the control
// panel, drawn into the current framebuffer, without presentation or swap; nothing without a
// window. Benchmarks weigh it against a whole loop turn.
void drawInterfaceFrame();
// Its two halves: laying out the GUI (its controls act on the viewer's state), then drawing it.
// A window frame draws the picture in between. Need a window.
void buildInterfaceFrame();
void renderInterfaceFrame();

// Window frames drawn and swapped so far. Atomic, so test drivers and benchmarks may read it
// from a thread of their own while the loop sleeps in its event wait.
uint64_t windowFramesDrawn();
