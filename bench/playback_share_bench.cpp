// The share of due frames actually shown while a sequence plays: the real start-up, an
// activated sequence, the loading pass, then clocked playback measured for a while.
//
//   DISPLAY=:NN ./playback_share_bench [--format png|jpeg|exr] [--width 1920] [--height 1080]
//                                      [--fps 60] [--seconds 10] [--frames 60]
//                                      [--budget-frames N [--runs 1]] [--float]
//
// --float keeps OpenEXR frames as half floats (the Open dialog's Pixels "Float").
//
// A frame counts as shown when a buffer swap put it on screen; the frames due are the seconds
// measured times the rate. The machine's load average is printed beside the share: on a shared
// machine it says how much of the shortfall is the others' work. The viewer's own playback
// health, which the panel shows, is printed beside the measurement: its count starts afresh with
// the measurement.
//
// With --budget-frames the cache holds only N frames and the sequence is played twice in the
// same run, each time activated and loaded afresh: first with the cache evicting the least
// recently used frame, then with the viewer's rule (the frame shown farthest ahead goes), and
// the two shares are printed side by side with the decodes each needed and the files read per
// frame shown, against the least a cache of N frames allows in a loop of F: (F - N) / F;
// --runs repeats the pair, and the mean of each share closes the report.
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/activation.h"
#include "app/frames.h"
#include "app/playback_health.h"
#include "app/transport.h"
#include "app/viewer_state.h"
#include "app/viewer_window.h"
#include "cache/frame_cache.h"
#include "shell/frame_render.h"
#include "shell/shell.h"
#include "shell/shell_state.h"
#include "shell/window_system.h"
#include "tests/support/fixtures.h"

namespace {

struct Options {
    std::string format = "png";
    int width = 1920, height = 1080, frames = 60;
    double fps = 60, seconds = 10;
    int budgetFrames = 0;  // above 0: the cache holds only this many frames
    int runs = 1;
    bool keepFloat = false;  // --float
};

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--float")) {
            o.keepFloat = true;
            continue;
        }
        if (i + 1 >= argc) break;
        ++i;  // the option's value follows it
        if (!std::strcmp(argv[i - 1], "--format")) o.format = argv[i];
        if (!std::strcmp(argv[i - 1], "--width")) o.width = std::atoi(argv[i]);
        if (!std::strcmp(argv[i - 1], "--height")) o.height = std::atoi(argv[i]);
        if (!std::strcmp(argv[i - 1], "--frames")) o.frames = std::atoi(argv[i]);
        if (!std::strcmp(argv[i - 1], "--fps")) o.fps = std::atof(argv[i]);
        if (!std::strcmp(argv[i - 1], "--seconds")) o.seconds = std::atof(argv[i]);
        if (!std::strcmp(argv[i - 1], "--budget-frames")) o.budgetFrames = std::atoi(argv[i]);
        if (!std::strcmp(argv[i - 1], "--runs")) o.runs = std::max(1, std::atoi(argv[i]));
    }
    return o;
}

// Smooth light with a little grain, `variant` shifting it, so that JPEG and OpenEXR compress
// and decode as they would a render (a flat pattern decodes faster than any real frame).
float lightAt(int x, int y, int c, int variant, const Options& o, uint32_t& noise) {
    noise = noise * 1664525u + 1013904223u;
    const float grain = static_cast<float>(noise >> 24) / 255.0f - 0.5f;
    const float u = static_cast<float>(x) / static_cast<float>(o.width);
    const float v = static_cast<float>(y) / static_cast<float>(o.height);
    const float base = c == 0 ? u
                       : c == 1
                           ? v
                           : 0.5f + 0.5f * std::sin(6 * u + 3 * v + static_cast<float>(variant));
    return std::fmax(0.0f, base + grain * 0.03f);
}

