#pragma once
// Waking the main loop while it sleeps waiting for window events: a decode worker with a frame
// done, the folder watch with a new file, a driver's timer. Through a signal of the process's
// own beside the display's connection, never through the window library from another thread.

// Wakes the loop's current or next wait. Any thread, at any time, also after the window library
// has been terminated.
void wakeMainLoop();

// Main thread: sleeps until the display has events for the window library, the loop is woken,
// or `seconds` pass (infinity: no limit). Processes nothing; glfwPollEvents does, after it.
void waitForDisplayOrWake(double seconds);
