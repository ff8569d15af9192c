// The viewer alive while the file dialog is up: Browse… in the Open dialog used to run the file
// dialog inside the viewer's own turn, and until it closed the viewer's window drew nothing and
// Ctrl+Q, in either window, did nothing (the viewer quit the moment the file dialog closed).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/fixtures.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_harness.h"

namespace {

const std::string dash = "\xE2\x80\x94";
const char* fileDialogTitle = "^Open File$";
// The Open dialog's Browse button, in its 320 x 322 window.
constexpr int browseX = 235, browseY = 20;
// Well past the fraction of a second a quit takes; a test on a loaded machine relies on no less
// (bench/quit_bench measures it).
constexpr double quitBoundSeconds = 5;

void moveWindow(WindowId window, int x, int y) {
    const std::string command = "xdotool windowmove " + std::to_string(window) + " " +
                                std::to_string(x) + " " + std::to_string(y) + " 2>/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0);
}

bool samePixel(Screenshot::Rgb a, Screenshot::Rgb b) {
    return std::abs(a.r - b.r) <= 2 && std::abs(a.g - b.g) <= 2 && std::abs(a.b - b.b) <= 2;
}

// The screen: a window's own picture leaves out what covers it.
WindowId rootWindow() {
    std::string text;
    if (FILE* pipe = popen("xwininfo -root 2>/dev/null", "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
        pclose(pipe);
    }
    const size_t at = text.find("Window id: ");
    return at == std::string::npos ? 0 : std::stoul(text.substr(at + 11), nullptr, 16);
}

// The colours on screen at nine points of the window's area: its middle and around it.
std::vector<Screenshot::Rgb> shownOver(const Geometry& area) {
    const Screenshot screen = screenshot(rootWindow());
    std::vector<Screenshot::Rgb> points;
    if (!screen.valid()) return points;
    for (int qx = 1; qx <= 3; ++qx)
        for (int qy = 1; qy <= 3; ++qy)
            points.push_back(
                screen.at(area.x + area.width * qx / 4, area.y + area.height * qy / 4));
    return points;
}

bool same(const std::vector<Screenshot::Rgb>& a, const std::vector<Screenshot::Rgb>& b) {
    if (a.size() != b.size() || a.empty()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!samePixel(a[i], b[i])) return false;
    return true;
}

}  // namespace

TEST(FileDialog, TheViewerRedrawsAndQuitsWhileItIsUp) {
    REQUIRE_DISPLAY();
    TempDir dir;
    const std::string image = dir.file("plate_0001.png");
    ASSERT_TRUE(writePng(image, patternImage(64, 48)));

    enum class QuitFrom { viewer, fileDialog };
    for (QuitFrom from : {QuitFrom::viewer, QuitFrom::fileDialog}) {
        SCOPED_TRACE(from == QuitFrom::viewer ? "Ctrl+Q in the viewer's window"
                                              : "Ctrl+Q in the file dialog");
        Process viewer = startViewer({image});
        auto window = waitForWindow(viewer, "^Open " + dash + " plate_0001\\.png$");
        ASSERT_TRUE(window) << describe(viewer);
        waitForSize(*window, 320, 322);
        // The pointer off the window, so that no control is drawn hovered.
        const Geometry at = windowGeometry(*window);
        movePointerTo(*window, at.width + 60, at.height / 2);
        std::vector<Screenshot::Rgb> before;
        ASSERT_TRUE(waitUntil([&] {
            std::vector<Screenshot::Rgb> now = shownOver(at);
            const bool settled = same(now, before);
            before = now;
            return settled;
        }));
        clickAt(*window, browseX, browseY);
        movePointerTo(*window, at.width + 60, at.height / 2);
        auto dialog = waitForAnyWindow(fileDialogTitle);
        ASSERT_TRUE(dialog) << describe(viewer);

        if (from == QuitFrom::viewer) {
            // The file dialog put over the window and taken away again: the window shows the
            // Open dialog again, drawn anew, as the server keeps nothing of what was covered.
            moveWindow(*dialog, at.x, at.y);
            EXPECT_TRUE(waitUntil([&] { return !same(shownOver(at), before); }))
                << "the file dialog never covered the window";
            moveWindow(*dialog, at.x + at.width + 100, at.y);
            EXPECT_TRUE(waitUntil([&] { return same(shownOver(at), before); }))
                << "the window was not drawn again beside the file dialog";
        }

        pressQuitKeys(from == QuitFrom::viewer ? *window : *dialog, "ctrl+q",
                      from == QuitFrom::viewer ? KeyRoute::toWindow : KeyRoute::typed);
        EXPECT_EQ(waitForExit(viewer, quitBoundSeconds), 0) << describe(viewer);
        EXPECT_TRUE(visibleWindows(fileDialogTitle).empty()) << "the file dialog outlived it";
    }
}
