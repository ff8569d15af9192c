// Two versions put together on the real GL: each way of showing A and B, under a zoom and a
// pan, read back pixel by pixel; the wipe's divider on a picture pixel, the difference the right
// way up, and one look for both.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/compare.h"
#include "app/frames.h"
#include "app/presentation.h"
#include "app/viewer_state.h"
#include "render/gpu.h"
#include "shell/frame_render.h"
#include "tests/support/gl_window.h"
#include "tests/support/window_harness.h"

namespace {

constexpr int frameWidth = 40, frameHeight = 20;

// A frame whose top half is `top` and bottom half `bottom`: upside down shows at once.
FrameImage halves(RgbaPixel top, RgbaPixel bottom) {
    TestImage image{frameWidth, frameHeight,
                    std::vector<uint8_t>(static_cast<size_t>(frameWidth) * frameHeight * 4)};
    for (int y = 0; y < frameHeight; ++y)
        for (int x = 0; x < frameWidth; ++x) {
            const RgbaPixel& c = y < frameHeight / 2 ? top : bottom;
            uint8_t* p = image.at(x, y);
            p[0] = static_cast<uint8_t>(c.r);
            p[1] = static_cast<uint8_t>(c.g);
            p[2] = static_cast<uint8_t>(c.b);
            p[3] = static_cast<uint8_t>(c.a);
        }
    return frameFrom(image);
}

// B as if its frames had been decoded, matched with A's by position (no file numbers).
void openCachedFramesAsB(std::vector<FrameImage> frames) {
    Clip& b = clipB(gViewer);
    clearFrameCache(b);
    b.framePaths.assign(frames.size(), std::string("/nonexistent/b-cached-by-the-test.png"));
    b.frameCount = static_cast<int32_t>(frames.size());
    b.serial = 7777;
    b.nativeWidth = frames[0].width;
    b.nativeHeight = frames[0].height;
    for (size_t i = 0; i < frames.size(); ++i)
        storeFrame(b.cache, static_cast<int32_t>(i), std::move(frames[i]), false);
    rematchCompareFrames(gViewer);
}

const RgbaPixel aTop{200, 0, 0, 255}, aBottom{0, 200, 0, 255};
const RgbaPixel bTop{100, 0, 0, 255}, bBottom{0, 100, 0, 255};

class ComparedPictures : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_DISPLAY();
        gViewer = ViewerState();
        window = std::make_unique<TestGlWindow>(400, 250);
        ASSERT_TRUE(window->ready) << "no OpenGL 3.3 core context";
        std::vector<FrameImage> a;
        a.push_back(halves(aTop, aBottom));
        openCachedFrames(std::move(a));
        std::vector<FrameImage> b;
        b.push_back(halves(bTop, bBottom));
        openCachedFramesAsB(std::move(b));
        ASSERT_TRUE(compareOpen(gViewer));
        gViewer.zoom = 2;
        gViewer.panX = 24;
        gViewer.panY = -6;
    }
    void TearDown() override {
        window.reset();
        gViewer = ViewerState();
    }

    // Draws the picture as the viewer would, and keeps the description it drew.
    void draw() {
        window->fill(1, 0, 1);
        drawCurrentFrame(window->gpu);
        drawn = describeCurrentPicture();
        ASSERT_EQ(drawn.content, PictureContent::frame);
    }
    // The pixel at (u, v) across picture `which` (0 A, 1 B) as drawn: 0 at its left and top.
    RgbaPixel at(size_t which, float u, float v) const {
        const PresentLayout& l = drawn.pictures[which].layout;
        int fbWidth = 0, fbHeight = 0;
        (void)window->readBack(fbWidth, fbHeight);
        const float top =
            static_cast<float>(fbHeight - drawn.panelPixels) - (l.imageBottom + l.drawHeight);
        return window->pixel(static_cast<int>(l.imageLeft + u * l.drawWidth),
                             static_cast<int>(top + v * l.drawHeight));
    }

    std::unique_ptr<TestGlWindow> window;
    PictureToDraw drawn;
};

void expectColour(RgbaPixel got, RgbaPixel want, const char* what) {
    EXPECT_NEAR(got.r, want.r, 1) << what;
    EXPECT_NEAR(got.g, want.g, 1) << what;
    EXPECT_NEAR(got.b, want.b, 1) << what;
}

}  // namespace

// A/B draws one of them; Tab switches without an upload: both frames stay on their textures.
TEST_F(ComparedPictures, FlipShowsOneAndTabMovesNoPixels) {
    gViewer.compare.mode = CompareMode::flip;
    draw();
    expectColour(at(0, 0.5f, 0.25f), aTop, "A shown");
    expectColour(at(0, 0.5f, 0.75f), aBottom, "A's bottom");
    const PictureIdentity aHeld = window->gpu.pictures[0].uploaded;
    const PictureIdentity bHeld = window->gpu.pictures[1].uploaded;
    EXPECT_EQ(bHeld.clip, 7777u) << "B is on its texture before it is shown";
    gViewer.compare.showingB = true;
    draw();
    expectColour(at(0, 0.5f, 0.25f), bTop, "B shown");
    expectColour(at(0, 0.5f, 0.75f), bBottom, "B's bottom");
    EXPECT_TRUE(window->gpu.pictures[0].uploaded == aHeld);
    EXPECT_TRUE(window->gpu.pictures[1].uploaded == bHeld);
}

