// The window and the display under faults, as a desktop may throw them at the viewer: its
// window destroyed by another program, the display server gone, a new viewer started the
// moment the last one quit, and many activations in one process.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/fixtures.h"
#include "tests/support/sanitizers.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_harness.h"
#include "tests/support/xdnd_source.h"

namespace {

const std::string dash = "\xE2\x80\x94";

// prefix0001.png ... in `folder`, `count` small frames; their paths.
std::vector<std::string> writeSequence(const std::string& folder, const std::string& prefix,
                                       int count, int width = 320, int height = 200) {
    std::filesystem::create_directories(folder);
    std::vector<std::string> paths;
    for (int i = 1; i <= count; ++i) {
        char number[16];
        std::snprintf(number, sizeof number, "%04d", i);
        paths.push_back(folder + "/" + prefix + number + ".png");
        EXPECT_TRUE(writePng(paths.back(), solidImage(width, height, 200,
                                                      static_cast<uint8_t>(20 * i), 40)));
    }
    return paths;
}

std::string titleFor(const std::string& prefix, int count) {
    return "^Kinetto " + dash + " " + prefix + "(####|\\d{4})\\.png / " + std::to_string(count) +
           "f$";
}

// Starts the viewer on `first` and accepts its Open dialog; the window once the sequence plays.
std::optional<WindowId> startAndAccept(Process& viewer, const std::string& prefix, int count) {
    auto window = waitForWindow(viewer, "^Open " + dash + " " + prefix + "0001\\.png$");
    if (!window) return std::nullopt;
    pressKeys(*window, "Return");
    std::string title = titleFor(prefix, count);
    if (!std::regex_match(waitForTitle(*window, title), std::regex(title))) return std::nullopt;
    return window;
}

// Destroys the window as `xdotool windowclose` does: no request to close, the window is gone.
void destroyWindow(WindowId window) {
    std::string command = "xdotool windowclose " + std::to_string(window) + " 2>/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0);
}

void expectCleanEnd(Process& viewer, int code) {
    EXPECT_EQ(waitForExit(viewer), code) << describe(viewer);
    std::string errors = readStderr(viewer);
    EXPECT_EQ(errors.find("Assertion"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("X Error"), std::string::npos) << errors;
}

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

}  // namespace

// Another program destroying the window (xdotool windowclose) left the viewer running for good,
// or stopped it on the GUI's assertion of a negative display size with a core dump: GLFW
// ignores the destruction and reads made-up sizes from the window that is gone. In the Open
// dialog, during the loading pass and at rest, the viewer now ends as the close box ends it.
TEST(DisplayFaults, AWindowDestroyedByAnotherProgramEndsTheViewerCleanly) {
    REQUIRE_DISPLAY();
    TempDir dir;
    std::vector<std::string> small = writeSequence(dir.file("s"), "s_", 3);
    std::vector<std::string> large = writeSequence(dir.file("l"), "l_", 40, 1920, 1080);
    for (const char* when : {"dialog", "loading", "rest"}) {
        SCOPED_TRACE(when);
        const bool loading = std::string(when) == "loading";
        Process viewer = startViewer({loading ? large[0] : small[0]});
        std::optional<WindowId> window;
        if (std::string(when) == "dialog") {
            window = waitForWindow(viewer, "^Open");
        } else {
            window = startAndAccept(viewer, loading ? "l_" : "s_", loading ? 40 : 3);
            if (window && !loading) pressKeys(*window, "space");  // paused: the loop sleeps
        }
        ASSERT_TRUE(window) << describe(viewer);
        destroyWindow(*window);
        expectCleanEnd(viewer, 0);
    }
}

// The display server going away ended the viewer through Xlib's own handler: several lines,
// then the exit handlers ran while decode workers could still be decoding.
TEST(DisplayFaults, ALostDisplayEndsTheViewerWithOneLineAndCodeOne) {
    REQUIRE_DISPLAY();
    int number = 700 + static_cast<int>(getpid() % 200);
    while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number))) ++number;
    const std::string name = ":" + std::to_string(number);
    Process server =
        startProgram("/usr/bin/Xvfb", {name, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
    ASSERT_TRUE(waitUntil(
        [&] { return std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number)); }));
    const std::string before = std::getenv("DISPLAY");
    setenv("DISPLAY", name.c_str(), 1);
    TempDir dir;
    std::vector<std::string> frames = writeSequence(dir.path, "f_", 30, 1280, 720);
    Process viewer = startViewer({frames[0]});
    auto window = startAndAccept(viewer, "f_", 30);
    setenv("DISPLAY", before.c_str(), 1);
    ASSERT_TRUE(window) << describe(viewer);

    killProcess(server);
    EXPECT_EQ(waitForExit(viewer), 1) << describe(viewer);
    std::string errors = readStderr(viewer);
    EXPECT_TRUE(std::regex_match(errors, std::regex("\\[GLFW\\] Lost the connection to the display "
                                                    ":\\d+\n")))
        << errors;
}

// A viewer started right after another quit from its Open dialog (a sequence paused, a file
// dropped, Ctrl+Q in the dialog) failed to start: "Failed to open display". The display server
// starts afresh when its last client leaves and turns away whoever connects meanwhile; the
// viewer now tries again for a moment. Twenty times in a row, each new viewer opens its window
// at its first start.
TEST(DisplayFaults, AViewerStartsEveryTimeRightAfterAnotherQuit) {
    REQUIRE_DISPLAY();
    TempDir dir;
    std::vector<std::string> first = writeSequence(dir.file("a"), "a_", 2);
    std::vector<std::string> dropped = writeSequence(dir.file("b"), "b_", 2);
    for (int round = 1; round <= 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Process viewer = startProgramOnce(KINETTO_BINARY, {first[0]});
        auto window = startAndAccept(viewer, "a_", 2);
        ASSERT_TRUE(window) << describe(viewer);
        pressKeys(*window, "space");
        ASSERT_TRUE(dropUris(*window, {fileUri(dropped[0])}, 100, 100)) << describe(viewer);
        waitForTitle(*window, "^Open " + dash + " b_0001\\.png$");
        pressKeys(*window, "ctrl+q");
        ASSERT_EQ(waitForExit(viewer), 0) << describe(viewer);
    }
}

// Twenty activations by drop and Return in one process: memory comes back to where it was,
// and no thread or descriptor is left behind. The allocator's swings make a fitted line
// meaningless, so the lowest figures of the first and the last five are compared.
TEST(DisplayFaults, TwentyActivationsInOneProcessLeaveNothingBehind) {
    REQUIRE_DISPLAY();
    TempDir dir;
    std::vector<std::vector<std::string>> sequences;
    for (int s = 0; s < 2; ++s)
        sequences.push_back(writeSequence(dir.file("q" + std::to_string(s)),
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
        std::string title = titleFor(prefix, 6);
        ASSERT_TRUE(std::regex_match(waitForTitle(*window, title), std::regex(title)));
        sleepSeconds(0.3);  // the loading pass of six frames is over
        figures.push_back(figuresOf(viewer));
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
        EXPECT_LE(last, first + first / 10 + 8 * 1024) << "first five " << first << " kB, last five "
                                                       << last << " kB";
    }
    std::printf("[soak] threads %d -> %d, descriptors %d -> %d\n", figures.front().threads,
                figures.back().threads, figures.front().descriptors, figures.back().descriptors);
    EXPECT_EQ(figures.back().threads, figures.front().threads);
    EXPECT_EQ(figures.back().descriptors, figures.front().descriptors);
    requestClose(*window);
    EXPECT_EQ(waitForExit(viewer), 0) << describe(viewer);
}
