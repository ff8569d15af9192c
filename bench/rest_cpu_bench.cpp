// CPU of the real loop over a stretch of time, the way a user leaves the viewer: the Open
// dialog at rest, a still single image, a paused sequence (goal: under 1 % of a core each), and
// cached 1920 x 1080 frames playing at 30 fps, whose CPU per shown frame is set against a turn
// that shows a cached frame and does nothing else (goal: at most 1.2 times that turn).
// CPU is the whole process's, the software rasteriser's threads included.
//
//   DISPLAY=:NN ./rest_cpu_bench [--seconds 10]
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/activation.h"
#include "app/transport.h"
#include "app/viewer_state.h"
#include "cache/frame_cache.h"
#include "shell/frame_render.h"
#include "shell/shell.h"
#include "shell/window_system.h"
#include "tests/support/fixtures.h"

namespace {

constexpr int frameCount = 48;

double cpuMsNow() { return 1000.0 * static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

std::string loadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

struct Stretch {
    double seconds = 0, cpuMs = 0;
    uint64_t windowFrames = 0, turns = 0;
};

// Runs the real loop for `seconds`. A resting loop sleeps inside its turn, so a timer thread
// wakes it (which calls no callback and owes no window frame) at the end.
Stretch runLoopFor(double seconds) {
    std::atomic<bool> over{false};
    std::thread timer([&] {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        over = true;
        wakeMainLoop();
    });
    Stretch s;
    uint64_t frames = windowFramesDrawn();
    double wall = clockMs(), cpu = cpuMsNow();
    while (!over && mainLoopTurn()) ++s.turns;
    s.seconds = (clockMs() - wall) / 1000;
    s.cpuMs = cpuMsNow() - cpu;
    s.windowFrames = windowFramesDrawn() - frames;
    timer.join();
    return s;
}

// Lets the window's own events of a change (a resize, the GUI settling) pass, then measures.
Stretch measureAtRest(const char* what, double seconds) {
    runLoopFor(1.0);
    Stretch s = runLoopFor(seconds);
    std::printf(
        "%-22s %6.2f %% of a core  (%.0f ms CPU in %.1f s, %llu window frames, %llu "
        "turns)  load %s\n",
        what, 100 * s.cpuMs / (s.seconds * 1000), s.cpuMs, s.seconds,
        static_cast<unsigned long long>(s.windowFrames), static_cast<unsigned long long>(s.turns),
        loadAverage().c_str());
    std::fflush(stdout);
    return s;
}

// A turn that shows a new cached frame and does nothing else: the rate is so high that every
// turn has a frame due. Median CPU of `count` turns.
double cpuOfShowingTurn(int count) {
    gViewer.playbackFps = 1000;
    startPlayback(shownClip());
    std::vector<double> cpu;
    for (int i = 0; i < count; ++i) {
        double before = cpuMsNow();
        mainLoopTurn();
        cpu.push_back(cpuMsNow() - before);
    }
    stopPlayback(shownClip());
    std::sort(cpu.begin(), cpu.end());
    return cpu[cpu.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 10;
    for (int i = 1; i + 1 < argc; ++i)
        if (!std::strcmp(argv[i], "--seconds")) seconds = std::atof(argv[i + 1]);
    std::string dir = (std::filesystem::temp_directory_path() / "kinetto-rest-bench").string();
    std::filesystem::create_directories(dir);
    std::string still = dir + "/still.png", first = dir + "/seq_0000.jpg";
    if (!writePng(still, patternImage(1920, 1080), 3) ||
        !writeJpeg(first, patternImage(1920, 1080), 90, true)) {
        std::fprintf(stderr, "could not write the frames\n");
        return 1;
    }
    std::vector<std::string> sequence{first};
    for (int i = 1; i < frameCount; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/seq_%04d.jpg", i);
        std::filesystem::copy_file(first, dir + name,
                                   std::filesystem::copy_options::overwrite_existing);
        sequence.push_back(dir + name);
    }
    if (!startViewer(still)) {
        std::fprintf(stderr, "cannot start the viewer (no display?)\n");
        return 1;
    }
    std::printf("%.0f s each; CPU of the whole process\n", seconds);
    measureAtRest("Open dialog", seconds);

    activateSequence({still});
    while (gViewer.loadingPass && mainLoopTurn()) {
    }
    measureAtRest("still image", seconds);

    activateSequence(sequence);
    while (gViewer.loadingPass && mainLoopTurn()) {
    }
    stopPlayback(shownClip());
    measureAtRest("paused sequence", seconds);

    double turn = cpuOfShowingTurn(60);
    gViewer.playbackFps = 30;
    startPlayback(shownClip());
    Stretch play = measureAtRest("playing 30 fps", seconds);
    double perFrame = play.cpuMs / static_cast<double>(std::max<uint64_t>(play.windowFrames, 1));
    std::printf(
        "playing: %.1f ms CPU per shown frame, a showing turn %.1f ms: ratio %.3f; "
        "%llu frames shown of %.0f due\n",
        perFrame, turn, perFrame / turn, static_cast<unsigned long long>(play.windowFrames),
        play.seconds * 30);

    int code = shutDownViewer();
    std::filesystem::remove_all(dir);
    return code;
}
