// Exact pixels on the real GL: shown one to one the framebuffer holds the frame's bytes, at any
// area size and pan; enlarged with nearest sampling each texel is a square of its own colour;
// and the pixel the readout names under the pointer is the one drawn there.
#include <epoxy/gl.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "app/frames.h"
#include "app/presentation.h"
#include "app/viewer_state.h"
#include "app/window.h"
#include "render/render.h"
#include "shell/frame_render.h"
#include "tests/support/gl_window.h"
#include "tests/support/window_harness.h"

namespace {

// Red and green count the column and the row, so a pixel says where in the frame it came from;
// blue is a checkerboard of 10 and 250, so any blend of neighbours shows as a value between;
// never black, so the image stands out from the area around it. Alpha varies and is not shown.
TestImage inspectionImage(int width, int height) {
    TestImage image{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 4)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = image.at(x, y);
            p[0] = static_cast<uint8_t>(x);
            p[1] = static_cast<uint8_t>(y);
            p[2] = ((x + y) & 1) ? 250 : 10;
            p[3] = static_cast<uint8_t>(x * 7 + y);
        }
    return image;
}

// The back buffer, rows from the top, read once per presentation.
struct Shown {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* at(int x, int y) const {
        return &rgba[(static_cast<size_t>(y) * width + x) * 4];
    }
    bool black(int x, int y) const {
        const uint8_t* p = at(x, y);
        return p[0] == 0 && p[1] == 0 && p[2] == 0;
    }
};

bool sameColour(const uint8_t* shown, const uint8_t* frame) {
    return shown[0] == frame[0] && shown[1] == frame[1] && shown[2] == frame[2];
}

GLint magnificationFilter(const DisplayResources& gpu) {
    GLint filter = 0;
    glBindTexture(GL_TEXTURE_2D, gpu.pictures[0].name);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filter);
    return filter;
}

class ExactPixels : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_DISPLAY();
        gViewer = ViewerState();
        window = std::make_unique<TestGlWindow>(400, 200);
        ASSERT_TRUE(window->ready) << "no OpenGL 3.3 core context";
    }
    void TearDown() override { window.reset(); }

    // A single frame (a 50-pixel panel) in a window of this size.
    void show(const TestImage& image, int windowWidth, int windowHeight) {
        ASSERT_TRUE(window->resize(windowWidth, windowHeight))
            << "the window never took " << windowWidth << " x " << windowHeight;
        std::vector<FrameImage> frames;
        frames.push_back(frameFrom(image));
        openCachedFrames(std::move(frames));
    }
    Shown present() {
        window->fill(1, 0, 1);
        drawCurrentFrame(window->gpu);
        Shown shown;
        shown.rgba = window->readBack(shown.width, shown.height);
        return shown;
    }
    int areaHeight() const {
        int w = 0, h = 0;
        glfwGetFramebufferSize(window->handle, &w, &h);
        return h - panelHeightPixels(shownClip());
    }

    std::unique_ptr<TestGlWindow> window;
};

}  // namespace

