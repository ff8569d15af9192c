// Presentation on the real GL: frames of known colours land on the expected rectangle above
// the panel, and the rest of the image area is black.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <memory>

#include "app/presentation.h"
#include "app/viewer_state.h"
#include "render/render.h"
#include "shell/frame_render.h"
#include "tests/support/gl_window.h"
#include "tests/support/window_harness.h"

namespace {

// Quadrants red, green (top), blue, white (bottom), so a flipped or mirrored image shows.
TestImage quadrants(int width, int height) {
    TestImage image = solidImage(width, height, 255, 255, 255);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = image.at(x, y);
            bool right = x >= width / 2, bottom = y >= height / 2;
            if (!bottom && !right) p[1] = p[2] = 0;  // red
            if (!bottom && right) p[0] = p[2] = 0;   // green
            if (bottom && !right) p[0] = p[1] = 0;   // blue
        }
    return image;
}

enum Colour { red, green, blue, white, black, other };

Colour colourOf(RgbaPixel p) {
    auto on = [](int c) { return c > 240; };
    auto off = [](int c) { return c < 15; };
    if (on(p.r) && off(p.g) && off(p.b)) return red;
    if (off(p.r) && on(p.g) && off(p.b)) return green;
    if (off(p.r) && off(p.g) && on(p.b)) return blue;
    if (on(p.r) && on(p.g) && on(p.b)) return white;
    if (off(p.r) && off(p.g) && off(p.b)) return black;
    return other;
}

struct Rect {
    int left, top, width, height;  // window pixels, from the top-left corner
};

// The image's drawn rectangle, found as the box of non-black pixels in the image area.
Rect drawnRect(const TestGlWindow& window, int areaHeight) {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels = window.readBack(width, height);
    int minX = width, minY = areaHeight, maxX = -1, maxY = -1;
    for (int y = 0; y < areaHeight; ++y)
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
            if (p[0] + p[1] + p[2] == 0) continue;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    if (maxX < 0) return {0, 0, 0, 0};
    return {minX, minY, maxX - minX + 1, maxY - minY + 1};
}

void openFrames(std::vector<TestImage> images) {
    std::vector<FrameImage> frames;
    for (const TestImage& image : images) frames.push_back(frameFrom(image));
    openCachedFrames(std::move(frames));
}

class Presentation : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_DISPLAY();
        gViewer = ViewerState();
        window = std::make_unique<TestGlWindow>(1200, 800);
        ASSERT_TRUE(window->ready) << "no OpenGL 3.3 core context";
    }
    void TearDown() override { window.reset(); }
    // Fills the window with magenta first, so anything presentation leaves alone shows.
    void present() {
        window->fill(1, 0, 1);
        drawCurrentFrame(window->gpu);
    }
    std::unique_ptr<TestGlWindow> window;
};

}  // namespace

TEST_F(Presentation, SmallFrameIsDrawnOnePixelPerUnitInTheCentre) {
    openFrames({quadrants(400, 300), quadrants(400, 300)});  // two frames: a 112-pixel panel
    gViewer.panX = 55;
    gViewer.panY = -20;
    present();
    const int area = 800 - 112;
    Rect r = drawnRect(*window, area);
    EXPECT_EQ(r.left, 400);
    EXPECT_EQ(r.width, 400);
    EXPECT_EQ(r.top, (area - 300) / 2);
    EXPECT_EQ(r.height, 300);
    EXPECT_EQ(gViewer.panX, 0);
    EXPECT_EQ(gViewer.panY, 0);
    EXPECT_EQ(gViewer.displayScale, 1);
    EXPECT_EQ(colourOf(window->pixel(r.left, r.top)), red);
    EXPECT_EQ(colourOf(window->pixel(r.left + 399, r.top)), green);
    EXPECT_EQ(colourOf(window->pixel(r.left, r.top + 299)), blue);
    EXPECT_EQ(colourOf(window->pixel(r.left + 399, r.top + 299)), white);
    // The rest of the image area is black, not the colour the window held before.
    EXPECT_EQ(colourOf(window->pixel(0, 0)), black);
    EXPECT_EQ(colourOf(window->pixel(r.left - 1, r.top + 10)), black);
    EXPECT_EQ(colourOf(window->pixel(600, area - 1)), black);
}

TEST_F(Presentation, WideFrameIsReducedToTheWindowWidth) {
    ASSERT_TRUE(window->resize(1000, 600)) << "the window never took 1000 x 600";
    openFrames({quadrants(4000, 400)});  // one frame: a 50-pixel panel
    present();
    EXPECT_EQ(gViewer.displayScale, 0.25f);
    Rect r = drawnRect(*window, 550);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.width, 1000);
    EXPECT_EQ(r.height, 100);
    EXPECT_EQ(r.top, (550 - 100) / 2);
    EXPECT_EQ(colourOf(window->pixel(2, r.top + 2)), red);
    EXPECT_EQ(colourOf(window->pixel(997, r.top + 97)), white);
}

