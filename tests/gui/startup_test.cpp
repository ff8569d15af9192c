// Start-up as a user meets it: with a path the window comes at once; without one the file
// dialog asks, and cancelling it ends the program before any window was shown.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/fixtures.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_harness.h"

namespace {

const char* fileDialogTitle = "^Open File$";
const char* viewerTitle = "^(Kinetto|Open — .*)$";

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The viewer's own lines open with a bracketed subject ("[Decode] ..."); the libraries below it
// (GTK's settings store without a session bus) may write lines of theirs on a test machine.
bool holdsViewerLine(const std::string& err) {
    return err.rfind("[", 0) == 0 || contains(err, "\n[");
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
    // A cancelled dialog is nothing a user needs to be told of.
    EXPECT_FALSE(holdsViewerLine(readStderr(viewer))) << readStderr(viewer);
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

    // The Open dialog for the file chosen, and not a word on the standard error stream.
    auto window = waitForWindow(viewer, "^Open — shot_0001\\.png$");
    ASSERT_TRUE(window) << readStderr(viewer);
    // Without a window manager the frame is empty, so the outer size is the client size.
    expectCentredWindow(*window, 320, 322);
    EXPECT_TRUE(waitForAnyWindow(fileDialogTitle, 0.2) == std::nullopt) << "dialog left on screen";

    EXPECT_FALSE(holdsViewerLine(readStderr(viewer))) << readStderr(viewer);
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
    EXPECT_FALSE(holdsViewerLine(readStderr(viewer))) << readStderr(viewer);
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
    auto window = waitForWindow(viewer, "^Open — plate_0001\\.png$");
    ASSERT_TRUE(window) << describe(viewer);
    // The file was found there: the file dialog takes a name of no file too, but the Open
    // dialog accepts only a file that is there.
    pressKeys(*window, "Return");
    const std::string title = waitForTitle(*window, "^Kinetto — plate_");
    EXPECT_EQ(title.rfind("Kinetto — plate_", 0), 0u) << title << "\n" << describe(viewer);
    requestClose(*window);
    EXPECT_EQ(waitForExit(viewer), 0);
}

// A folder on the command line opens its first sequence by name; a folder without images asks in
// the file dialog, which starts there.
TEST(Startup, AFolderOpensItsFirstSequenceOrTheFileDialogThere) {
    REQUIRE_DISPLAY();
    TempDir dir;
    for (const char* name : {"shot_10.png", "shot_9.png", "z_1.png"})
        ASSERT_TRUE(writePng(dir.file(name), patternImage(16, 16)));
    Process viewer = startViewer({dir.path});
    auto window = waitForWindow(viewer, "^Open — shot_9\\.png$");
    ASSERT_TRUE(window) << describe(viewer);
    requestClose(*window);
    EXPECT_EQ(waitForExit(viewer), 0);

    TempDir empty;
    writeFile(empty.file("notes.txt"), "no image here");
    Process asking = startViewer({empty.path});
    auto dialog = waitForAnyWindow(fileDialogTitle);
    ASSERT_TRUE(dialog) << describe(asking);
    ASSERT_TRUE(chooseFileInFileDialog(*dialog, dir.file("z_1.png"))) << readStderr(asking);
    auto opened = waitForWindow(asking, "^Open — z_1\\.png$");
    ASSERT_TRUE(opened) << describe(asking);
    requestClose(*opened);
    EXPECT_EQ(waitForExit(asking), 0);
}

// The shell's state is one record set afresh at each start: a program that starts the viewer a
// second time (a test driver, a benchmark) finds nothing of the first run, and the first run's
// connection for watching its window was closed with it instead of left open.
TEST(Startup, ASecondStartInOneProcessLeavesNothingOpenOfTheFirst) {
    REQUIRE_DISPLAY();
    TempDir dir;
    const std::string image = dir.file("still_0001.png");
    ASSERT_TRUE(writePng(image, solidImage(16, 16, 40, 80, 120)));
    Process driver =
        startProgram(std::string(KINETTO_BUILD_DIR) + "/tests/restart_driver", {image});
    std::optional<int> code = waitForExit(driver);
    ASSERT_TRUE(code) << describe(driver);
    ASSERT_EQ(*code, 0) << describe(driver);

    std::ifstream out(driver.stdoutPath);
    long descriptors[2] = {-1, -1};
    int destroyed[2] = {-1, -1};
    for (int run = 1; run <= 2; ++run) {
        int reported = 0;
        std::string line;
        ASSERT_TRUE(std::getline(out, line)) << describe(driver);
        ASSERT_EQ(std::sscanf(line.c_str(), "run=%d openDescriptors=%ld destroyedAtStart=%d",
                              &reported, &descriptors[run - 1], &destroyed[run - 1]),
                  3)
            << line;
    }
    EXPECT_EQ(descriptors[1], descriptors[0]) << "the second run left more open than the first";
    EXPECT_EQ(destroyed[0], 0);
    EXPECT_EQ(destroyed[1], 0);
}
