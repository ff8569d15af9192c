// L and Shift+L on a sequence of multi-layer renders: the layer holds for every frame, the
// frames cached for the old one are decoded again once each, on the workers, and the playhead
// stays where it was.
#include "app/layers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "app/activation.h"
#include "app/compare.h"
#include "app/frames.h"
#include "app/input.h"
#include "app/input_codes.h"
#include "app/reload.h"
#include "app/viewer_state.h"
#include "decode/tone_curves.h"
#include "tests/support/fixtures.h"
#include "tests/support/temp_dir.h"

namespace {

// Atomic because the two pool workers may count at the same moment while the test thread reads.
std::atomic<int> decodes{0};
std::atomic<int> decodesOnMainThread{0};
// Written in SetUp before the pool starts and left alone while workers run, so they can read it
// without a lock.
std::thread::id mainThread;

// Stands in for the pool's decoder: it does the real decoding through decodeFrame and only adds
// the counting.
FrameImage countedDecode(const std::string& path, const DecodeSettings& settings) {
    ++decodes;
    if (std::this_thread::get_id() == mainThread) ++decodesOnMainThread;
    return decodeFrame(path, settings);
}

struct LayerFixture : testing::Test {
    TempDir dir;
    std::vector<std::string> paths;
    void SetUp() override {
        // Must come before startDecodePool, since countedDecode compares against it from the first
        // decode on.
        mainThread = std::this_thread::get_id();
        gViewer = ViewerState();
        startDecodePool(shownClip(), DecodeWorkersSetup{2, countedDecode, nullptr});
    }
    void TearDown() override {
        // The pool is released while the clip that owns it still exists, before gViewer is
        // replaced.
        shownClip().cache.decodePool.reset();
        gViewer = ViewerState();
    }
    // Writes the same picture into every file, numbered from 1, so frame index 0 is shot_0001.exr.
    // It returns void because the ASSERT macros leave the function with a plain return.
    void open(int frames, const ExrPart& part) {
        for (int i = 1; i <= frames; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "shot_%04d.exr", i);
            paths.push_back(dir.file(name));
            ASSERT_TRUE(writeExrParts(paths.back(), {part}));
        }
        activateSequence(paths);
        gViewer.loadingPass = false;
        gViewer.playing = false;
        // Brings every frame into the cache, so a later layer step finds all of them cached and
        // has to decode each one anew.
        for (int32_t i = 0; i < shownClip().frameCount; ++i)
            ASSERT_NE(getFrame(shownClip(), i), nullptr);
    }
    // Runs the loop's background decoding until it has nothing left; false after 10 s.
    static bool decodeAgainUntilDone() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The list of frames to recheck also holds those waiting for their new layer. Each turn
        // calls recheckFailedFrames and then sleeps a little to give the workers time.
        while (!shownClip().framesToRecheck.empty()) {
            if (std::chrono::steady_clock::now() > until) return false;
            recheckFailedFrames(shownClip());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    static std::array<uint8_t, 4> pixelOf(int32_t index) {
        const FrameImage* frame = getFrame(shownClip(), index);
        return {frame->pixels[0], frame->pixels[1], frame->pixels[2], frame->pixels[3]};
    }
};

// The expected bytes go through exrColourByte as well, so the tests compare layers without writing
// out the tone curve's results.
std::array<uint8_t, 4> toned(float r, float g, float b) {
    return {exrColourByte(r), exrColourByte(g), exrColourByte(b), 255};
}

}  // namespace

