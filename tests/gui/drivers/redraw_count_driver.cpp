// Runs the viewer's real start-up and main loop on the given frames, as the Open dialog's
// Accept would, and tells on standard output how much the loop does: a line
//
//   frames=F turns=T phase=P
//
// whenever one of the numbers changes, F being the window frames drawn, T the loop turns
// finished and P one of loading, playing, paused. A resting loop sleeps inside its turn, so a
// thread of the driver's own looks at the counts every 20 ms.
//
//   redraw_count_driver [--once] FRAME...
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "shell/frame_render.h"
#include "shell/shell.h"
#include "app/viewer_state.h"
#include "app/activation.h"
#include "cache/frame_cache.h"

namespace {

enum Phase { loading, playing, paused };
const char* const phaseNames[] = {"loading", "playing", "paused"};

std::atomic<uint64_t> turnsFinished{0};
std::atomic<int> phase{loading};
std::atomic<bool> stopReporting{false};

Phase phaseNow() {
    if (gViewer.loadingPass) return loading;
    return gViewer.playing ? playing : paused;
}

void reportChanges() {
    uint64_t lastFrames = ~0ull, lastTurns = ~0ull;
    int lastPhase = -1;
    while (!stopReporting) {
        uint64_t frames = windowFramesDrawn(), turns = turnsFinished;
        int now = phase;
        if (frames != lastFrames || turns != lastTurns || now != lastPhase) {
            std::printf("frames=%llu turns=%llu phase=%s\n", static_cast<unsigned long long>(frames),
                        static_cast<unsigned long long>(turns), phaseNames[now]);
            std::fflush(stdout);
            lastFrames = frames;
            lastTurns = turns;
            lastPhase = now;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace

int main(int argc, char** argv) {
    bool once = false;
    std::vector<std::string> frames;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--once")
            once = true;
        else
            frames.push_back(arg);
    }
    if (frames.empty()) return 2;

    if (!startViewer(frames[0])) return 1;
    if (!mainLoopTurn()) return shutDownViewer();  // shows the window for the pending path
    gViewer.loopPlayback = !once;
    activateSequence(frames);
    std::thread reporter(reportChanges);
    while (mainLoopTurn()) {
        phase = phaseNow();
        ++turnsFinished;
    }
    stopReporting = true;
    reporter.join();
    return shutDownViewer();
}
