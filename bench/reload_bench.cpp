// Reload of an unchanged sequence: what R costs the main thread once every frame is cached,
// and that it decodes nothing. Runs without a window.
//
//   ./reload_bench [--frames 240] [--width 1920] [--height 1080] [--rounds 20]
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "app/activation.h"
#include "app/frames.h"
#include "app/reload.h"
#include "app/viewer_state.h"
#include "cache/frame_cache.h"
#include "sequence/sequence.h"
#include "tests/support/fixtures.h"

namespace {

// Atomic because countedDecode runs on the pool's worker threads while the main thread resets and
// reads the count.
std::atomic<int> decodes{0};

FrameImage countedDecode(const std::string& path, const DecodeSettings& settings) {
    ++decodes;
    return decodeFrame(path, settings);
}

// CPU time of the calling thread alone: the decode workers' time and the caller's own sleeps are
// left out.
double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 240, width = 1920, height = 1080, rounds = 20;
    // Options come in name and value pairs, so a last name without a value is ignored, as is a
    // pair with an unknown name.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--frames")) frames = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--width")) width = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--height")) height = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--rounds")) rounds = std::atoi(argv[i + 1]);
    }
    namespace fs = std::filesystem;
    // The process id keeps runs going on at the same time out of each other's folder.
    const fs::path folder =
        fs::temp_directory_path() / ("kinetto-reload-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    auto file = [&](const std::string& name) { return (folder / name).string(); };
    // One JPEG written once and copied: the files are distinct, their decoding is real.
    const std::string first = file("render_0001.jpg");
    if (!writeJpeg(first, patternImage(width, height), 90)) return 1;
    const std::string bytes = readWholeFile(first);
    for (int i = 2; i <= frames; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "render_%04d.jpg", i);
        std::ofstream(file(name), std::ios::binary) << bytes;
    }
    // Handing countedDecode to the pool is what makes a decode show up in the count that decides
    // the exit code.
    startDecodePool(shownClip(), DecodeWorkersSetup{2, countedDecode, nullptr});
    OpenOptions options;
    options.path = first;
    options.outPosition = frames;
    openSequence(options);
    gViewer.loadingPass = false;
    gViewer.playing = false;
    for (int32_t i = 0; i < shownClip().frameCount; ++i) getFrame(shownClip(), i);
    std::printf("%d frames of %d x %d cached (%zu entries)\n", shownClip().frameCount, width,
                height, shownClip().cache.cacheEntries.size());

    std::vector<double> cpu, wall;
    // Filling the cache above decoded frames too; resetting here leaves only those caused by the
    // reloads and the pass after them.
    decodes = 0;
    for (int r = 0; r < rounds; ++r) {
        // The CPU interval encloses the wall one, so it also takes in storing the wall sample.
        const double cpuStart = threadCpuMs();
        const auto wallStart = std::chrono::steady_clock::now();
        reloadSequence(shownClip());
        wall.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallStart)
                .count());
        cpu.push_back(threadCpuMs() - cpuStart);
    }
    // A frame that a reload had dropped would need decoding again here, which raises the count and
    // fails the run.
    for (int32_t i = 0; i < shownClip().frameCount; ++i)
        getFrame(shownClip(), i);  // all still there?
    std::sort(cpu.begin(), cpu.end());
    std::sort(wall.begin(), wall.end());
    // The median is the upper middle sample: with 20 rounds, index 10, the eleventh smallest.
    std::printf(
        "reload: main-thread CPU median %.2f ms, max %.2f ms; wall median %.2f ms, max "
        "%.2f ms; frames decoded %d (over %d reloads and one pass over every frame)\n",
        cpu[cpu.size() / 2], cpu.back(), wall[wall.size() / 2], wall.back(), decodes.load(),
        rounds);
    // Destroying the pool joins its workers, so no decode still reads the folder when it is
    // removed, and the count is final.
    shownClip().cache.decodePool.reset();
    fs::remove_all(folder);
    return decodes.load() == 0 ? 0 : 1;
}
