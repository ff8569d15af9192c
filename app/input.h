#pragma once
// The viewer's own reaction to keys, the wheel, mouse buttons, cursor motion, dropped files and
// window resizing, in the window system's key and button numbers. The shell's callbacks
// (shell/window_callbacks.h) call them with the GUI's capture flags, the cursor, the clock and
// the content scale passed in, so tests drive them without a display; they act on the viewer's
// state and do nothing that needs a window when it is missing.

#include <cstdint>

// True when the key asks the program to end (Q with Control or Super), whatever the GUI holds.
// Every other key does nothing while `guiHoldsKeyboard` (ui/ui.h's guiHoldsKeyboard).
bool handleKey(int key, int action, int mods, bool guiHoldsKeyboard);
void handleScroll(double yOffset, bool guiWantsMouse);
// The cursor position (window units) is read at a middle press; `pressMs`, when a left press
// happened in ms on a clock of the caller's that only the presses read, at a left press.
void handleMouseButton(int button, int action, double cursorX, double cursorY, double pressMs,
                       bool guiWantsMouse);
// Cursor motion in window units; the drag moves the pan (framebuffer pixels) by the motion
// times `contentScale`, so the image follows the cursor on a scaled display too.
void handleCursorPos(double x, double y, float contentScale);
void handleDrop(int count, const char** paths);
// The refit after a size change: the fitted zoom, or zoom 1 when it cannot be computed; pan 0.
void refitAfterResize();

// Two left presses closer than this (clockMs) are a double-click.
constexpr double doubleClickMs = 350.0;
// Whether a left press at `pressMs` makes a double-click with the one before it at
// `previousPressMs`, both on the presses' own clock (when they happened, not when they were
// handled): the picture's and the value sliders' rule.
bool isDoubleClick(double previousPressMs, double pressMs);