bool writeFrame(const std::string& path, int variant, const Options& o) {
    if (o.format == "png") {
        TestImage image = patternImage(o.width, o.height);
        for (size_t p = 0; p < image.rgba.size(); p += 4)
            image.rgba[p] ^= static_cast<uint8_t>(variant * 60);
        return writePng(path, image, 3);
    }
    uint32_t noise = static_cast<uint32_t>(variant) + 1;
    std::vector<float> rgba;
    rgba.reserve(static_cast<size_t>(o.width) * static_cast<size_t>(o.height) * 4);
    for (int y = 0; y < o.height; ++y)
        for (int x = 0; x < o.width; ++x)
            for (int c = 0; c < 4; ++c)
                rgba.push_back(c == 3 ? 1.0f : lightAt(x, y, c, variant, o, noise));
    if (o.format == "exr") {
        for (float& value : rgba) value *= 4.0f;  // a render's light goes past 1
        return writeExr(path, o.width, o.height, rgba);
    }
    TestImage image = solidImage(o.width, o.height, 0, 0, 0);
    for (size_t i = 0; i < rgba.size(); ++i)
        image.rgba[i] = static_cast<uint8_t>(std::fmin(255.0f, rgba[i] * 255));
    return writeJpeg(path, image, 90, true);
}

