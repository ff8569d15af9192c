// Many activations in one process, as a day of checking renders brings them: memory comes
// back, and no thread or descriptor is left behind. Its memory figures count only outside
// AddressSanitizer, so the Release build runs it too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/patterns.h"
#include "tests/support/sanitizers.h"
#include "tests/support/temp_dir.h"
#include "tests/support/viewer_session.h"
#include "tests/support/window_harness.h"
#include "tests/support/xdnd_source.h"

namespace {

const std::string dash = "\xE2\x80\x94";

struct ProcessFigures {
    long residentKb = 0, privateKb = 0;
    int threads = 0, descriptors = 0;
};

// From /proc: resident and private memory (smaps_rollup), threads and open descriptors.
ProcessFigures figuresOf(const Process& process) {
    ProcessFigures f;
    const std::string dir = "/proc/" + std::to_string(process.pid);
    std::ifstream rollup(dir + "/smaps_rollup");
    std::string line;
    while (std::getline(rollup, line)) {
        std::istringstream in(line);
        std::string key;
        long kb = 0;
        in >> key >> kb;
        if (key == "Rss:") f.residentKb = kb;
        if (key == "Private_Clean:" || key == "Private_Dirty:") f.privateKb += kb;
    }
    std::ifstream status(dir + "/status");
    while (std::getline(status, line))
        if (line.rfind("Threads:", 0) == 0) f.threads = std::stoi(line.substr(8));
    for (auto& entry : std::filesystem::directory_iterator(dir + "/fd")) {
        (void)entry;
        ++f.descriptors;
    }
    return f;
}

// The figures once the private memory holds still (within 1 MB over 0.2 s), at most 3 s on: on
// a busy machine the six frames may still be decoding when the title changes, and a frame in
// flight counted in one round and not in another is no leak.
ProcessFigures settledFiguresOf(const Process& process) {
    ProcessFigures last = figuresOf(process);
    for (int i = 0; i < 15; ++i) {
        sleepSeconds(0.2);
        const ProcessFigures now = figuresOf(process);
        if (std::labs(now.privateKb - last.privateKb) < 1024) return now;
        last = now;
    }
    return last;
}

}  // namespace

// Twenty activations by drop and Return in one process: memory comes back to where it was,
// and no thread or descriptor is left behind. The allocator's swings make a fitted line
// meaningless, so the lowest figures of the first and the last five are compared.
TEST(ActivationSoak, TwentyActivationsInOneProcessLeaveNothingBehind) {
    REQUIRE_DISPLAY();
    TempDir dir;
    std::vector<std::vector<std::string>> sequences;
    for (int s = 0; s < 2; ++s)
        sequences.push_back(writeSolidSequence(dir.file("q" + std::to_string(s)),
                                               "q" + std::to_string(s) + "_", 6, 1280, 720));
    Process viewer = startViewer({sequences[0][0]});
    auto window = startAndAccept(viewer, "q0_", 6);
    ASSERT_TRUE(window) << describe(viewer);
    std::vector<ProcessFigures> figures;
    for (int round = 1; round <= 20; ++round) {
        SCOPED_TRACE("activation " + std::to_string(round));
        const std::string prefix = "q" + std::to_string(round % 2) + "_";
        ASSERT_TRUE(dropUris(*window, {fileUri(sequences[round % 2][0])}, 200, 200));
        waitForTitle(*window, "^Open " + dash + " " + prefix + "0001\\.png$");
        pressKeys(*window, "Return");
        // Loaded and playing: the title shows the pattern while playing.
        std::string title = sequenceTitle(prefix, 6);
        ASSERT_TRUE(matchesWhole(waitForTitle(*window, title), title));
        sleepSeconds(0.3);  // the loading pass of six frames is over on a quiet machine
        figures.push_back(settledFiguresOf(viewer));
    }
    auto lowest = [&](size_t from, long ProcessFigures::*field) {
        long low = figures[from].*field;
        for (size_t i = from; i < from + 5; ++i) low = std::min(low, figures[i].*field);
        return low;
    };
    // AddressSanitizer holds freed blocks back in its quarantine (a quarter of a gigabyte), so
    // under it memory only grows: there the threads and descriptors are what is checked.
    for (auto field : {&ProcessFigures::residentKb, &ProcessFigures::privateKb}) {
        if (kAddressSanitizer) break;
        long first = lowest(0, field), last = lowest(figures.size() - 5, field);
        std::printf("[soak] %s: lowest of the first five %ld kB, of the last five %ld kB\n",
                    field == &ProcessFigures::residentKb ? "resident" : "private", first, last);
        EXPECT_LE(last, first + first / 10 + 8 * 1024)
            << "first five " << first << " kB, last five " << last << " kB";
    }
    std::printf("[soak] threads %d -> %d, descriptors %d -> %d\n", figures.front().threads,
                figures.back().threads, figures.front().descriptors, figures.back().descriptors);
    EXPECT_EQ(figures.back().threads, figures.front().threads);
    EXPECT_EQ(figures.back().descriptors, figures.front().descriptors);
    requestClose(*window);
    EXPECT_EQ(waitForExit(viewer), 0) << describe(viewer);
}
