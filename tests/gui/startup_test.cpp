// Start-up as a user meets it: with a path the window comes at once; without one the file
// dialog asks, and cancelling it ends the program before any window was shown.
#include <gtest/gtest.h>

#include "tests/support/fixtures.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_harness.h"

namespace {

const char* fileDialogTitle = "^Open File$";
const char* viewerTitle = "^(Kinetto|Open — .*)$";

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

}  // namespace

TEST(Startup, NoPathAndDialogCancelledExitsWithoutShowingTheWindow) {
    REQUIRE_DISPLAY();
    Process viewer = startViewer();
    auto dialog = waitForAnyWindow(fileDialogTitle);
    ASSERT_TRUE(dialog) << describe(viewer);
    EXPECT_TRUE(visibleWindows(viewerTitle).empty());

    pressKeys(*dialog, "Escape");
    std::optional<int> code = waitForExit(viewer);
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 0);
    std::string err = readStderr(viewer);
    EXPECT_TRUE(contains(err, "[NFD] Opening dialog...\n")) << err;
    EXPECT_TRUE(contains(err, "[NFD] result=2\n")) << err;
    EXPECT_FALSE(contains(err, "[NFD] selected")) << err;
}

TEST(Startup, NoPathAndFileTypedIntoDialogShowsTheCentredWindow) {
    REQUIRE_DISPLAY();
    TempDir dir;
    std::string image = dir.file("shot_0001.png");
    ASSERT_TRUE(writePng(image, patternImage(64, 48)));

    Process viewer = startViewer();
    auto dialog = waitForAnyWindow(fileDialogTitle);
    ASSERT_TRUE(dialog) << describe(viewer);
    ASSERT_TRUE(chooseFileInFileDialog(*dialog, image)) << readStderr(viewer);

    auto window = waitForWindow(viewer, viewerTitle);
    ASSERT_TRUE(window) << readStderr(viewer);
    // Without a window manager the frame is empty, so the outer size is the client size.
    expectCentredWindow(*window, 320, 322);
    EXPECT_TRUE(waitForAnyWindow(fileDialogTitle, 0.2) == std::nullopt) << "dialog left on screen";

    std::string err = readStderr(viewer);
    EXPECT_TRUE(contains(err, "[NFD] result=1\n")) << err;
    EXPECT_TRUE(contains(err, "[NFD] selected: " + image + "\n")) << err;
    requestClose(*window);
    EXPECT_EQ(waitForExit(viewer), 0);
}

TEST(Startup, WithPathTheWindowAppearsAtOnceAndClosingEndsWithZero) {
    REQUIRE_DISPLAY();
    TempDir dir;
    std::string image = dir.file("plate_010.png");
    ASSERT_TRUE(writePng(image, patternImage(32, 32)));

    Process viewer = startViewer({image});
    auto window = waitForWindow(viewer, viewerTitle);
    ASSERT_TRUE(window) << readStderr(viewer);
    EXPECT_TRUE(visibleWindows(fileDialogTitle).empty());
    EXPECT_EQ(waitForSize(*window, 320, 322).height, 322);

    requestClose(*window);
    std::optional<int> code = waitForExit(viewer);
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 0);
    EXPECT_FALSE(contains(readStderr(viewer), "[NFD]"));
}

// The file dialog used to open on GTK's "Recent" view, empty on a fresh account, so a user who
// started the viewer in the folder of the shots had to find that folder again. It opens in the
// working folder: a bare file name typed into it is a file of that folder.
TEST(Startup, FileDialogOpensInTheFolderTheViewerWasStartedIn) {
    REQUIRE_DISPLAY();
    TempDir dir;
    ASSERT_TRUE(writePng(dir.file("plate_0001.png"), patternImage(16, 16)));

    Process viewer = startProgram(
        "/bin/sh", {"-c", "cd \"$0\" && exec \"$1\"", dir.path, std::string(KINETTO_BINARY)});
    auto dialog = waitForAnyWindow(fileDialogTitle);
    ASSERT_TRUE(dialog) << describe(viewer);
    ASSERT_TRUE(chooseFileInFileDialog(*dialog, "plate_0001.png")) << readStderr(viewer);
    auto window = waitForWindow(viewer, viewerTitle);
    ASSERT_TRUE(window) << describe(viewer);
    std::string err = readStderr(viewer);
    EXPECT_TRUE(contains(err, "[NFD] selected: " + dir.file("plate_0001.png") + "\n")) << err;
    requestClose(*window);
    EXPECT_EQ(waitForExit(viewer), 0);
}
