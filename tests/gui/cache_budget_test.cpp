// The memory the user allows the decoded frames (KINETTO_CACHE_MB), held by the real viewer
// while it loops a sequence three times that size. Its memory figures count only outside
// AddressSanitizer, so the Release build runs it too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/driver_log.h"
#include "tests/support/fixtures.h"
#include "tests/support/sanitizers.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_harness.h"

namespace {

const std::string driver = std::string(KINETTO_BUILD_DIR) + "/tests/play_sequence_driver";

// Private memory (smaps_rollup: clean and dirty) of the running process, in MiB.
double privateMb(const Process& process) {
    std::ifstream rollup("/proc/" + std::to_string(process.pid) + "/smaps_rollup");
    std::string line;
    long kb = 0;
    while (std::getline(rollup, line)) {
        std::istringstream in(line);
        std::string key;
        long value = 0;
        in >> key >> value;
        if (key == "Private_Clean:" || key == "Private_Dirty:") kb += value;
    }
    return static_cast<double>(kb) / 1024.0;
}

// The most private memory the driver reaches on `frames`, from its start until the loop has
// wrapped `wraps` times (or the loading pass is over, for 0), sampled every 20 ms.
double peakPrivateMb(const std::vector<std::string>& frames, size_t wraps) {
    Process viewer = startProgram(driver, frames);
    auto window = waitForWindow(viewer, "^Kinetto");
    EXPECT_TRUE(window) << describe(viewer);
    if (!window) return 0;
    double peak = 0;
    EXPECT_TRUE(waitUntil([&] {
        peak = std::max(peak, privateMb(viewer));
        const DriverLog log = readDriverLog(viewer);
        sleepSeconds(0.02);
        return log.loadedMs && log.anchors.size() > wraps;
    })) << describe(viewer);
    requestClose(*window);
    EXPECT_EQ(waitForExit(viewer), 0) << describe(viewer);
    return peak;
}

}  // namespace

// With the cache held to 64 MB, 24 frames of 1080p (190 MB decoded) load and loop three times;
// the viewer's memory stays within what it takes for one such frame plus the 64 MB and an
// overhead of 96 MB (frames on the workers, the decoders' own buffers, the allocator's slack:
// 40 to 75 MB as measured). A cache that let the whole sequence in would need twice that.
TEST(CacheBudget, ASequenceThreeTimesTheUsersLimitLoopsWithinIt) {
    REQUIRE_DISPLAY();
    TempDir dir;
    std::vector<std::string> files;
    for (int i = 0; i < 3; ++i) {
        files.push_back(dir.file("frame_" + std::to_string(i) + ".png"));
        TestImage image = patternImage(1920, 1080);
        for (size_t p = 0; p < image.rgba.size(); p += 4)
            image.rgba[p] ^= static_cast<uint8_t>(i * 80);
        ASSERT_TRUE(writePng(files.back(), image, 3));
    }
    std::vector<std::string> sequence;  // every index its own cache entry
    for (int i = 0; i < 24; ++i) sequence.push_back(files[static_cast<size_t>(i) % files.size()]);

    setenv("KINETTO_DECODE_THREADS", "2", 1);
    const double oneFrame = peakPrivateMb({files[0]}, 0);
    setenv("KINETTO_CACHE_MB", "64", 1);
    const double looped = peakPrivateMb(sequence, 3);
    unsetenv("KINETTO_CACHE_MB");
    unsetenv("KINETTO_DECODE_THREADS");
    std::printf("private memory: %.0f MB for one frame, at most %.0f MB looping 24 under 64 MB\n",
                oneFrame, looped);
    // AddressSanitizer's allocator voids the figures: there the loop is checked to run and end.
    if (!kAddressSanitizer) EXPECT_LE(looped - oneFrame, 64 + 96);
}