// The divider is a place on the picture: zooming and panning carry it with the picture.
TEST_F(ComparedPictures, WipeDividerStaysOnThePicturePixel) {
    gViewer.compare.mode = CompareMode::wipe;
    gViewer.compare.wipeAt = 0.25f;
    draw();
    expectColour(at(0, 0.15f, 0.25f), aTop, "left of the divider: A");
    expectColour(at(0, 0.35f, 0.25f), bTop, "right of it: B");
    expectColour(at(0, 0.9f, 0.75f), bBottom, "B the right way up");
    gViewer.zoom = 3;
    gViewer.panX = -40;
    draw();
    expectColour(at(0, 0.2f, 0.25f), aTop, "zoomed and panned: still A left of a quarter");
    expectColour(at(0, 0.3f, 0.25f), bTop, "and B right of it");
    // Outside the picture the area stays black.
    const PresentLayout& l = drawn.pictures[0].layout;
    const RgbaPixel outside = window->pixel(static_cast<int>(l.imageLeft + l.drawWidth + 4), 10);
    if (l.imageLeft + l.drawWidth + 4 < 400) EXPECT_EQ(outside.r + outside.g + outside.b, 0);
}

TEST_F(ComparedPictures, SideBySideOneZoomAndPanForBoth) {
    gViewer.compare.mode = CompareMode::sideBySide;
    gViewer.zoom = 1;
    gViewer.panX = 6;
    gViewer.panY = 0;
    draw();
    const PresentLayout& a = drawn.pictures[0].layout;
    const PresentLayout& b = drawn.pictures[1].layout;
    EXPECT_FLOAT_EQ(b.imageLeft - a.imageLeft, 200) << "B the half area's width right of A";
    EXPECT_FLOAT_EQ(a.drawWidth, b.drawWidth);
    expectColour(at(0, 0.5f, 0.25f), aTop, "A on the left");
    expectColour(at(1, 0.5f, 0.25f), bTop, "B on the right");
    expectColour(at(1, 0.5f, 0.75f), bBottom, "B's bottom");
}

// |A - B| times 2^exposure, top at the top; equal pixels are black.
TEST_F(ComparedPictures, DifferenceTheRightWayUpScaledByExposure) {
    gViewer.compare.mode = CompareMode::difference;
    draw();
    expectColour(at(0, 0.5f, 0.25f), {100, 0, 0, 255}, "top: |200 - 100| red");
    expectColour(at(0, 0.5f, 0.75f), {0, 100, 0, 255}, "bottom: |200 - 100| green");
    gViewer.look.exposureStops = 1;
    draw();
    expectColour(at(0, 0.5f, 0.25f), {200, 0, 0, 255}, "one stop up doubles it");
    std::vector<FrameImage> same;
    same.push_back(halves(aTop, aBottom));
    openCachedFramesAsB(std::move(same));
    draw();
    expectColour(at(0, 0.5f, 0.25f), {0, 0, 0, 255}, "equal: black");
}

// One look for both: an adjustment shows on A and on B alike.
TEST_F(ComparedPictures, TheLookAppliesToBoth) {
    gViewer.compare.mode = CompareMode::wipe;
    gViewer.compare.wipeAt = 0.5f;
    gViewer.look.channelMode = 1;  // R as grey
    draw();
    expectColour(at(0, 0.25f, 0.25f), {200, 200, 200, 255}, "A's red as grey");
    expectColour(at(0, 0.75f, 0.25f), {100, 100, 100, 255}, "B's red as grey");
    expectColour(at(0, 0.75f, 0.75f), {0, 0, 0, 255}, "B's bottom has no red");
}

// Where B lacks A's frame its side is transparent: the board shows, and A goes on.
TEST_F(ComparedPictures, AMissingBShowsTheBoard) {
    std::vector<FrameImage> a;
    a.push_back(halves(aTop, aBottom));
    a.push_back(halves(aTop, aBottom));
    openCachedFrames(std::move(a));
    rematchCompareFrames(gViewer);
    gViewer.currentFrame = 1;  // B has one frame only
    gViewer.compare.mode = CompareMode::wipe;
    gViewer.compare.wipeAt = 0.5f;
    gViewer.look.checkerboard = true;
    draw();
    EXPECT_TRUE(drawn.secondMissing);
    expectColour(at(0, 0.25f, 0.25f), aTop, "A drawn");
    const RgbaPixel board = at(0, 0.75f, 0.25f);
    EXPECT_EQ(board.r, board.g);
    EXPECT_TRUE(board.r == 102 || board.r == 153) << board.r << ": one of the board's greys";
    EXPECT_EQ(missingBFrameText(gViewer, 1), "B: no 2");
}

// The readout's two rows: A's and B's values at one place on the picture, side by side from
// either half.
TEST_F(ComparedPictures, ReadoutNamesAAndBAtTheSamePlace) {
    for (CompareMode mode : {CompareMode::wipe, CompareMode::sideBySide}) {
        gViewer.compare.mode = mode;
        draw();
        int fbWidth = 0, fbHeight = 0;
        (void)window->readBack(fbWidth, fbHeight);
        for (size_t which : {size_t{0}, size_t{1}}) {
            if (which == 1 && mode != CompareMode::sideBySide) continue;
            const PresentLayout& l = drawn.pictures[which].layout;
            const double x = l.imageLeft + 0.3 * l.drawWidth;
            const double y = fbHeight - drawn.panelPixels - l.imageBottom - 0.75 * l.drawHeight;
            const std::optional<ComparedPixels> under = comparedPixelsAt(x, y);
            ASSERT_TRUE(under) << static_cast<int>(mode) << " " << which;
            EXPECT_EQ(under->a.rgba[0], aTop.r);
            ASSERT_TRUE(under->b);
            EXPECT_EQ(under->b->rgba[0], bTop.r);
            EXPECT_EQ(under->b->pixel.x, under->a.pixel.x);
            EXPECT_EQ(under->a.pixel.x, static_cast<int32_t>(0.3 * frameWidth));
        }
    }
}
