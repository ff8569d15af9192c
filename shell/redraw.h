#pragma once
// When the main loop draws a window frame, and how long a turn may sleep in the event wait
// before it. On a software rasteriser a window frame costs tens of milliseconds of CPU, so the
// loop draws one only when something the user can see may have changed: a window event (input,
// expose, resize, focus), a presentation asked for and not yet drawn, a change of what the
// viewer's state shows, or the GUI still settling after input or blinking a text cursor.
// Otherwise it sleeps until an event arrives or, while playing, until the next frame is due.
// No subsystem has to tell the loop about its changes beyond what it already does: callbacks
// are watched, presentFrame raises the one request flag, and the state is compared.

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

#include "render/field_count.h"
#include "render/picture_look.h"

// What the picture, the control panel and the Open dialog show, as far as the viewer's state
// tells: a window frame drawn for one snapshot need not be drawn again for an equal one. The
// window's sizes are not in it: every change of them comes with a watched callback, and asking
// for them is a round trip to the window system on every turn.
struct VisibleState {
    bool openDialogActive = false;
    std::string pendingOpenPath;
    int32_t frameCount = 0, currentFrame = 0, inFrame = 0, outFrame = 0;
    int32_t nativeWidth = 0, nativeHeight = 0, sizeFactor = 1, frameStep = 1;
    bool playing = false, loopPlayback = true, loadingPass = false;
    double playbackFps = 0;
    float zoom = 1, panX = 0, panY = 0;
    PictureLook look;  // taken whole: a field added to the look is compared with the rest
    bool helpShown = false;
    int32_t noticedFiles = 0;  // "+K new": counted by the folder watcher's thread
    // The timeline's red ticks, which a decode can change: counted, not copied, as a sequence of
    // fifty thousand frames would otherwise be copied and compared on every turn.
    uint64_t failedFramesChanges = 0;
    bool pixelReadout = false;
    int32_t layerShown = -1;  // the panel names it
};
// Field by field; a field added above and left out of the comparison fails the build.
bool operator==(const VisibleState& a, const VisibleState& b);
inline bool operator!=(const VisibleState& a, const VisibleState& b) { return !(a == b); }
// The snapshot of the viewer's state now.
VisibleState visibleStateNow();

// A key release held back until a window frame has seen the key down (see redraw.cpp).
struct HeldKeyRelease {
    GLFWwindow* window;
    int key, scancode, mods;
};

// What the loop knows about the window frames it drew and owes; part of the shell's state, set
// afresh with the window (watchWindowEvents).
struct RedrawState {
    bool windowEventArrived = false;
    int settleFramesLeft = 1;              // the first window frame is owed from the start
    VisibleState drawnState;               // what the last window frame showed
    double drawnAtMs = 0;                  // when, on clockMs
    GLFWkeyfun nextKeyCallback = nullptr;  // the key callback the watcher stands in front of
    std::bitset<GLFW_KEY_LAST + 1> pressedSinceWindowFrame;
    std::vector<HeldKeyRelease> heldReleases;
};

// Puts a watcher in front of every window callback that can change what is seen; to be called
// after all other callbacks are installed (the GUI back end's too). A watcher only notes that
// an event arrived and forwards it to the callback it replaced.
void watchWindowEvents(GLFWwindow* window);

// True when the current turn owes the user a window frame (see the top of this file).
bool windowFrameOwed();
// Draws a window frame with renderFrame and notes what it showed, so equal states are not
// drawn again.
void drawOwedWindowFrame();
// Processes pending window events; when `mayWait`, no frame is owed and nothing is due, it
// first sleeps until an event arrives, the loop is woken (wakeMainLoop, shell/window_system.h),
// the next frame falls due or the GUI's next change, and at most `longestWaitSeconds`.
void waitForWindowEvents(bool mayWait, double longestWaitSeconds);

// The rule of the wait, on plain values: 0 to poll, infinity to wait for an event alone, else
// the seconds until the earlier of the next due frame (ms on clockMs) and the GUI's next change.
double eventWaitSeconds(bool frameOwed, double nowMs, double nextFrameDueMs,
                        double guiChangeSeconds);
// Seconds until a blinking text cursor next appears or disappears, given the GUI's cursor timer:
// it shows while the timer is at or below 0 (just after typing) and then for the first 0.8 s of
// every 1.2 s.
double cursorBlinkSeconds(float cursorTimer);

// Frames the GUI is drawn after the last input before the loop rests: Dear ImGui answers some
// input (a popup opening, a hover moving to what just appeared) a frame or two late.
constexpr int guiSettleFrames = 2;
