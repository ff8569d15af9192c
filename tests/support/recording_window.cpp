/*
 * Installs itself as gViewer.window and answers size queries with the last size set.
 */
#include "tests/support/recording_window.h"

#include "app/viewer_state.h"

RecordingWindow::RecordingWindow(WindowSize screen, ScreenArea workArea, FrameExtents frame,
                                 WindowSize client)
    : screen_(screen), workArea_(workArea), frame_(frame), size_(client) {
    gViewer.window = this;
}

RecordingWindow::~RecordingWindow() {
    // A window installed later stays in place when this one ends.
    if (gViewer.window == this) gViewer.window = nullptr;
}

void RecordingWindow::setSize(int32_t width, int32_t height) {
    size_ = {width, height};
    sizesSet.push_back(size_);
}
