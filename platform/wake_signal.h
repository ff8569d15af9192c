#pragma once
// Waking a thread that sleeps waiting for input on a descriptor (the main loop on the display's
// connection) from any other thread, without touching what it waits on. One per process.

// Raises the wake-up. Any thread, at any time, also while the process ends: the signal is made
// once and never closed. Several raised before a wait wake it once.
void raiseWakeUp();

// What ended a wait; `neither` also when a signal interrupted it.
enum class WaitEnd { input, wakeUp, neither };
// Sleeps until the descriptor `fd` has input, the wake-up is raised or `timeoutSeconds` pass
// (infinity: no limit), and clears the wake-up; input wins when both came. If the system refused
// the wake-up's descriptor, no sleep lasts longer than a few milliseconds, so that a raise is
// still answered (as `neither`).
WaitEnd waitForInputOrWakeUp(int fd, double timeoutSeconds);
