// Activation makes a list of paths the open sequence: the reset it performs, what survives it,
// frame 0 primed into the cache, and the memory budget.
#include "app/activation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/colour_views.h"
#include "app/frames.h"
#include "app/viewer_state.h"
#include "cache/frame_cache.h"
#include "platform/platform.h"
#include "tests/support/colour_config.h"
#include "tests/support/fixtures.h"
#include "tests/support/temp_dir.h"

namespace {

// `count` paths of which only the first is a real 8 x 6 image.
std::vector<std::string> sequenceWithFirstFrame(const TempDir& dir, int count) {
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) paths.push_back(dir.file("f_" + std::to_string(i) + ".png"));
    EXPECT_TRUE(writePng(paths[0], patternImage(8, 6)));
    return paths;
}

// State a user could leave behind on an earlier sequence.
void leaveAnEarlierSequenceBehind(const TempDir& dir) {
    gViewer = ViewerState();
    std::vector<std::string> earlier = sequenceWithFirstFrame(dir, 3);
    EXPECT_TRUE(writePng(earlier[2], solidImage(20, 10, 1, 2, 3)));
    activateSequence(earlier);
    ASSERT_NE(getFrame(shownClip(), 2), nullptr);
    gViewer.currentFrame = 2;
    gViewer.inFrame = 1;
    gViewer.outFrame = 1;
    gViewer.playing = true;
    gViewer.loadingPass = false;
    gViewer.zoom = 3;
    gViewer.panX = 40;
    gViewer.panY = -7;
    gViewer.lastShownFrame = 2;
    gViewer.look.hue = 45;
    gViewer.look.saturation = 2;
    gViewer.look.brightness = 0.5f;
    gViewer.look.contrast = 1.5f;
    gViewer.look.gamma = 2.2f;
    gViewer.look.channelMode = 4;
    gViewer.loopPlayback = false;
    gViewer.playbackFps = 60;
    gViewer.displayScale = 0.75f;
}

}  // namespace

TEST(Activation, ResetsTransportAndViewAndPrimesFrameZeroOnly) {
    TempDir dir;
    leaveAnEarlierSequenceBehind(dir);
    TempDir next;
    std::vector<std::string> paths = sequenceWithFirstFrame(next, 100);
    activateSequence(paths);

    const ViewerState& v = gViewer;
    EXPECT_EQ(shownClip(v).framePaths, paths);
    EXPECT_EQ(shownClip(v).frameCount, 100);
    EXPECT_EQ(v.currentFrame, 0);
    EXPECT_EQ(v.inFrame, 0);
    EXPECT_EQ(v.outFrame, 99);
    EXPECT_EQ(v.zoom, 1);
    EXPECT_EQ(v.panX, 0);
    EXPECT_EQ(v.panY, 0);
    EXPECT_EQ(v.lastShownFrame, -1);
    EXPECT_TRUE(v.loadingPass);
    // The post-activation step has started the loading pass and asked for a presentation.
    EXPECT_TRUE(v.playing);
    EXPECT_TRUE(v.presentRequested);
    EXPECT_FALSE(v.openDialogActive);
    EXPECT_EQ(shownClip(v).nativeWidth, 8);
    EXPECT_EQ(shownClip(v).nativeHeight, 6);

    // Every frame of the earlier sequence is gone; only the new frame 0 is cached.
    ASSERT_EQ(shownClip(v).cache.cacheEntries.size(), 1u);
    EXPECT_EQ(shownClip(v).cache.lruOrder, std::vector<int32_t>{0});
    EXPECT_EQ(shownClip(v).cache.cacheBytes, 8u * 6 * 4);
    EXPECT_TRUE(shownClip(v).cache.cacheEntries.at(0).valid);
    EXPECT_EQ(shownClip(v).cache.cacheBudgetBytes,
              cacheBudgetForMemory(totalPhysicalMemoryBytes()));

    // What belongs to the user survives.
    EXPECT_EQ(v.look.hue, 45);
    EXPECT_EQ(v.look.saturation, 2);
    EXPECT_EQ(v.look.brightness, 0.5f);
    EXPECT_EQ(v.look.contrast, 1.5f);
    EXPECT_EQ(v.look.gamma, 2.2f);
    EXPECT_EQ(v.look.channelMode, 4);
    EXPECT_FALSE(v.loopPlayback);
    EXPECT_EQ(v.playbackFps, 60);
    EXPECT_EQ(v.displayScale, 0.75f);
}

