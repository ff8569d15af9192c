// Runs the viewer's real start-up and main loop and opens the given frames as a sequence, as
// the Open dialog does on Accept. Stands in for the shipped viewer in the real-window tests,
// and tells them on standard output what it shows and when, on the viewer's own clock.
//
//   play_sequence_driver [--once] [--fps N] [--pause] [--budget-frames N] [--decode-in-turn]
//                        FRAME...
//
// --once plays the sequence once instead of looping; --fps sets the rate once the loading pass
// is over, as the rate selector would; --pause stops playback when the loading pass is over;
// --budget-frames makes the cache hold only N frames the size of frame 0, so that a short
// sequence is larger than memory and playback keeps the decode workers busy; --decode-in-turn
// holds each decode worker's frame until the frame before it has been drawn, for the loading
// pass: however fast the machine decodes, the pass then has each frame to draw in its turn,
// and the order it draws them in says something.
//
// Lines on standard output, each flushed at once (times are clockMs()):
//   loaded T                 the loading pass is over
//   anchor FRAME T FPS       clocked playback runs from FRAME at time T, FPS frames a second
//                            (again at every wrap or restart of the loop)
//   stopped FRAME            playback stands on FRAME after the loading pass (--pause, --once)
//   shown FRAME T0 T1        a turn that began at T0 and ended at T1 left FRAME on screen
#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/activation.h"
#include "app/frames.h"
#include "app/transport.h"
#include "app/viewer_state.h"
#include "cache/decode_pool.h"
#include "cache/frame_cache.h"
#include "decode/frame_image.h"
#include "shell/shell.h"
#include "shell/window_system.h"

namespace {

struct Options {
    bool once = false;
    bool pause = false;
    double fps = 0;
    int budgetFrames = 0;
    bool decodeInTurn = false;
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
        else if (arg == "--decode-in-turn")
            o.decodeInTurn = true;
        else
            o.frames.push_back(arg);
    }
    return o;
}

// --decode-in-turn: a worker's frame N waits until frame N - 1 has been drawn. The main thread's
// own decodes never wait (it is the thread that draws).
struct DecodeTurns {
    std::mutex mutex;
    std::condition_variable drawn;
    std::map<std::string, int32_t> indexOf;
    int32_t drawnThrough = 0;  // frame 0 is on screen once the sequence is open
    bool open = false;         // the loading pass is over (or the program is): nothing waits
    std::thread::id drawingThread;
};
DecodeTurns decodeTurns;

FrameImage decodeInTurn(const std::string& path, const DecodeSettings& settings) {
    {
        std::unique_lock<std::mutex> lock(decodeTurns.mutex);
        const auto found = decodeTurns.indexOf.find(path);
        if (found != decodeTurns.indexOf.end() &&
            std::this_thread::get_id() != decodeTurns.drawingThread)
            decodeTurns.drawn.wait(lock, [&] {
                return decodeTurns.open || decodeTurns.drawnThrough >= found->second - 1;
            });
    }
    return decodeFrame(path, settings);
}

void noteDrawn(int32_t frame) {
    {
        std::lock_guard<std::mutex> lock(decodeTurns.mutex);
        decodeTurns.drawnThrough = std::max(decodeTurns.drawnThrough, frame);
    }
    decodeTurns.drawn.notify_all();
}

void openDecodeTurns() {
    {
        std::lock_guard<std::mutex> lock(decodeTurns.mutex);
        decodeTurns.open = true;
    }
    decodeTurns.drawn.notify_all();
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
    if (o.decodeInTurn) {
        decodeTurns.drawingThread = std::this_thread::get_id();
        for (size_t i = 0; i < o.frames.size(); ++i)
            decodeTurns.indexOf.emplace(o.frames[i], static_cast<int32_t>(i));
        startDecodePool(shownClip(),
                        DecodeWorkersSetup{decodeWorkerCount(), decodeInTurn, wakeMainLoop});
    }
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
            noteDrawn(lastShown);
        }
        if (!loaded && !gViewer.loadingPass) {
            loaded = true;
            openDecodeTurns();
            afterLoadingPass(o);
            anchorTime = gViewer.playStartTime;
        }
        turnStart = clockMs();
    }
    openDecodeTurns();
    return shutDownViewer();
}
