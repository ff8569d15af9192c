// The share of due frames actually shown while cached frames play: the real start-up, an
// activated sequence, the loading pass, then clocked playback measured for a while.
//
//   DISPLAY=:NN ./playback_share_bench [--width 1920] [--height 1080] [--fps 60] [--seconds 10]
//                                      [--frames 60] [--budget-frames N]
//
// A frame counts as shown when a buffer swap put it on screen; the frames due are the seconds
// measured times the rate. The machine's load average is printed beside the share: on a shared
// machine it says how much of the shortfall is the others' work. The viewer's own playback
// health, which the panel shows, is printed beside the measurement: its count starts afresh with
// the measurement.
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "shell/frame_render.h"
#include "app/playback_health.h"
#include "shell/shell.h"
#include "app/transport.h"
#include "app/viewer_state.h"
#include "app/viewer_window.h"
#include "app/activation.h"
#include "cache/frame_cache.h"
#include "tests/support/fixtures.h"

namespace {

struct Options {
    int width = 1920, height = 1080, frames = 60;
    double fps = 60, seconds = 10;
    int budgetFrames = 0;  // above 0: the cache holds only this many frames
};

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--width")) o.width = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--height")) o.height = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--frames")) o.frames = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--fps")) o.fps = std::atof(argv[i + 1]);
        if (!std::strcmp(argv[i], "--seconds")) o.seconds = std::atof(argv[i + 1]);
        if (!std::strcmp(argv[i], "--budget-frames")) o.budgetFrames = std::atoi(argv[i + 1]);
    }
    return o;
}

// A few distinct files, listed over and over: every index is its own cache entry, decoded
// once by the loading pass, and writing a handful of large PNGs is quick enough.
std::vector<std::string> writeFrames(const std::string& dir, const Options& o) {
    std::vector<std::string> files;
    for (int i = 0; i < 4; ++i) {
        std::string path = dir + "/frame_" + std::to_string(i) + ".png";
        TestImage image = patternImage(o.width, o.height);
        for (size_t p = 0; p < image.rgba.size(); p += 4)
            image.rgba[p] ^= static_cast<uint8_t>(i * 60);
        if (!writePng(path, image, 3)) return {};
        files.push_back(path);
    }
    std::vector<std::string> paths;
    for (int i = 0; i < o.frames; ++i)
        paths.push_back(files[static_cast<size_t>(i) % files.size()]);
    return paths;
}

std::string loadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

void removeFrames(const std::string& dir, const std::vector<std::string>& paths) {
    for (const std::string& p : paths) std::remove(p.c_str());
    std::remove(dir.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    Options o = parse(argc, argv);
    char dir[] = "/tmp/kinetto-share-bench-XXXXXX";
    if (!mkdtemp(dir)) return 1;
    std::vector<std::string> paths = writeFrames(dir, o);
    if (paths.empty() || !startViewer(paths[0])) {
        std::fprintf(stderr, "cannot start the viewer (no display?)\n");
        removeFrames(dir, paths);
        return 1;
    }
    mainLoopTurn();  // the window appears for the pending path
    double loadStart = clockMs();
    activateSequence(paths);
    // A budget smaller than the sequence: playback misses the cache and reads ahead.
    if (o.budgetFrames > 0)
        gViewer.cache.cacheBudgetBytes = static_cast<uint64_t>(o.budgetFrames) *
                                         frameByteSize(o.width, o.height, PixelFormat::Rgba8);
    while (gViewer.loadingPass && mainLoopTurn()) {
    }
    double loadMs = clockMs() - loadStart;
    setPlaybackRate(o.fps, clockMs());

    int64_t shown = 0, turns = 0;
    int32_t onScreen = gViewer.currentFrame;
    const uint64_t swapsBefore = windowFramesDrawn();
    const std::string loadBefore = loadAverage();
    std::vector<double> turnMs;
    const double start = clockMs();
    reanchorPlaybackAt(start);
    for (double now = start; now - start < o.seconds * 1000; now = clockMs()) {
        if (!mainLoopTurn()) break;
        turnMs.push_back(clockMs() - now);
        ++turns;
        // A turn that moved the playhead ends with a swap of the frame at it.
        if (gViewer.currentFrame != onScreen) {
            ++shown;
            onScreen = gViewer.currentFrame;
        }
    }
    const double measured = clockMs() - start;
    std::sort(turnMs.begin(), turnMs.end());
    double due = measured / 1000 * o.fps;
    const WindowSize framebuffer = gViewer.window->framebufferSize();
    const int fbW = framebuffer.width, fbH = framebuffer.height;
    std::printf("frames %dx%d, %d cached (loading pass %.0f ms), framebuffer %dx%d\n", o.width,
                o.height, o.frames, loadMs, fbW, fbH);
    std::printf("measured %.2f s at %.0f fps: %.0f frames due, %lld shown, share %.1f %% "
                "(load average %s before, %s after)\n",
                measured / 1000, o.fps, due, static_cast<long long>(shown), 100.0 * shown / due,
                loadBefore.c_str(), loadAverage().c_str());
    const PlaybackHealth& health = gViewer.playbackHealth;
    const double end = start + measured;
    std::printf("the viewer's count: \"%s\" (over the last second; dropped since the start), "
                "against %.0f due and not shown as measured\n",
                playbackHealthText(shownFramesPerSecond(health, end), health.droppedFrames).text,
                due - static_cast<double>(shown));
    std::printf("window frames drawn while measuring: %llu\n",
                static_cast<unsigned long long>(windowFramesDrawn() - swapsBefore));
    if (!turnMs.empty())
        std::printf("turns %lld: median %.1f ms, 90th percentile %.1f ms, longest %.1f ms\n",
                    static_cast<long long>(turns), turnMs[turnMs.size() / 2],
                    turnMs[turnMs.size() * 9 / 10], turnMs.back());
    int code = shutDownViewer();
    removeFrames(dir, paths);
    return code;
}
