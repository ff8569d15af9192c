// Where a frame lands on screen, from plain sizes: the reference-width scale rule, the content
// scale, and the pan that keeps the image in the area.
#include <gtest/gtest.h>

#include "render/render.h"

namespace {

// A window of `w` x `h` units at content scale 1 showing a multi-frame sequence.
PresentInput window(int32_t w, int32_t h, int32_t frameW, int32_t frameH) {
    PresentInput in;
    in.frameWidth = frameW;
    in.frameHeight = frameH;
    in.windowWidth = in.framebufferWidth = w;
    in.windowHeight = in.framebufferHeight = h;
    in.frameCount = 2;
    in.panelPixels = 112;
    return in;
}

}  // namespace

TEST(PresentLayout, ScaleComesFromTheReferenceWidth) {
    struct Case {
        const char* what;
        PresentInput in;
        float scale, drawW, drawH;
    };
    PresentInput wide = window(1000, 700, 4000, 3000);
    PresentInput hiDpi = window(1200, 800, 400, 300);
    hiDpi.framebufferWidth = 2400;
    hiDpi.framebufferHeight = 1600;
    hiDpi.panelPixels = 224;
    hiDpi.contentScale = 2;
    PresentInput narrower = window(1000, 700, 1000, 400);
    narrower.nativeWidth = 2000;
    narrower.nativeHeight = 800;
    PresentInput noNativeHeight = narrower;
    noNativeHeight.nativeHeight = 0;
    PresentInput zoomed = window(1000, 700, 4000, 3000);
    zoomed.zoom = 2;
    PresentInput shortWindow = window(800, 100, 1600, 100);  // too short for the 112 panel
    shortWindow.framebufferHeight = 400;
    const Case cases[] = {
        {"fits: one pixel per unit", window(1200, 800, 400, 300), 1, 400, 300},
        {"wider than the window: reduced to its width", wide, 0.25f, 1000, 750},
        {"content scale 2 doubles the pixels", hiDpi, 1, 800, 600},
        {"narrower frame at frame 0's scale", narrower, 0.5f, 500, 200},
        {"reference needs both sides", noNativeHeight, 1, 1000, 400},
        {"zoom on top of the base scale", zoomed, 0.5f, 2000, 1500},
        {"short window: framebuffer width instead", shortWindow, 0.5f, 800, 50},
    };
    for (const Case& c : cases) {
        PresentLayout out = presentLayout(c.in);
        ASSERT_TRUE(out.drawable) << c.what;
        EXPECT_FLOAT_EQ(out.displayScale, c.scale) << c.what;
        EXPECT_FLOAT_EQ(out.drawWidth, c.drawW) << c.what;
        EXPECT_FLOAT_EQ(out.drawHeight, c.drawH) << c.what;
        EXPECT_FLOAT_EQ(out.scaleX, c.drawW / static_cast<float>(out.areaWidth)) << c.what;
        EXPECT_FLOAT_EQ(out.scaleY, c.drawH / static_cast<float>(out.areaHeight)) << c.what;
    }
}

TEST(PresentLayout, AreaIsTheFramebufferAboveThePanel) {
    PresentLayout out = presentLayout(window(1200, 800, 400, 300));
    EXPECT_EQ(out.areaWidth, 1200);
    EXPECT_EQ(out.areaHeight, 688);

    PresentInput minimised = window(0, 0, 400, 300);
    PresentInput noRoom = window(400, 112, 400, 300);
    for (const PresentInput& in : {minimised, noRoom}) EXPECT_FALSE(presentLayout(in).drawable);
}

TEST(PresentLayout, PanIsForcedToZeroUntilTheImageOverhangsByMoreThanOnePixel) {
    struct Case {
        float pan, drawn, area, expected;
    };
    const Case cases[] = {
        {37, 400, 1200, 0},   // fits: centred
        {37, 1201, 1200, 0},  // one pixel over: still centred
        {37, 1202, 1200, 1},  // two over: +-1
        {-37, 1202, 1200, -1},
        {10000, 1600, 1200, 200},  // panned past the edge: back to (Dw - W) / 2
        {-10000, 1600, 1200, -200},
        {150, 1600, 1200, 150},  // inside the range: kept
    };
    for (const Case& c : cases)
        EXPECT_EQ(clampPan(c.pan, c.drawn, c.area), c.expected) << c.pan << " " << c.drawn;

    PresentInput in = window(1024, 800, 512, 256);
    in.zoom = 2 + 2.0f / 512;  // 1026 pixels wide in 1024: M = 1
    in.panX = 10000;
    in.panY = 10000;
    PresentLayout out = presentLayout(in);
    EXPECT_EQ(out.panX, 1);
    EXPECT_EQ(out.panY, 0);  // 513 high in 688
    EXPECT_FLOAT_EQ(out.offsetX, 2.0f / 1024);
}