// A few distinct files, listed over and over: every index is its own cache entry, and writing
// a handful of large frames is quick enough.
std::vector<std::string> writeFrames(const std::string& dir, const Options& o) {
    const std::string extension = o.format == "jpeg" ? "jpg" : o.format;
    std::vector<std::string> files;
    for (int i = 0; i < 4; ++i) {
        std::string path = dir + "/frame_" + std::to_string(i) + "." + extension;
        if (!writeFrame(path, i, o)) return {};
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

// Every decode the workers (or the main thread, on a miss) run, counted.
std::atomic<int64_t> decodes{0};

void countDecodes() {
    gViewer.decodeWorkers.decoder = [](const std::string& path, const DecodeSettings& settings) {
        ++decodes;
        return decodeFrame(path, settings);
    };
    startDecodePool(shownClip(), gViewer.decodeWorkers);
}

struct Measurement {
    double loadMs = 0, measuredMs = 0, due = 0;
    int64_t shown = 0, turns = 0, decodes = 0;
    double decodeMs = 0;
    uint64_t windowFrames = 0;
    WindowSize framebuffer{};
    std::string loadBefore, loadAfter, health;
    std::vector<double> turnMs;
    double share() const { return due > 0 ? static_cast<double>(shown) / due : 0; }
    double readsPerShown() const {
        return shown > 0 ? static_cast<double>(decodes) / static_cast<double>(shown) : 0;
    }
};

// Activates the sequence afresh (the cache empty, the loading pass run) and plays it for the
// seconds asked, the cache evicting by `rule`.
Measurement play(const std::vector<std::string>& paths, const Options& o, EvictionRule rule) {
    Measurement m;
    const double loadStart = clockMs();
    shownClip().cache.evictionRule = rule;
    shownClip().cache.cacheKeepsFloat = o.keepFloat;
    activateSequence(paths);
    // A budget smaller than the sequence: playback misses the cache and reads ahead.
    if (o.budgetFrames > 0)
        shownClip().cache.cacheBudgetBytes =
            static_cast<uint64_t>(o.budgetFrames) *
            frameByteSize(o.width, o.height, shownClip().nativeFormat);
    while (gViewer.loadingPass && mainLoopTurn()) {
    }
    m.loadMs = clockMs() - loadStart;
    setPlaybackRate(o.fps, clockMs());

    int32_t onScreen = gViewer.currentFrame;
    const uint64_t swapsBefore = windowFramesDrawn();
    const int64_t decodesBefore = decodes;
    m.loadBefore = loadAverage();
    const double start = clockMs();
    reanchorPlaybackAt(start);
    for (double now = start; now - start < o.seconds * 1000; now = clockMs()) {
        if (!mainLoopTurn()) break;
        m.turnMs.push_back(clockMs() - now);
        ++m.turns;
        // A turn that moved the playhead ends with a swap of the frame at it.
        if (gViewer.currentFrame != onScreen) {
            ++m.shown;
            onScreen = gViewer.currentFrame;
        }
    }
    m.measuredMs = clockMs() - start;
    m.loadAfter = loadAverage();
    m.decodes = decodes - decodesBefore;
    m.decodeMs = recentDecodeMs(shownClip());
    m.windowFrames = windowFramesDrawn() - swapsBefore;
    m.framebuffer = gViewer.window->framebufferSize();
    m.due = m.measuredMs / 1000 * o.fps;
    const PlaybackHealth& health = gViewer.playbackHealth;
    m.health =
        playbackHealthText(shownFramesPerSecond(health, start + m.measuredMs), health.droppedFrames)
            .text;
    std::sort(m.turnMs.begin(), m.turnMs.end());
    stopPlayback(shownClip());
    return m;
}

void report(const char* rule, const Measurement& m, const Options& o) {
    std::printf(
        "%s: loading pass %.0f ms; measured %.2f s at %.3g fps: %.0f frames due, %lld "
        "shown, share %.2f; %lld decodes (lately %.0f ms each); window frames %llu "
        "of %dx%d (load average %s before, %s after)\n",
        rule, m.loadMs, m.measuredMs / 1000, o.fps, m.due, static_cast<long long>(m.shown),
        m.share(), static_cast<long long>(m.decodes), m.decodeMs,
        static_cast<unsigned long long>(m.windowFrames), m.framebuffer.width, m.framebuffer.height,
        m.loadBefore.c_str(), m.loadAfter.c_str());
    std::printf(
        "  the viewer's count: \"%s\" (over the last second; dropped since the start), "
        "against %.0f due and not shown as measured\n",
        m.health.c_str(), m.due - static_cast<double>(m.shown));
    if (o.budgetFrames > 0 && o.budgetFrames < o.frames)
        std::printf("  files read per frame shown: %.2f (the least the cache allows: %.2f)\n",
                    m.readsPerShown(), static_cast<double>(o.frames - o.budgetFrames) / o.frames);
    else
        std::printf("  files read per frame shown: %.2f\n", m.readsPerShown());
    if (!m.turnMs.empty())
        std::printf("  turns %lld: median %.1f ms, 90th percentile %.1f ms, longest %.1f ms\n",
                    static_cast<long long>(m.turns), m.turnMs[m.turnMs.size() / 2],
                    m.turnMs[m.turnMs.size() * 9 / 10], m.turnMs.back());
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
    countDecodes();
    const std::string cached = o.budgetFrames > 0
                                   ? "a cache of " + std::to_string(o.budgetFrames) + " frames"
                                   : "all cached";
    std::printf("%s frames %dx%d, %d in the loop, %s, %d decode workers\n", o.format.c_str(),
                o.width, o.height, o.frames, cached.c_str(),
                clipDecodePool(shownClip())->workerCount());
    if (o.budgetFrames > 0) {
        double lruShares = 0, farthestShares = 0;
        for (int run = 0; run < o.runs; ++run) {
            const Measurement lru = play(paths, o, EvictionRule::LeastRecentlyUsed);
            report("least recently used", lru, o);
            const Measurement farthest = play(paths, o, EvictionRule::FarthestNextShowing);
            report("farthest next showing", farthest, o);
            lruShares += lru.share();
            farthestShares += farthest.share();
        }
        std::printf("share of due frames shown: %.2f (least recently used %.2f in the same run)\n",
                    farthestShares / o.runs, lruShares / o.runs);
    } else {
        report("all cached", play(paths, o, EvictionRule::FarthestNextShowing), o);
    }
    int code = shutDownViewer();
    removeFrames(dir, paths);
    return code;
}
