#pragma once
// What the shell keeps between turns, beside the viewer's state: the window it made and where
// its life stands, the GPU objects the picture is drawn with, what the redraw rule knows of the
// window frames drawn, and the watch on the window system. One record, set afresh by
// startViewer, so that a second start in one process inherits nothing of the first. Main thread
// only; only the shell's own files include this.

#include <memory>
#include <string>

#include "render/display_resources.h"
#include "shell/glfw_window.h"
#include "shell/redraw.h"
#include "shell/window_system.h"

struct ShellState {
    std::unique_ptr<GlfwViewerWindow> window;
    bool windowShown = false;          // sized, centred and shown once
    bool windowLost = false;           // another program destroyed the window
    bool fileDialogRequested = false;  // open the native file dialog at the next loop turn
    std::string fileDialogFolder;      // where it starts; empty: the folder started in
    bool renderInProgress = false;     // renderFrame is running; a nested call returns at once
    DisplayResources display;          // the display program and the picture's texture
    RedrawState redraw;
    // The window system's back end: the loop's wait, the presses' times, the faults watched.
    // Made with the window, gone before GLFW is terminated.
    std::unique_ptr<WindowSystem> windowSystem;
    // What GLFW said during one attempt to connect, held back until it is known to be final.
    std::string heldGlfwErrors;
};

extern ShellState gShell;