TEST_F(Presentation, LaterFramesUseFrameZerosScaleAndTheirOwnSize) {
    ASSERT_TRUE(window->resize(1000, 700)) << "the window never took 1000 x 700";
    // Frame 0 is 2000 wide, so the scale is 0.5; frame 1 is half as wide and drawn half as wide.
    openFrames({quadrants(2000, 800), quadrants(1000, 400), quadrants(1000, 400)});
    const int area = 700 - 112;
    present();
    Rect first = drawnRect(*window, area);
    EXPECT_EQ(first.width, 1000);
    EXPECT_EQ(first.height, 400);
    uint32_t texture = window->gpu.pictures[0].name;

    gViewer.currentFrame = 1;
    present();
    Rect second = drawnRect(*window, area);
    EXPECT_EQ(second.width, 500);
    EXPECT_EQ(second.height, 200);
    EXPECT_EQ(second.left, 250);
    EXPECT_EQ(second.top, (area - 200) / 2);
    EXPECT_EQ(window->gpu.pictures[0].width, 1000);  // storage follows the frame's size
    EXPECT_EQ(window->gpu.pictures[0].height, 400);
    EXPECT_EQ(window->gpu.pictures[0].name, texture);  // one texture for the whole run
    EXPECT_EQ(colourOf(window->pixel(second.left + 1, second.top + 1)), red);
    EXPECT_EQ(colourOf(window->pixel(second.left + 498, second.top + 198)), white);
}

TEST_F(Presentation, PanIsClampedToTheEdgesOfTheImage) {
    openFrames({quadrants(400, 300)});
    gViewer.zoom = 4;  // 1600 x 1200 in an area of 1200 x 750
    gViewer.panX = 10000;
    gViewer.panY = -10000;
    present();
    EXPECT_EQ(gViewer.panX, 200);   // (1600 - 1200) / 2
    EXPECT_EQ(gViewer.panY, -225);  // (1200 - 750) / 2, moved down: the top edge shows
    // The image's top-left corner sits at the area's top-left corner.
    EXPECT_EQ(colourOf(window->pixel(0, 0)), red);
    // 1200 of its 1600 columns and 750 of its 1200 rows show, past both middles.
    EXPECT_EQ(colourOf(window->pixel(1199, 0)), green);
    EXPECT_EQ(colourOf(window->pixel(0, 749)), blue);
    EXPECT_EQ(colourOf(window->pixel(1199, 749)), white);

    // Overhanging by one pixel still centres; by two the pan may move one pixel.
    ASSERT_TRUE(window->resize(1024, 800)) << "the window never took 1024 x 800";
    openFrames({quadrants(512, 256)});
    for (float extra : {1.0f, 2.0f}) {
        gViewer.zoom = 2 + extra / 512;
        gViewer.panX = 50;
        present();
        EXPECT_EQ(gViewer.panX, extra - 1) << extra;
    }
}

TEST_F(Presentation, UndrawableFrameLeavesTheAreaBlack) {
    openFrames({quadrants(400, 300), TestImage{}});  // frame 1 failed to decode
    present();
    gViewer.panX = 7;
    float scale = gViewer.displayScale;
    gViewer.currentFrame = 1;
    present();
    EXPECT_EQ(colourOf(window->pixel(600, 300)), black);
    EXPECT_EQ(colourOf(window->pixel(5, 5)), black);
    EXPECT_EQ(gViewer.panX, 7);
    EXPECT_EQ(gViewer.displayScale, scale);
}

// An upload the GL refuses (out of memory on the card; here a pixel-unpack buffer too small for
// the frame makes it refuse) must not leave a stale picture: the area is black, one line says
// so, and the next presentation tries again and shows the frame.
TEST_F(Presentation, AnUploadTheGlRefusesShowsBlackSaysSoOnceAndIsTriedAgain) {
    openFrames({quadrants(400, 300), quadrants(200, 100)});
    present();
    ASSERT_EQ(colourOf(window->pixel(600, 300)), green) << "frame 0 shown";
    GLuint tooSmall = 0;
    glGenBuffers(1, &tooSmall);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, tooSmall);
    glBufferData(GL_PIXEL_UNPACK_BUFFER, 16, nullptr, GL_STATIC_DRAW);
    gViewer.currentFrame = 1;
    testing::internal::CaptureStderr();
    present();
    present();  // refused again: told once
    const std::string told = testing::internal::GetCapturedStderr();
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glDeleteBuffers(1, &tooSmall);
    EXPECT_EQ(colourOf(window->pixel(600, 300)), black) << "not frame 0 left on screen";
    EXPECT_EQ(colourOf(window->pixel(550, 320)), black);
    EXPECT_EQ(told.rfind("[Render] A 200x100 frame could not be put on the graphics card", 0), 0u)
        << told;
    EXPECT_EQ(told.find("[Render]", 1), std::string::npos) << told;
    present();
    EXPECT_EQ(colourOf(window->pixel(550, 320)), red) << "tried again, and shown";
}

TEST_F(Presentation, NoRoomAboveThePanelDrawsNothing) {
    openFrames({quadrants(400, 300), quadrants(400, 300)});
    ASSERT_TRUE(window->resize(600, 112)) << "the window never took 600 x 112";
    gViewer.panX = 10000;
    present();
    EXPECT_EQ(colourOf(window->pixel(300, 50)), other);  // still the magenta fill
    EXPECT_EQ(gViewer.panX, 10000);
}

TEST_F(Presentation, NothingWithoutASequence) {
    openFrames({});
    present();
    EXPECT_EQ(colourOf(window->pixel(600, 300)), other);
    EXPECT_EQ(window->gpu.pictures[0].name, 0u);
}