TEST_F(LayerFixture, EachKeyDecodesTheCachedFramesOnceOnTheWorkersWithThePlayheadKept) {
    open(48, blenderStyleRender(8, 4));
    ASSERT_EQ(
        shownClip().layers.names,
        (std::vector<std::string>{"ViewLayer.Combined", "ViewLayer.Depth", "ViewLayer.Normal"}));
    EXPECT_EQ(shownClip().layerShown, 0);
    EXPECT_EQ(pixelOf(5), toned(0.5f, 0.25f, 0.125f));
    // Playhead and zoom get values other than the defaults, so a layer step that reset the view
    // would show.
    gViewer.currentFrame = 5;
    gViewer.zoom = 2;
    // The steps build on each other and can't be reordered: the layer goes 0, 1, 2, round to 0,
    // then back round to 2.
    const struct {
        const char* what;
        int mods;
        int32_t shown;
        std::array<uint8_t, 4> pixel;
    } steps[] = {
        {"L: depth as grey", 0, 1, toned(4, 4, 4)},
        {"L: normals as colour", 0, 2, toned(1, 2, 8)},
        {"L: round to Combined", 0, 0, toned(0.5f, 0.25f, 0.125f)},
        {"Shift+L: back round to normals", input::modShift, 2, toned(1, 2, 8)},
    };
    for (const auto& s : steps) {
        // Reset just before the key, so the decodes made by open and by the previous step don't
        // count.
        decodes = 0;
        decodesOnMainThread = 0;
        handleKey(input::keyL, input::press, s.mods, false);
        EXPECT_EQ(shownClip().layerShown, s.shown) << s.what;
        EXPECT_EQ(shownClip().cache.cacheLayer, shownClip().layers.names[size_t(s.shown)])
            << s.what;
        ASSERT_TRUE(decodeAgainUntilDone()) << s.what;
        EXPECT_EQ(shownClip().cache.cacheEntries.size(), 48u) << s.what;
        EXPECT_EQ(decodes, 48) << s.what;
        EXPECT_EQ(decodesOnMainThread, 0) << s.what;
        EXPECT_EQ(gViewer.currentFrame, 5) << s.what;
        EXPECT_EQ(gViewer.zoom, 2) << s.what;
        // First frame, playhead and last frame must all show the new layer. Reading them must come
        // from the cache, which the second count of 48 below confirms.
        for (int32_t i : {0, 5, 47}) EXPECT_EQ(pixelOf(i), s.pixel) << s.what << ", frame " << i;
        EXPECT_EQ(decodes, 48) << s.what;  // and nothing decoded twice
    }
    // A held key does not step again on each repeat.
    handleKey(input::keyL, input::repeat, 0, false);
    // The last step left layer 2; another step would have wrapped round to 0.
    EXPECT_EQ(shownClip().layerShown, 2);
}

TEST_F(LayerFixture, OneLayerOnlyLeavesTheCacheAlone) {
    ExrPart part;
    part.dataWidth = 8;
    part.dataHeight = 4;
    for (const char* name : {"A", "B", "G", "R"})
        part.channels.push_back({name, std::vector<float>(32, 1)});
    open(3, part);
    EXPECT_EQ(shownClip().layers.names, std::vector<std::string>{"RGBA"});
    // Kept to show that the cache was not invalidated: with a single layer, a step in either
    // direction wraps to the same layer and must do nothing.
    const uint64_t generation = shownClip().cache.generation;
    decodes = 0;
    stepLayer(shownClip(), 1);
    stepLayer(shownClip(), -1);
    EXPECT_EQ(shownClip().cache.generation, generation);
    EXPECT_EQ(decodes, 0);
    EXPECT_TRUE(shownClip().cache.cacheLayer.empty());
}

TEST(LayerOrder, TheCachedFramesFromThePlayheadOnThenRoundFromTheFirst) {
    EXPECT_EQ(framesFromPlayhead({0, 1, 2, 3, 4, 5}, 3), (std::vector<int32_t>{3, 4, 5, 0, 1, 2}));
    // The input is unsorted and the playhead's own frame 5 is not in it. The order starts at the
    // next cached frame, 7, then 9, and goes round to 2 and 4.
    EXPECT_EQ(framesFromPlayhead({9, 2, 7, 4}, 5), (std::vector<int32_t>{7, 9, 2, 4}));
    EXPECT_EQ(framesFromPlayhead({}, 0), std::vector<int32_t>{});
}

// One look for both versions: B opens on A's layer and follows A's steps by the layer's name.
TEST_F(LayerFixture, BShowsTheLayerOfTheSameNameAsA) {
    open(3, blenderStyleRender(8, 4));
    stepLayer(shownClip(), 1);  // Depth
    loadClipB(paths, 1, 1, false);
    // A reference into gViewer.clips, so the checks after the second step read B's current state
    // although only A is stepped.
    Clip& b = gViewer.clips[clipBIndex];
    EXPECT_EQ(b.cache.cacheLayer, "ViewLayer.Depth");
    EXPECT_EQ(b.layerShown, 1);
    stepLayer(shownClip(), 1);  // Normal
    EXPECT_EQ(b.cache.cacheLayer, "ViewLayer.Normal");
    EXPECT_EQ(b.layerShown, 2);
    closeClipB();
}
