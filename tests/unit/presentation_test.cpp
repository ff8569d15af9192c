// The picture as the viewer's core describes it to the renderer, without a display: what the
// area above the panel shows, the scale and pan it is drawn with, and which pixels it is, from
// which the renderer decides whether to upload them again.
#include "app/presentation.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/frames.h"
#include "app/viewer_state.h"
#include "cache/frame_cache.h"
#include "tests/support/recording_window.h"

namespace {

FrameImage solidFrame(int32_t width, int32_t height) {
    FrameImage frame;
    frame.pixels = ByteBuffer(std::vector<uint8_t>(static_cast<size_t>(width) * height * 4, 90));
    frame.width = width;
    frame.height = height;
    frame.valid = true;
    return frame;
}

// `frames` cached as if decoded; frame 0 gives the reference size when it is valid.
void openFrames(std::vector<FrameImage> frames) {
    ViewerState& v = gViewer;
    shownClip(v).framePaths.assign(frames.size(), "/nonexistent/presented.png");
    shownClip(v).frameCount = static_cast<int32_t>(frames.size());
    v.currentFrame = 0;
    v.outFrame = shownClip(v).frameCount - 1;
    if (frames[0].valid) {
        shownClip(v).nativeWidth = frames[0].width;
        shownClip(v).nativeHeight = frames[0].height;
    }
    for (size_t i = 0; i < frames.size(); ++i)
        storeFrame(shownClip(v).cache, static_cast<int32_t>(i), std::move(frames[i]), false);
}

struct Presentation : testing::Test {
    void SetUp() override { gViewer = ViewerState(); }
    void TearDown() override {
        clearFrameCache(shownClip());
        gViewer = ViewerState();
    }
};

}  // namespace

TEST_F(Presentation, AFrameIsDescribedWithItsLayoutLookAndIdentity) {
    RecordingWindow window({1920, 1080}, {0, 0, 1920, 1080}, {0, 0, 0, 0}, {400, 312});
    std::vector<FrameImage> frames;
    frames.push_back(solidFrame(200, 100));
    frames.push_back(solidFrame(200, 100));
    openFrames(std::move(frames));
    gViewer.look.gamma = 2.2f;
    gViewer.panX = 5000;  // more than the picture can move: the layout clamps it
    gViewer.presentRequested = true;

    const PictureToDraw picture = describeCurrentPicture();
    EXPECT_EQ(gViewer.panX, 5000) << "describing changes nothing";
    notePictureDescribed(picture);
    EXPECT_FALSE(gViewer.presentRequested) << "the request is answered";
    ASSERT_EQ(picture.content, PictureContent::frame);
    EXPECT_EQ(picture.pictures[0].frame, getFrame(shownClip(), 0));
    EXPECT_TRUE(picture.look == gViewer.look);
    EXPECT_EQ(picture.panelPixels, 112);
    EXPECT_EQ(picture.pictures[0].layout.areaHeight, 200);
    EXPECT_EQ(picture.pictures[0].layout.drawWidth, 200);  // never enlarged at zoom 1
    EXPECT_EQ(gViewer.panX, 0) << "the clamped pan is the viewer's pan";
    EXPECT_EQ(gViewer.displayScale, 1);

    // The same frame unchanged is the same pixels; another frame, or the same index stored
    // again (a reload), is not.
    EXPECT_TRUE(describeCurrentPicture().pictures[0].identity == picture.pictures[0].identity);
    gViewer.currentFrame = 1;
    const PictureIdentity second = describeCurrentPicture().pictures[0].identity;
    EXPECT_FALSE(second == picture.pictures[0].identity);
    storeFrame(shownClip().cache, 1, solidFrame(200, 100), false);
    EXPECT_FALSE(describeCurrentPicture().pictures[0].identity == second);
}

TEST_F(Presentation, WhatTheAreaShowsWithoutAFrameToDraw) {
    RecordingWindow window({1920, 1080}, {0, 0, 1920, 1080}, {0, 0, 0, 0}, {400, 312});
    EXPECT_EQ(describeCurrentPicture().content, PictureContent::none) << "no sequence";

    // A frame that failed to decode still owns the area: black, above the panel.
    std::vector<FrameImage> frames;
    frames.push_back(solidFrame(200, 100));
    frames.push_back(FrameImage());
    openFrames(std::move(frames));
    gViewer.currentFrame = 1;
    const PictureToDraw failed = describeCurrentPicture();
    EXPECT_EQ(failed.content, PictureContent::black);
    EXPECT_EQ(failed.panelPixels, 112);
    EXPECT_EQ(failed.framebufferWidth, 400);
    EXPECT_EQ(failed.framebufferHeight, 312);

    // No room above the panel: nothing to draw, and the pan stays as it was.
    gViewer.currentFrame = 0;
    gViewer.panX = 30;
    window.setSize(400, 112);
    EXPECT_EQ(describeCurrentPicture().content, PictureContent::none);
    EXPECT_EQ(gViewer.panX, 30);
}
