// Test drivers and benchmarks start the real viewer more than once in one process: each start
// must be a fresh viewer, whatever the run before left behind in the viewer's record (the Open
// dialog's choices for the same path, the pointer, the panel's controls, the open sequence with
// its cache and workers, a folder watch) or in the shell's (a file dialog asked for, a window
// believed lost, errors held back).
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "app/activation.h"
#include "app/frames.h"
#include "app/input.h"
#include "app/input_codes.h"
#include "app/viewer_state.h"
#include "cache/decode_pool.h"
#include "shell/shell.h"
#include "shell/shell_state.h"
#include "tests/support/fixtures.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_harness.h"
#include "ui/open_dialog.h"

TEST(ViewerRestart, ASecondStartInTheProcessSeesNothingOfTheFirstRun) {
    REQUIRE_DISPLAY();
    TempDir dir;
    const std::string first = dir.file("shot_0001.png");
    for (const char* name : {"shot_0001.png", "shot_0002.png"})
        ASSERT_TRUE(writePng(dir.file(name), solidImage(8, 6, 10, 20, 30), 3));

    // A run that leaves something everywhere.
    ASSERT_TRUE(startViewer(first));
    ASSERT_TRUE(mainLoopTurn());  // the Open dialog for the path
    ASSERT_EQ(gViewer.openDialog.dialogPath, first);
    gViewer.openDialog.inputType = 1;
    gViewer.openDialog.stepChoice = 2;
    gViewer.openDialog.sizeChoice = 1;
    ASSERT_EQ(openSequence({true, 1, 1, 1, 2, first}), PathProblem::none);
    ASSERT_EQ(shownClip().frameCount, 2);
    handleMouseButton(input::buttonLeft, input::press, 5, 5, 1000, false);
    gViewer.pointer.cursorKnown = true;
    gViewer.controls.fpsChoiceIndex = 2;
    gViewer.controls.seekDragMode = SeekDragMode::OutPoint;
    gViewer.controls.sliders[3].dragging = true;
    gViewer.zoom = 4;
    gViewer.helpShown = true;
    gViewer.pixelReadout = true;
    gViewer.loopPlayback = false;
    writeFile(dir.file("shot_0003.png"), "written while open");
    for (int i = 0; i < 3000 && noticedFileCount(shownClip().runWatch) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(noticedFileCount(shownClip().runWatch), 1);
    // The loading pass over and the workers idle, so that the shutdown ends them rather than
    // the process.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (gViewer.loadingPass && std::chrono::steady_clock::now() < end)
        ASSERT_TRUE(mainLoopTurn());
    ASSERT_FALSE(gViewer.loadingPass);
    gShell.window->requestClose();
    ASSERT_EQ(shutDownViewer(), 0);
    // What a shutdown leaves as it was, or what a run cut short would leave.
    gShell.fileDialogRequested = true;
    gShell.fileDialogFolder = dir.path;
    gShell.windowLost = true;
    gShell.windowShown = true;
    gShell.renderInProgress = true;
    gShell.heldGlfwErrors = "[GLFW] from the run before\n";
    gViewer.openDialogActive = false;
    gViewer.pendingOpenPath = dir.file("elsewhere.png");

    ASSERT_TRUE(startViewer(first));
    const ViewerState fresh;
    const ViewerState& v = gViewer;
    EXPECT_EQ(v.window, gShell.window.get());
    EXPECT_TRUE(v.openDialogActive);
    EXPECT_EQ(v.pendingOpenPath, first);
    EXPECT_FALSE(gShell.fileDialogRequested) << "a path was given: no file dialog";
    EXPECT_EQ(gShell.fileDialogFolder, "");
    EXPECT_FALSE(gShell.windowLost);
    EXPECT_FALSE(gShell.windowShown);
    EXPECT_FALSE(gShell.renderInProgress);
    EXPECT_EQ(gShell.heldGlfwErrors, "");
    EXPECT_EQ(shownClip(v).frameCount, 0);
    EXPECT_TRUE(shownClip(v).framePaths.empty());
    EXPECT_TRUE(shownClip(v).cache.cacheEntries.empty());
    ASSERT_NE(clipDecodePool(shownClip()), nullptr) << "the second start has its workers";
    EXPECT_EQ(clipDecodePool(shownClip())->workerCount(), decodeWorkerCount());
    EXPECT_EQ(noticedFileCount(shownClip(v).runWatch), 0);
    EXPECT_FALSE(v.pointer.cursorKnown);
    EXPECT_EQ(v.pointer.lastClickTime, 0);
    EXPECT_EQ(v.controls.fpsChoiceIndex, fresh.controls.fpsChoiceIndex);
    EXPECT_EQ(v.controls.seekDragMode, SeekDragMode::None);
    for (const SliderDragState& slider : v.controls.sliders) EXPECT_FALSE(slider.dragging);
    EXPECT_EQ(v.zoom, fresh.zoom);
    EXPECT_FALSE(v.helpShown);
    EXPECT_FALSE(v.pixelReadout);
    EXPECT_TRUE(v.loopPlayback);

    // The Open dialog for the same path as before starts from its defaults, not the choices
    // the first run made there.
    ASSERT_TRUE(mainLoopTurn());
    OpenDialogState defaults;
    ASSERT_TRUE(setUpOpenDialog(defaults, first));
    EXPECT_EQ(v.openDialog.dialogPath, first);
    EXPECT_EQ(v.openDialog.inputType, defaults.inputType);
    EXPECT_EQ(v.openDialog.stepChoice, defaults.stepChoice);
    EXPECT_EQ(v.openDialog.sizeChoice, defaults.sizeChoice);
    EXPECT_EQ(v.openDialog.outPosition, defaults.outPosition);
    gShell.window->requestClose();
    EXPECT_FALSE(mainLoopTurn());
    EXPECT_EQ(shutDownViewer(), 0);
}