TEST(Activation, TheLoadSizeChosenBeforeActivationAppliesToEveryFrame) {
    TempDir dir;
    leaveAnEarlierSequenceBehind(dir);
    TempDir next;
    std::vector<std::string> paths = sequenceWithFirstFrame(next, 2);
    ASSERT_TRUE(writePng(paths[1], patternImage(8, 6)));
    shownClip().sizeFactor = 2;
    activateSequence(paths);
    EXPECT_EQ(shownClip().cache.cacheSizeFactor, 2);
    EXPECT_EQ(shownClip().nativeWidth, 4);
    EXPECT_EQ(shownClip().nativeHeight, 3);
    const FrameImage* second = getFrame(shownClip(), 1);
    ASSERT_TRUE(second && second->valid);
    EXPECT_EQ(second->width, 4);
}

TEST(Activation, InvalidFrameZeroStillActivatesTheWholeList) {
    TempDir dir;
    gViewer = ViewerState();
    std::vector<std::string> paths = {dir.file("missing_1.png"), dir.file("missing_2.png"),
                                      dir.file("missing_3.png")};
    writeFile(paths[0], "not an image at all");
    activateSequence(paths);
    EXPECT_EQ(shownClip().frameCount, 3);
    EXPECT_EQ(gViewer.outFrame, 2);
    ASSERT_EQ(shownClip().cache.cacheEntries.size(), 1u);
    EXPECT_FALSE(shownClip().cache.cacheEntries.at(0).valid);
    EXPECT_EQ(shownClip().cache.cacheBytes, 0u);
    EXPECT_EQ(shownClip().nativeWidth, 0);
    EXPECT_EQ(shownClip().nativeHeight, 0);
    EXPECT_TRUE(gViewer.playing);
}

TEST(Activation, EmptyListOpensAnEmptySequence) {
    TempDir dir;
    leaveAnEarlierSequenceBehind(dir);
    activateSequence({});
    EXPECT_EQ(shownClip().frameCount, 0);
    EXPECT_EQ(gViewer.outFrame, -1);
    EXPECT_TRUE(shownClip().framePaths.empty());
    EXPECT_TRUE(shownClip().cache.cacheEntries.empty());
    EXPECT_TRUE(shownClip().cache.lruOrder.empty());
    EXPECT_FALSE(gViewer.playing);
    EXPECT_TRUE(gViewer.presentRequested);
}

// Activation empties the frame list before it copies the new one in; handing it the viewer's
// own list used to leave an empty sequence.
TEST(Activation, ReactivatingTheOpenListKeepsIt) {
    TempDir dir;
    gViewer = ViewerState();
    std::vector<std::string> paths = sequenceWithFirstFrame(dir, 4);
    activateSequence(paths);
    gViewer.currentFrame = 3;
    activateSequence(shownClip().framePaths);
    EXPECT_EQ(shownClip().framePaths, paths);
    EXPECT_EQ(shownClip().frameCount, 4);
    EXPECT_EQ(gViewer.currentFrame, 0);
    EXPECT_EQ(shownClip().nativeWidth, 8);
}

TEST(CacheBudget, EightyPercentOfPhysicalMemoryTruncated) {
    const uint64_t GiB = uint64_t{1} << 30;
    struct Case {
        uint64_t total, budget;
    };
    const Case cases[] = {
        {16 * GiB, 13743895347u},
        {8 * GiB, 6871947673u},
        {10, 8},
        {1, 0},
        {0, 0},  // unknown memory: no limit
    };
    for (const Case& c : cases) EXPECT_EQ(cacheBudgetForMemory(c.total), c.budget) << c.total;
    // The top of the range converts without wrapping.
    uint64_t top = cacheBudgetForMemory(UINT64_MAX);
    EXPECT_GT(top, UINT64_MAX / 10 * 7);
    EXPECT_LT(top, UINT64_MAX / 10 * 9);
}

