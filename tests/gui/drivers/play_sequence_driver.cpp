// Runs the viewer's real start-up and main loop and opens the given frames as a sequence, as
// the Open dialog does on Accept. Stands in for the shipped viewer in the real-window tests,
// and tells them on standard output what it shows and when, on the viewer's own clock.
//
//   play_sequence_driver [--once] [--fps N] [--pause] [--budget-frames N] FRAME...
//
// --once plays the sequence once instead of looping; --fps sets the rate once the loading pass
// is over, as the rate selector would; --pause stops playback when the loading pass is over;
// --budget-frames makes the cache hold only N frames the size of frame 0, so that a short
// sequence is larger than memory and playback keeps the decode workers busy.
//
// Lines on standard output, each flushed at once (times are clockMs()):
//   loaded T                 the loading pass is over
//   anchor FRAME T FPS       clocked playback runs from FRAME at time T, FPS frames a second
//                            (again at every wrap or restart of the loop)
//   stopped FRAME            playback stands on FRAME after the loading pass (--pause, --once)
//   shown FRAME T0 T1        a turn that began at T0 and ended at T1 left FRAME on screen
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/activation.h"
#include "app/transport.h"
#include "app/viewer_state.h"
#include "cache/frame_cache.h"
#include "shell/shell.h"

namespace {

struct Options {
    bool once = false;
    bool pause = false;
    double fps = 0;
    int budgetFrames = 0;
    std::vector<std::string> frames;
};

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--once")
            o.once = true;
        else if (arg == "--pause")
            o.pause = true;
        else if (arg == "--fps" && i + 1 < argc)
            o.fps = std::atof(argv[++i]);
        else if (arg == "--budget-frames" && i + 1 < argc)
            o.budgetFrames = std::atoi(argv[++i]);
        else
            o.frames.push_back(arg);
    }
    return o;
}

void say(const char* format, double a, double b = 0, double c = 0) {
    std::printf(format, a, b, c);
    std::fflush(stdout);
}

void sayAnchor() {
    say("anchor %.0f %.3f %g\n", gViewer.playStartFrame, gViewer.playStartTime,
        gViewer.playbackFps);
}

// What the loading pass hands over to: the rate the test asked for, or a pause.
void afterLoadingPass(const Options& o) {
    say("loaded %.3f\n", clockMs());
    if (o.pause && gViewer.playing) stopPlayback(shownClip());
    if (!gViewer.playing) {
        say("stopped %.0f\n", gViewer.currentFrame);
        return;
    }
    if (o.fps > 0) setPlaybackRate(o.fps, clockMs());
    sayAnchor();
}

}  // namespace

int main(int argc, char** argv) {
    Options o = parse(argc, argv);
    if (o.frames.empty()) return 2;

    if (!startViewer(o.frames[0])) return 1;
    // The first turn shows the window for the pending path, as it does for the viewer.
    if (!mainLoopTurn()) return shutDownViewer();
    gViewer.loopPlayback = !o.once;
    activateSequence(o.frames);
    if (o.budgetFrames > 0)
        shownClip().cache.cacheBudgetBytes =
            static_cast<uint64_t>(o.budgetFrames) * frameByteSize(shownClip().nativeWidth,
                                                                  shownClip().nativeHeight,
                                                                  shownClip().nativeFormat);
    bool loaded = false;
    // Frame 0 is on screen already: the window's resize to it drew it.
    int32_t lastShown = gViewer.currentFrame;
    double turnStart = clockMs();
    say("shown %.0f %.3f %.3f\n", lastShown, turnStart, turnStart);
    double anchorTime = gViewer.playStartTime;
    while (mainLoopTurn()) {
        const double turnEnd = clockMs();
        // A wrap or restart of the loop moved the anchor in this turn's tick: said first, since
        // the frame this turn drew was counted from it.
        if (loaded && gViewer.playing && gViewer.playStartTime != anchorTime) {
            anchorTime = gViewer.playStartTime;
            sayAnchor();
        }
        if (gViewer.currentFrame != lastShown) {
            lastShown = gViewer.currentFrame;
            say("shown %.0f %.3f %.3f\n", lastShown, turnStart, turnEnd);
        }
        if (!loaded && !gViewer.loadingPass) {
            loaded = true;
            afterLoadingPass(o);
            anchorTime = gViewer.playStartTime;
        }
        turnStart = clockMs();
    }
    return shutDownViewer();
}
