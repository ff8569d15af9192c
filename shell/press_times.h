#pragma once
// When each mouse press happened, by the window system's own stamp on it. The loop handles a
// press only at its next turn, which on a busy machine comes most of a second later: timed as
// they were handled, the two presses of a double-click read as far apart as the turns that took
// them, and two slow clicks handled in one turn read as a double-click. The X server stamps each
// event as it happens; the stamps are noted as Xlib reads the presses off GLFW's connection and
// handed out in the same order as GLFW hands the presses to the handler. Main thread only, as
// GLFW's connection is.

#include <cstdint>
#include <vector>

struct _XDisplay;  // Xlib's Display

struct PressStamp {
    unsigned xButton = 0;   // the X server's button number
    uint32_t serverMs = 0;  // the server's time of the press, which wraps after 49 days
};

struct PressStamps {
    std::vector<PressStamp> unhandled;  // read off the connection, not handled yet; oldest first
    uint32_t newestServerMs = 0;        // of the last press read
    bool anchored = false;              // a stamped press has been handled
    uint32_t anchorServerMs = 0;        // the last stamped press handled, in server time
    double anchorMs = 0;                // the same on the press clock
};

// Notes a press as Xlib reads it. Buttons 4 to 7 are the wheel's, which GLFW turns into scrolls
// and never hands to the press handler: they are not kept.
void notePressRead(PressStamps& stamps, unsigned xButton, uint32_t serverMs);
// When the press of GLFW's `glfwButton` being handled happened, in ms on the press clock: the
// handling time `nowMs` at the first stamped press, then on by the server's time between
// presses, so the clock runs on across the server time's wrap. Presses noted before it for other
// buttons were never handled and are dropped. Without a stamp for it (none was read), the press
// is taken as happening with the newest one read.
double takePressMs(PressStamps& stamps, int glfwButton, double nowMs);
// After GLFW has handled every event Xlib had read: a press still unhandled never will be.
void forgetUnhandledPresses(PressStamps& stamps);

// The watch on GLFW's connection: Xlib's previous converter of presses, which ours calls first.
struct PressWatch {
    _XDisplay* display = nullptr;
    void (*previousConverter)() = nullptr;  // Xlib's own type, kept opaque here
    PressStamps stamps;
};

// Starts noting the presses read off GLFW's connection, once GLFW has one; off X nothing is
// stamped, and presses are timed as they are handled. Stopped before GLFW closes it.
void stampPresses();
void stopStampingPresses();
// When the press being handled happened, on the press clock; off X, `nowMs`.
double pressTimeMs(int glfwButton, double nowMs);
// Called after each glfwPollEvents.
void forgetUnhandledPresses();
