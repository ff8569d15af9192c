#pragma once
// The application shell: start-up, main loop, one window frame, and the window helpers the
// other subsystems call. The window-size rules are plain functions so tests need no display.

#include <cstdint>
#include <string>

// Runs the whole program on the path (UTF-8, may be empty). Returns the process exit code:
// 0 after a normal run or a cancelled start-up dialog, 1 when start-up fails.
int runViewer(const std::string& startupPath);

// runViewer in its three stages, for programs that drive the real loop themselves (test
// drivers, benchmarks): start-up (false: it failed and cleaned up), one turn of the main loop,
// and the orderly shutdown (returns the exit code). mainLoopTurn is false once the window
// was asked to close.
bool startViewer(const std::string& startupPath);
bool mainLoopTurn();
int shutDownViewer();

// The command-line tail to the start-up path: trailing spaces and NULs removed, then one pair
// of surrounding double quotes. Only one path is taken: the whole tail is one file name.
std::string startupPathFromCommandTail(std::string tail);

void renderFrame();           // draws and swaps one window frame; a nested call does nothing
int32_t panelHeightPixels();  // the panel's height in framebuffer pixels
float contentScale();         // framebuffer width over window width, 1 when unknown
void centerWindow();          // centres the window, frame included, on the primary monitor
void onSequenceActivated();   // sizes the window to frame 0 and starts the loading pass
void sizeWindowForDialog(bool sequenceLayout);  // outer 320 x 322 (Sequence) or 320 x 230 (Single)
void setWindowTitle(const std::string& title);   // UTF-8; nothing without a window

struct WindowRect {
    int32_t x, y, width, height;
};
struct FrameExtents {
    int32_t left, top, right, bottom;
};

// Client size that makes the whole window 320 x 322 (Sequence) or 320 x 230 (Single), or the
// fallback 320 x 290 / 320 x 198 when the frame would leave less than 240 x 120.
WindowRect openDialogClientSize(FrameExtents frame, bool sequenceLayout);
// Client position that centres a window with this client size and frame on a screen.
WindowRect centeredClientRect(int32_t width, int32_t height, FrameExtents frame,
                              int32_t screenWidth, int32_t screenHeight);
// Window position and size after activation for frame 0 of fw x fh pixels.
WindowRect activatedWindowRect(int32_t frameWidth, int32_t frameHeight, int32_t frameCount,
                               int32_t screenWidth, int32_t screenHeight);
// Rounds unscaled * (fbHeight / winHeight) to the nearest integer, halves away from zero.
int32_t scaledPanelHeight(int32_t unscaledHeight, int32_t framebufferHeight, int32_t windowHeight);
