// A valid 20000 x 400 PNG decoded and then drew all black: wider than the largest texture the
// GL takes (16384 here), so the texture could not be made. Such a frame is shown reduced for
// display only; the frame in the cache keeps its size.
#include "render/texture_limit.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/frames.h"
#include "app/presentation.h"
#include "app/viewer_state.h"
#include "cache/frame_cache.h"
#include "render/render.h"
#include "shell/frame_render.h"
#include "tests/support/gl_window.h"
#include "tests/support/window_harness.h"

TEST(TextureLimit, ReductionFactorKeepsBothSidesWithinTheLimit) {
    const struct {
        int32_t width, height, limit, factor;
    } cases[] = {
        {16384, 16384, 16384, 1},      {16385, 400, 16384, 2}, {20000, 400, 16384, 2},
        {400, 40000, 16384, 3},        {49153, 10, 16384, 4},  {100, 100, 0, 1},
        {INT32_MAX, 1, 16384, 131072},
    };
    for (const auto& c : cases) {
        int32_t factor = textureReductionFactor(c.width, c.height, c.limit);
        EXPECT_EQ(factor, c.factor) << c.width << " x " << c.height;
        if (c.limit > 0) EXPECT_LE(c.width / factor, c.limit);
    }
}

// A frame too large for the texture in a format the reduction does not read (none exists yet;
// a value no format has stands for one) goes as it is, for the driver to refuse, rather than
// as bytes averaged into noise.
TEST(TextureLimit, AFrameTheReductionCannotReadGoesAsItIs) {
    FrameImage frame;
    frame.pixels = std::vector<uint8_t>(8 * 2 * 4, 200);
    frame.width = 8;
    frame.height = 2;
    frame.format = static_cast<PixelFormat>(0xFF);
    frame.valid = true;
    FrameImage reduced;
    EXPECT_EQ(&frameWithinTextureLimit(frame, 4, reduced), &frame);
    EXPECT_FALSE(reduced.valid);
    EXPECT_EQ(reduced.failure, kReductionFormatUnsupported);
}

TEST(TextureLimit, AFrameBeyondTheLargestTextureIsShownReducedAndKeepsItsSize) {
    REQUIRE_DISPLAY();
    gViewer = ViewerState();
    auto window = std::make_unique<TestGlWindow>(1200, 800);
    ASSERT_TRUE(window->ready) << "no OpenGL 3.3 core context";
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    ASSERT_GT(largest, 0);

    // Left half red, right half green, so a stretched or mirrored picture would show.
    const int width = largest + 2000, height = 600;
    TestImage image = solidImage(width, height, 255, 0, 0);
    for (int y = 0; y < height; ++y)
        for (int x = width / 2; x < width; ++x) image.at(x, y)[0] = 0, image.at(x, y)[1] = 255;
    std::vector<FrameImage> frames;
    frames.push_back(frameFrom(image));
    openCachedFrames(std::move(frames));

    window->fill(1, 0, 1);
    drawCurrentFrame(window->gpu);
    // One frame: a 50-pixel panel; the frame is reduced to the window's width, 1200 pixels.
    const int drawnHeight = static_cast<int>(1200.0 * height / width);
    const int middle = (800 - 50) / 2;
    RgbaPixel left = window->pixel(300, middle), right = window->pixel(900, middle);
    EXPECT_TRUE(left.r > 240 && left.g < 15 && left.b < 15) << left.r << " " << left.g;
    EXPECT_TRUE(right.r < 15 && right.g > 240 && right.b < 15) << right.r << " " << right.g;
    RgbaPixel above = window->pixel(600, middle - drawnHeight / 2 - 3);
    EXPECT_EQ(above.r + above.g + above.b, 0) << "the area around the picture is black";

    const FrameImage* cached = getFrame(shownClip(), 0);
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(cached->width, width);
    EXPECT_EQ(cached->height, height);
    EXPECT_LE(window->gpu.pictures[0].width, largest);
    EXPECT_EQ(window->gpu.pictures[0].width, width / 2);
    window.reset();
    gViewer = ViewerState();
}
