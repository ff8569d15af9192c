// Everything the viewer keeps from one turn to the next is in its one state record: a fresh
// record is a fresh viewer, whatever the run before left behind (the Open dialog's choices, the
// pointer, the panel's controls, cached frames with their decode workers, a folder watch).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "app/activation.h"
#include "app/frames.h"
#include "app/input.h"
#include "app/input_codes.h"
#include "app/viewer_state.h"
#include "tests/support/fixtures.h"
#include "tests/support/recording_window.h"
#include "tests/support/temp_dir.h"
#include "ui/open_dialog.h"

TEST(ViewerReset, AFreshStateRecordKeepsNothingOfTheRunBefore) {
    TempDir dir;
    const std::string first = dir.file("shot_0001.png");
    for (const char* name : {"shot_0001.png", "shot_0002.png"})
        ASSERT_TRUE(writePng(dir.file(name), solidImage(8, 6, 10, 20, 30), 3));

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run + 1));
        gViewer = ViewerState();
        const ViewerState& v = gViewer;
        EXPECT_TRUE(setUpOpenDialog(gViewer.openDialog, first))
            << "the dialog kept the choices it made for this path before";
        EXPECT_FALSE(v.pointer.cursorKnown);
        EXPECT_EQ(v.pointer.lastClickTime, 0);
        EXPECT_EQ(v.controls.fpsChoiceIndex, ViewerState().controls.fpsChoiceIndex);
        EXPECT_EQ(v.controls.seekDragMode, SeekDragMode::None);
        for (const SliderDragState& slider : v.controls.sliders) EXPECT_FALSE(slider.dragging);
        EXPECT_TRUE(shownClip(v).cache.cacheEntries.empty());
        EXPECT_EQ(shownClip(v).cache.decodePool, nullptr);
        EXPECT_EQ(noticedFileCount(shownClip(v).runWatch), 0);
        EXPECT_EQ(v.window, nullptr);

        // A run that leaves something everywhere.
        RecordingWindow window({1920, 1080}, {0, 0, 1920, 1080}, {0, 0, 0, 0});
        startDecodePool(shownClip(), DecodeWorkersSetup{1, decodeFrame, nullptr});
        gViewer.openDialog.inputType = 1;
        gViewer.openDialog.stepChoice = 2;
        openSequence({true, 1, 1, 1, 2, first});
        ASSERT_EQ(shownClip(v).frameCount, 2);
        handleMouseButton(input::buttonLeft, input::press, 5, 5, 1000, false);
        gViewer.pointer.cursorKnown = true;
        gViewer.controls.fpsChoiceIndex = 2;
        gViewer.controls.seekDragMode = SeekDragMode::OutPoint;
        gViewer.controls.sliders[3].dragging = true;
        writeFile(dir.file("shot_0003.png"), "written while open");
        for (int i = 0; i < 200 && noticedFileCount(shownClip(v).runWatch) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(noticedFileCount(shownClip(v).runWatch), 1);
        std::remove(dir.file("shot_0003.png").c_str());
    }
    gViewer = ViewerState();
}
