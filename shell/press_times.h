#pragma once
// When each mouse press happened, by the window system's own stamp on it. The loop handles a
// press only at its next turn, which on a busy machine comes most of a second later: timed as
// they were handled, the two presses of a double-click read as far apart as the turns that took
// them, and two slow clicks handled in one turn read as a double-click. A window system that
// stamps each event as it happens (X's server does) notes the stamps as its events are read,
// and hands them out in the same order as GLFW hands the presses to the handler. This is the
// queue between the two, on plain values; the window system's back end (shell/window_system.h)
// feeds it. Main thread only.

#include <cstdint>
#include <vector>

struct PressStamp {
    unsigned xButton = 0;   // the X server's button number
    uint32_t serverMs = 0;  // the server's time of the press, which wraps after 49 days
};

struct PressStamps {
    std::vector<PressStamp> unhandled;  // read off the connection, not handled yet; oldest first
    bool anchored = false;              // a stamped press has been handled since the last unstamped
    uint32_t anchorServerMs = 0;        // the last stamped press handled, in server time
    double anchorMs = 0;                // the same on the press clock
};

// Notes a press as it is read. Buttons 4 to 7 are the wheel's, which GLFW turns into scrolls
// and never hands to the press handler: they are not kept.
void notePressRead(PressStamps& stamps, unsigned xButton, uint32_t serverMs);
// When the press of GLFW's `glfwButton` being handled happened, in ms on the press clock: the
// handling time `nowMs` at the first stamped press, then on by the server's time between
// presses, so the clock runs on across the server time's wrap. Presses noted before it for other
// buttons were never handled and are dropped. A press without a stamp (the stamps stopped
// arriving) happened at `nowMs`, its handling time, never at an older press's stamp; the next
// stamped press starts the clock there again, so the press clock never runs backwards.
double takePressMs(PressStamps& stamps, int glfwButton, double nowMs);
// After GLFW has handled every event read: a press still unhandled never will be.
void forgetUnhandledPresses(PressStamps& stamps);
