#pragma once
// One complete window frame: the Open dialog, or the current frame above the control panel,
// then the GUI on top, then the swap. Called by the main loop every turn and by the window's
// size and refresh callbacks, which can fire while the loop is itself inside an event call.

// Draws and swaps one window frame; a nested call (from a callback during a render) does
// nothing, and so does a call without a window or with a minimised one.
void renderFrame();

// The GUI part of a window frame alone: one GUI frame with the Open dialog or the control
// panel, drawn into the current framebuffer, without presentation or swap; nothing without a
// window. Benchmarks weigh it against a whole loop turn.
void drawInterfaceFrame();