TEST_F(ExactPixels, OneToOneTheFramebufferHoldsTheFramesBytesAtAnyAreaAndPan) {
    struct Case {
        const char* what;
        int windowW, windowH, frameW, frameH;
        bool oneToOneZoom;  // the "1:1" zoom of a frame wider than the window, else zoom 1
        float panX, panY;
    };
    const Case cases[] = {
        {"even frame, even area", 400, 200, 8, 6, false, 0, 0},
        {"odd frame, odd area", 401, 201, 9, 7, false, 0, 0},
        {"even frame, odd area", 401, 201, 8, 6, false, 0, 0},
        {"odd frame, even area", 400, 200, 9, 7, false, 0, 0},
        // Sizes where the "1:1" zoom times the base scale misses 1 in floats.
        {"1:1 of a wider frame", 190, 150, 244, 190, true, 0, 0},
        {"1:1 with a half-pixel pan", 190, 150, 244, 190, true, 10.5f, -20.5f},
        {"1:1 with a quarter-pixel pan, odd sizes", 191, 151, 243, 191, true, -3.25f, 7.75f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestImage image = inspectionImage(c.frameW, c.frameH);
        show(image, c.windowW, c.windowH);
        // As the "1:1" button sets it: the inverse of the base scale, not exactly 1 / it.
        if (c.oneToOneZoom)
            gViewer.zoom = 1.0f / std::min(static_cast<float>(c.windowW) / c.frameW, 1.0f);
        gViewer.panX = c.panX;
        gViewer.panY = c.panY;
        Shown shown = present();
        EXPECT_EQ(magnificationFilter(window->gpu), GL_NEAREST);

        // Every image pixel on screen is the frame's pixel at one whole offset, byte for byte.
        const int area = areaHeight();
        std::optional<std::pair<int, int>> offset;
        int imagePixels = 0, wrong = 0;
        for (int y = 0; y < area; ++y)
            for (int x = 0; x < shown.width; ++x) {
                if (shown.black(x, y)) continue;
                const uint8_t* p = shown.at(x, y);
                ++imagePixels;
                const std::pair<int, int> here{p[0] - x, p[1] - y};
                if (!offset) offset = here;
                const int fx = x + offset->first, fy = y + offset->second;
                const bool inFrame = fx >= 0 && fx < c.frameW && fy >= 0 && fy < c.frameH;
                if (here != *offset || !inFrame || !sameColour(p, image.at(fx, fy)))
                    if (wrong++ < 5)
                        ADD_FAILURE() << "pixel " << x << "," << y << ": " << int(p[0]) << " "
                                      << int(p[1]) << " " << int(p[2]);
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(imagePixels, std::min(c.frameW, shown.width) * std::min(c.frameH, area));
    }
}

TEST_F(ExactPixels, EnlargedWithNEachTexelIsASquareOfItsOwnColourWithoutNItIsBlended) {
    TestImage image = inspectionImage(16, 12);
    show(image, 400, 200);
    gViewer.zoom = 4;  // 64 x 48 pixels
    int left = 0, top = 0;
    for (bool nearest : {true, false}) {
        SCOPED_TRACE(nearest ? "N on" : "N off");
        gViewer.look.nearestWhenEnlarged = nearest;
        Shown shown = present();
        EXPECT_EQ(magnificationFilter(window->gpu), nearest ? GL_NEAREST : GL_LINEAR);
        // The image's corner: its first pixel that is not the area's black.
        left = shown.width;
        top = areaHeight();
        for (int y = 0; y < areaHeight(); ++y)
            for (int x = 0; x < shown.width; ++x)
                if (!shown.black(x, y)) {
                    left = std::min(left, x);
                    top = std::min(top, y);
                }
        int exact = 0, blended = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) {
                const uint8_t* p = shown.at(left + x, top + y);
                if (sameColour(p, image.at(x / 4, y / 4)))
                    ++exact;
                else if (p[2] > 10 && p[2] < 250)
                    ++blended;
            }
        if (nearest) {
            EXPECT_EQ(exact, 64 * 48);
            EXPECT_TRUE(shown.black(left + 64, top) && shown.black(left, top + 48));
        } else {
            EXPECT_GT(blended, 64 * 48 / 4) << "linear filtering mixes neighbouring texels";
        }
    }

    // The colour pipeline samples the same way: the alpha view shows each texel's alpha byte,
    // untouched by any adjustment, as a square.
    gViewer.look.nearestWhenEnlarged = true;
    gViewer.look.channelMode = 4;
    Shown alphaView = present();
    int wrong = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const uint8_t* p = alphaView.at(left + x, top + y);
            const uint8_t alpha = image.at(x / 4, y / 4)[3];
            wrong += p[0] != alpha || p[1] != alpha || p[2] != alpha;
        }
    EXPECT_EQ(wrong, 0);
    gViewer.look.channelMode = 0;

    gViewer.zoom = 0.5f;  // reduced: linear, N or not
    gViewer.look.nearestWhenEnlarged = true;
    present();
    EXPECT_EQ(magnificationFilter(window->gpu), GL_LINEAR);
}

TEST_F(ExactPixels, TheReadoutNamesTheTexelDrawnUnderThePointer) {
    TestImage image = inspectionImage(120, 70);
    show(image, 300, 160);  // an area of 300 x 110
    gViewer.look.nearestWhenEnlarged = true;
    struct Case {
        float zoom, panX, panY;
    };
    const Case cases[] = {{1, 0, 0},        {2, 0, 7.5f},     {3, 7.5f, -4.5f},
                          {3, -1000, 1000}, {4, 33, -12.25f}, {5, 0.5f, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zoom);
        gViewer.zoom = c.zoom;
        gViewer.panX = c.panX;
        gViewer.panY = c.panY;
        Shown shown = present();
        const PresentInput in =
            presentInputFor(shownClip(), *getFrame(shownClip(), gViewer.currentFrame));
        const PresentLayout layout = presentLayout(in);
        int wrong = 0;
        for (int y = 0; y < layout.areaHeight; ++y)
            for (int x = 0; x < layout.areaWidth; ++x)
                for (double within : {0.0, 0.75}) {  // anywhere on the pixel
                    std::optional<FramePixel> named =
                        imagePixelAt(layout, in, x + within, y + within);
                    const bool right =
                        named ? sameColour(shown.at(x, y), image.at(named->x, named->y))
                              : shown.black(x, y);
                    if (!right && wrong++ < 5)
                        ADD_FAILURE() << "pointer at " << x << "," << y << " names "
                                      << (named ? named->x : -1) << "," << (named ? named->y : -1);
                }
        EXPECT_EQ(wrong, 0);
        // The readout's own entry point, from the window as presentation reads it, with the
        // frame's bytes as decoded: alpha too, which the screen does not show.
        const int centreX = layout.areaWidth / 2, centreY = layout.areaHeight / 2;
        std::optional<PixelUnderPointer> under = currentFramePixelAt(shownClip(), centreX, centreY);
        std::optional<FramePixel> named = imagePixelAt(layout, in, centreX, centreY);
        ASSERT_TRUE(under && named);
        EXPECT_EQ(under->pixel.x, named->x);
        EXPECT_EQ(under->pixel.y, named->y);
        EXPECT_TRUE(std::equal(under->rgba, under->rgba + 4, image.at(named->x, named->y)));
        EXPECT_FALSE(currentFramePixelAt(shownClip(), centreX, layout.areaHeight + 2).has_value())
            << "over the panel";
    }
}
