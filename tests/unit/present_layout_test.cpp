// Where a frame lands on screen, from plain sizes: the reference-width scale rule, the content
// scale, and the pan that keeps the image in the area.
#include <gtest/gtest.h>

#include <cmath>

#include "render/render.h"
#include "render/zoom_rules.h"

namespace {

// The panel's "1:1" zoom for a frame `frameW` wide in a window `windowW` wide, tall enough for
// the panel: the inverse of the base scale, computed in floats.
float oneToOne(int32_t windowW, int32_t frameW) {
    return oneToOneZoom(windowW, 1000, 112, frameW).zoom;
}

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

// Fit, 1:1 and the layout all scale from this size; a reference half known (a frame 0 that
// gave only one side) must not mix its side with the frame's other one.
TEST(ReferenceSize, TheSequencesWhenBothSidesAreKnownElseTheFramesOwn) {
    struct Case {
        const char* what;
        int32_t nativeW, nativeH, frameW, frameH, width, height;
    };
    const Case cases[] = {
        {"the sequence's", 2000, 800, 1000, 400, 2000, 800},
        {"no reference yet", 0, 0, 1000, 400, 1000, 400},
        {"a width alone", 2000, 0, 1000, 400, 1000, 400},
        {"a height alone", 0, 800, 1000, 400, 1000, 400},
    };
    for (const Case& c : cases) {
        const ReferenceSize r = referenceSize(c.nativeW, c.nativeH, c.frameW, c.frameH);
        EXPECT_EQ(r.width, c.width) << c.what;
        EXPECT_EQ(r.height, c.height) << c.what;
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

TEST(PresentLayout, OneToOneUpToFloatResidueIsDrawnExactlyOneToOneOnWholePixels) {
    // The "1:1" zoom undoes a base scale of 500 / 553 as 1.1059999 x 0.90415913 in floats, and
    // ten wheel steps in and out come back as 1.0000002: the drawn size misses the frame's by
    // a hair, which would shift every sample toward a texel edge.
    struct Case {
        const char* what;
        int32_t windowW, windowH, frameW, frameH;
        float zoom, panX, panY;
    };
    float wheeledBack = 1;
    for (int step = 0; step < 10; ++step) wheeledBack *= wheelZoomStep;
    for (int step = 0; step < 10; ++step) wheeledBack *= 1.0f / wheelZoomStep;
    ASSERT_NE(wheeledBack, 1.0f);
    const Case cases[] = {
        {"1:1 of a frame wider than the window", 500, 312, 553, 300, oneToOne(500, 553), 0, 0},
        {"ten wheel steps in and out", 1000, 700, 333, 211, wheeledBack, 0, 0},
        {"odd area, even frame", 1001, 801, 400, 300, 1, 0, 0},
        {"half-pixel pan", 500, 312, 1112, 600, oneToOne(500, 1112), 100.5f, -50.5f},
        {"quarter-pixel pan, odd frame", 500, 312, 1151, 601, oneToOne(500, 1151), -7.25f, 3.75f},
    };
    for (const Case& c : cases) {
        PresentInput in = window(c.windowW, c.windowH, c.frameW, c.frameH);
        in.nativeWidth = c.frameW;
        in.nativeHeight = c.frameH;
        in.zoom = c.zoom;
        in.panX = c.panX;
        in.panY = c.panY;
        PresentLayout out = presentLayout(in);
        EXPECT_EQ(out.drawWidth, static_cast<float>(c.frameW)) << c.what;
        EXPECT_EQ(out.drawHeight, static_cast<float>(c.frameH)) << c.what;
        EXPECT_EQ(out.imageLeft, std::floor(out.imageLeft)) << c.what;
        EXPECT_EQ(out.imageBottom, std::floor(out.imageBottom)) << c.what;
        EXPECT_EQ(textureFilterFor(out.drawWidth, out.drawHeight, c.frameW, c.frameH, false),
                  TextureFilter::nearest)
            << c.what;
    }
    // A zoom that really differs from 1:1 keeps its size.
    PresentInput near = window(1000, 700, 400, 300);
    near.zoom = 1.01f;
    EXPECT_FLOAT_EQ(presentLayout(near).drawWidth, 404);
}

TEST(TextureFilter, NearestAtOneToOneAndForEnlargedWithNLinearWhenReduced) {
    constexpr auto nearest = TextureFilter::nearest, linear = TextureFilter::linear;
    struct Case {
        const char* what;
        float drawW, drawH;
        int32_t texW, texH;
        TextureFilter withoutN, withN;
    };
    const Case cases[] = {
        {"one to one", 100, 80, 100, 80, nearest, nearest},
        {"one to one up to an ulp", 99.99999f, 80.00001f, 100, 80, nearest, nearest},
        {"within 0.01 % of a large frame", 3840.3f, 2160.2f, 3840, 2160, nearest, nearest},
        {"0.01 % of a huge frame is more than half a pixel", 20001.6f, 10000.8f, 20000, 10000,
         linear, nearest},
        {"just enlarged", 101, 80.8f, 100, 80, linear, nearest},
        {"zoom 4", 400, 320, 100, 80, linear, nearest},
        {"zoom 64", 6400, 5120, 100, 80, linear, nearest},
        {"just reduced", 99, 79.2f, 100, 80, linear, linear},
        {"halved", 50, 40, 100, 80, linear, linear},
        {"reduced on one side", 200, 79, 100, 80, linear, linear},
        {"enlarged on one side, one to one on the other", 200, 80, 100, 80, linear, nearest},
        {"no texture yet", 100, 80, 0, 0, linear, linear},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(textureFilterFor(c.drawW, c.drawH, c.texW, c.texH, false), c.withoutN) << c.what;
        EXPECT_EQ(textureFilterFor(c.drawW, c.drawH, c.texW, c.texH, true), c.withN) << c.what;
    }
}

TEST(ImagePixelAt, NamesThePixelUnderThePointerAndNoneOffThePicture) {
    // A 100 x 80 frame in a 1000 x 800 window above a 112 panel: an area of 1000 x 688.
    // At zoom 1 it spans columns 450..549 and rows 304..383 from the window's top.
    struct Case {
        const char* what;
        PresentInput in;
        double x, y;
        bool inside;
        int32_t px, py;
    };
    const PresentInput plain = window(1000, 800, 100, 80);
    PresentInput zoom2 = plain;  // 200 x 160 at columns 400..599, rows 264..423
    zoom2.zoom = 2;
    PresentInput zoomHalf = plain;  // 50 x 40 at columns 475..524, rows 324..363
    zoomHalf.zoom = 0.5f;
    // 2000 x 1600, moved right by 300.5 (301 on the pixel grid) and down by 100: the left edge
    // at column -199, the top edge 356 rows above the window's top.
    PresentInput panned = plain;
    panned.zoom = 20;
    panned.panX = 300.5f;
    panned.panY = -100;
    PresentInput hiDpi = window(500, 400, 100, 80);  // content scale 2: 200 x 160 pixels at
    hiDpi.framebufferWidth = 1000;                   // pixel columns 400..599, rows 208..367
    hiDpi.framebufferHeight = 800;                   // of an area 576 high
    hiDpi.panelPixels = 224;
    hiDpi.contentScale = 2;
    PresentInput otherSize = window(1000, 800, 2000, 1600);  // frame 0 was 4000 wide: scale
    otherSize.nativeWidth = 4000;                            // 0.25, drawn 500 x 400 at
    otherSize.nativeHeight = 3200;                           // columns 250..749, rows 144..543
    const Case cases[] = {
        {"zoom 1: top-left pixel", plain, 450, 304, true, 0, 0},
        {"zoom 1: bottom-right pixel", plain, 549, 383, true, 99, 79},
        {"zoom 1: a fraction of a unit in", plain, 549.9, 383.9, true, 99, 79},
        {"zoom 1: left of the image", plain, 449, 304, false, 0, 0},
        {"zoom 1: right of the image", plain, 550, 304, false, 0, 0},
        {"zoom 1: above the image", plain, 450, 303, false, 0, 0},
        {"zoom 1: below the image", plain, 450, 384, false, 0, 0},
        {"zoom 2: a texel is two pixels", zoom2, 401, 265, true, 0, 0},
        {"zoom 2", zoom2, 402, 266, true, 1, 1},
        {"zoom 2: last pixel", zoom2, 599, 423, true, 99, 79},
        // Each pixel centre falls on the edge between two texels: the second is named.
        {"zoom 0.5: first pixel", zoomHalf, 475, 324, true, 1, 1},
        {"zoom 0.5", zoomHalf, 476, 325, true, 3, 3},
        {"zoom 0.5: last pixel", zoomHalf, 524, 363, true, 99, 79},
        {"panned: window corner", panned, 0, 0, true, 9, 17},
        {"panned: the window's last column", panned, 999, 0, true, 59, 17},
        {"panned: over the panel the image is hidden", panned, 500, 700, false, 0, 0},
        {"panned: left of the window", panned, -1, 10, false, 0, 0},
        {"content scale 2: window units to pixels", hiDpi, 200, 104, true, 0, 0},
        {"content scale 2: half a unit is one pixel", hiDpi, 200.5, 104.5, true, 0, 0},
        {"content scale 2", hiDpi, 201, 105, true, 1, 1},
        {"frame of another size than frame 0", otherSize, 251, 145, true, 6, 6},
        {"frame of another size: last pixel", otherSize, 749, 543, true, 1998, 1598},
    };
    for (const Case& c : cases) {
        const PresentLayout layout = presentLayout(c.in);
        const std::optional<FramePixel> pixel = imagePixelAt(layout, c.in, c.x, c.y);
        ASSERT_EQ(pixel.has_value(), c.inside) << c.what;
        if (!pixel) continue;
        EXPECT_EQ(pixel->x, c.px) << c.what;
        EXPECT_EQ(pixel->y, c.py) << c.what;
    }
    // No picture without room above the panel.
    PresentInput noRoom = window(400, 112, 100, 80);
    EXPECT_FALSE(imagePixelAt(presentLayout(noRoom), noRoom, 200, 50).has_value());
}
