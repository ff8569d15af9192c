// Runs the viewer's real start-up and main loop and opens the given frames as a sequence, as
// the Open dialog does on Accept. Stands in for the shipped viewer in the real-window tests.
//
//   play_sequence_driver [--once] [--fps N] FRAME...
//
// --once plays the sequence once instead of looping; --fps sets the rate once the loading
// pass is over, as the rate selector would, and says so on standard output.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/shell.h"
#include "app/transport.h"
#include "app/viewer_state.h"
#include "cache/frame_cache.h"

int main(int argc, char** argv) {
    bool once = false;
    double fps = 0;
    std::vector<std::string> frames;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--once")
            once = true;
        else if (arg == "--fps" && i + 1 < argc)
            fps = std::atof(argv[++i]);
        else
            frames.push_back(arg);
    }
    if (frames.empty()) return 2;

    if (!startViewer(frames[0])) return 1;
    // The first turn shows the window for the pending path, as it does for the viewer.
    if (!mainLoopTurn()) return shutDownViewer();
    gViewer.loopPlayback = !once;
    activateSequence(frames);
    bool rateSet = fps <= 0;
    while (mainLoopTurn()) {
        if (!rateSet && !gViewer.loadingPass) {
            setPlaybackRate(fps, clockMs());
            rateSet = true;
            std::printf("clocked playback at %g fps\n", fps);  // tests wait for this line
            std::fflush(stdout);
        }
    }
    return shutDownViewer();
}