// KINETTO_CACHE_MB keeps the viewer to the memory the user chooses: whole megabytes of 2^20
// bytes, never above the default; anything else is the default, said once.
TEST(CacheBudget, KinettoCacheMbSetsTheBudgetUpToTheDefault) {
    const uint64_t MiB = uint64_t{1} << 20, GiB = uint64_t{1} << 30;
    const uint64_t byDefault = 6871947673u;  // 80 % of 8 GiB: 6553.6 MiB
    struct Case {
        uint64_t total;
        std::optional<std::string> value;
        uint64_t budget;
        bool refused;
    };
    const Case cases[] = {
        {8 * GiB, std::nullopt, byDefault, false},
        {8 * GiB, "", byDefault, false},  // set empty: as not set
        {8 * GiB, "512", 512 * MiB, false},
        {8 * GiB, "1", MiB, false},
        {8 * GiB, "0512", 512 * MiB, false},
        {8 * GiB, "6553", 6553 * MiB, false},
        {8 * GiB, "6554", byDefault, false},  // more than the default: the default
        {8 * GiB, "99999999999999999999999", byDefault, false},
        {0, "512", 512 * MiB, false},  // memory unknown, no default limit: the user's is the one
        {0, "18446744073709551615", UINT64_MAX, false},
        {8 * GiB, "0", byDefault, true},
        {8 * GiB, "-512", byDefault, true},
        {8 * GiB, "512M", byDefault, true},
        {8 * GiB, " 512", byDefault, true},
        {8 * GiB, "512 ", byDefault, true},
        {8 * GiB, "1e3", byDefault, true},
        {8 * GiB, "lots", byDefault, true},
        {0, "lots", 0, true},
    };
    for (const Case& c : cases) {
        const CacheBudget budget = cacheBudgetFor(c.total, c.value);
        EXPECT_EQ(budget.bytes, c.budget) << c.value.value_or("(not set)") << " of " << c.total;
        EXPECT_EQ(budget.valueRefused, c.refused) << c.value.value_or("(not set)");
    }
}

TEST(CacheBudget, ActivationTakesTheUsersLimitAndARefusedOneIsToldOnce) {
    TempDir dir;
    gViewer = ViewerState();
    setenv("KINETTO_CACHE_MB", "64", 1);
    activateSequence(sequenceWithFirstFrame(dir, 3));
    const uint64_t byDefault = cacheBudgetForMemory(totalPhysicalMemoryBytes());
    EXPECT_EQ(shownClip().cache.cacheBudgetBytes, std::min<uint64_t>(64 << 20, byDefault));

    setenv("KINETTO_CACHE_MB", "64\nMB", 1);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i) {
        activateSequence(sequenceWithFirstFrame(dir, 3));
        EXPECT_EQ(viewerCacheBudget(), byDefault);
    }
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_EQ(told.rfind("[Cache] KINETTO_CACHE_MB=64?MB is not a whole number of megabytes", 0),
              0u)
        << told;
    EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
    EXPECT_EQ(shownClip().cache.cacheBudgetBytes, byDefault);
    unsetenv("KINETTO_CACHE_MB");
}

// Opening the same files again tells their failures again: the user may have replaced them,
// or missed the first report.
TEST(Activation, TellsFailuresAfreshForEachActivation) {
    gViewer = ViewerState();
    TempDir dir;
    const std::vector<std::string> paths = {dir.file("missing_0.png")};
    testing::internal::CaptureStderr();
    activateSequence(paths);
    getFrame(shownClip(), 0);
    activateSequence(paths);
    const std::string told = testing::internal::GetCapturedStderr();
    const std::string line =
        "[Decode] " + paths[0] + ": cannot be opened: No such file or directory\n";
    EXPECT_EQ(told, line + line);
}

// With a colour configuration each sequence gets its input space from its first file, and files
// of scene values are kept as half floats whatever the Pixels choice; without one, neither.
TEST(Activation, ColourConfigurationGivesEachSequenceItsInputSpace) {
    TempDir dir;
    const std::string config = writeColourConfig(dir.path);
    const std::vector<float> grey(4 * 4 * 4, 0.5f);
    ASSERT_TRUE(writeExr(dir.file("r.0001.exr"), 4, 4, grey));
    ASSERT_TRUE(writeHdr(dir.file("h.0001.hdr"), 4, 4, std::vector<float>(4 * 4 * 3, 0.5f)));
    ASSERT_TRUE(writePng(dir.file("p.0001.png"), patternImage(4, 4)));
    ASSERT_TRUE(writePng(dir.file("p_log.0001.png"), patternImage(4, 4)));
    const struct {
        const char* file;
        const char* space;
        bool floatFrames;
    } cases[] = {
        {"r.0001.exr", "linear", true},
        {"h.0001.hdr", "linear", true},
        {"p.0001.png", "sRGB", false},
        {"p_log.0001.png", "log", false},
    };
    for (bool configured : {false, true}) {
        gViewer = ViewerState();
        startColourViews(configured ? config : "");
        for (const auto& c : cases) {
            activateSequence({dir.file(c.file)});
            const Clip& clip = shownClip();
            EXPECT_EQ(clip.inputSpace, configured ? c.space : "") << c.file;
            EXPECT_EQ(clipHoldsFloatFrames(clip), configured && c.floatFrames) << c.file;
            EXPECT_EQ(gViewer.look.colourView != 0, configured) << c.file;
        }
    }
    gViewer = ViewerState();
}
