#pragma once
// The window system failing under the viewer: its window destroyed by another program (GLFW
// ignores that and goes on answering with the sizes of a window that is gone), and the display
// connection lost (Xlib's own answer prints several lines and exits through the static
// destructors while decode workers may still run). Main thread only.

struct GLFWwindow;
struct _XDisplay;  // Xlib's Display

// The watch on the window's destruction, part of the shell's state: a connection of its own to
// the display, the window it watches and what it saw.
struct WindowSystemWatch {
    _XDisplay* watcher = nullptr;
    unsigned long watchedWindow = 0;  // an X window id
    bool destroyed = false;
};

// From now on a lost display connection ends the process with one line on standard error and
// exit code 1, and the window's destruction is watched for. Call once the window and every
// other connection (GTK's) are set up.
void watchWindowSystemFaults(GLFWwindow* window);
// Ends the watch and closes its connection; nothing when there is none. Before the window goes.
void stopWatchingWindowSystemFaults();
// True once another program has destroyed the window. Asks the display (one round trip), so an
// event that woke the loop has been seen: call it once a turn, before anything uses the window.
bool windowDestroyedElsewhere();
