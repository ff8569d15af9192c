// The window and the display under faults, as a desktop may throw them at the viewer: its
// window destroyed by another program, the display server gone, a new viewer started the
// moment the last one quit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/patterns.h"
#include "tests/support/temp_dir.h"
#include "tests/support/viewer_session.h"
#include "tests/support/window_harness.h"
#include "tests/support/xdnd_source.h"

namespace {

const std::string dash = "\xE2\x80\x94";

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

}  // namespace

// Another program destroying the window (xdotool windowclose) left the viewer running for good,
// or stopped it on the GUI's assertion of a negative display size with a core dump: GLFW
// ignores the destruction and reads made-up sizes from the window that is gone. In the Open
// dialog, during the loading pass and at rest, the viewer now ends as the close box ends it.
TEST(DisplayFaults, AWindowDestroyedByAnotherProgramEndsTheViewerCleanly) {
    REQUIRE_DISPLAY();
    TempDir dir;
    std::vector<std::string> small = writeSolidSequence(dir.file("s"), "s_", 3);
    std::vector<std::string> large = writeSolidSequence(dir.file("l"), "l_", 40, 1920, 1080);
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
    std::vector<std::string> frames = writeSolidSequence(dir.path, "f_", 30, 1280, 720);
    Process viewer = startViewer({frames[0]});
    auto window = startAndAccept(viewer, "f_", 30);
    setenv("DISPLAY", before.c_str(), 1);
    ASSERT_TRUE(window) << describe(viewer);

    killProcess(server);
    EXPECT_EQ(waitForExit(viewer), 1) << describe(viewer);
    std::string errors = readStderr(viewer);
    EXPECT_TRUE(matchesWhole(errors, "\\[GLFW\\] Lost the connection to the display :\\d+\n"))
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
    std::vector<std::string> first = writeSolidSequence(dir.file("a"), "a_", 2);
    std::vector<std::string> dropped = writeSolidSequence(dir.file("b"), "b_", 2);
    for (int round = 1; round <= 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Process viewer = startProgramOnce(KINETTO_BINARY, {first[0]});
        auto window = startAndAccept(viewer, "a_", 2);
        ASSERT_TRUE(window) << describe(viewer);
        pressKeys(*window, "space");
        ASSERT_TRUE(dropUris(*window, {fileUri(dropped[0])}, 100, 100)) << describe(viewer);
        waitForTitle(*window, "^Open " + dash + " b_0001\\.png$");
        pressQuitKeys(*window, "ctrl+q", KeyRoute::typed);
        ASSERT_EQ(waitForExit(viewer), 0) << describe(viewer);
    }
}
