#pragma once
// The application shell: start-up, the main loop and shutdown. The top floor that wires the
// subsystems together; nothing below it includes this header (the window helpers the others
// call are in app/window.h, the frame render in shell/frame_render.h).

#include <cstdint>
#include <string>

// Runs the whole program on the path (UTF-8, may be empty). Returns 1 when start-up fails;
// otherwise, once the window was asked to close (or the start-up dialog cancelled), it hides the
// window and ends the process itself with code 0, leaving what is left to the system.
// `floatPixels` starts the Open dialog's Pixels choice at Float (--float); `comparePath` names
// a second sequence the Open dialog loads beside the first (--compare); `colourConfig` is
// --ocio's configuration, which wins over $OCIO.
int runViewer(const std::string& startupPath, bool floatPixels = false,
              const std::string& comparePath = {}, const std::string& colourConfig = {});

// runViewer in its three stages, for programs that drive the real loop themselves (test
// drivers, benchmarks): start-up (false: it failed and cleaned up), one turn of the main loop,
// and the orderly shutdown (returns the exit code; a decode worker still busy after a short
// wait makes it end the process itself, with code 0). mainLoopTurn is false once the window
// was asked to close.
bool startViewer(const std::string& startupPath, bool floatPixels = false,
                 const std::string& comparePath = {}, const std::string& colourConfig = {});
bool mainLoopTurn();
int shutDownViewer();
