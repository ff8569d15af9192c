// Two versions at once: B loaded beside A with its own frames and workers, the memory budget
// shared while both are open, and A's frames matched with B's by the files' own numbers.
#include "app/compare.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "app/activation.h"
#include "app/frames.h"
#include "app/input.h"
#include "app/input_codes.h"
#include "app/transport.h"
#include "app/viewer_state.h"
#include "tests/support/fixtures.h"
#include "tests/support/temp_dir.h"

namespace {

std::vector<std::string> named(const std::string& prefix, const std::vector<int>& numbers,
                               int digits = 4) {
    std::vector<std::string> paths;
    for (int n : numbers) {
        std::string text = std::to_string(n < 0 ? -n : n);
        text.insert(0, static_cast<size_t>(std::max(0, digits - static_cast<int>(text.size()))),
                    '0');
        paths.push_back("/s/" + prefix + (n < 0 ? "-" : "") + text + ".exr");
    }
    return paths;
}

// `count` real 8 x 6 frames of the run `prefix`.
std::vector<std::string> writtenRun(const TempDir& dir, const std::string& prefix, int count) {
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        paths.push_back(dir.file(prefix + std::to_string(1001 + i) + ".png"));
        EXPECT_TRUE(writePng(paths.back(), patternImage(8, 6)));
    }
    return paths;
}

}  // namespace

TEST(CompareMatching, ByNumberWithGapsOnEitherSideElseByPosition) {
    const struct {
        const char* what;
        std::vector<std::string> a, b;
        std::vector<int32_t> expected;
    } cases[] = {
        {"the same numbers",
         named("v01.", {1001, 1002, 1003}),
         named("v02.", {1001, 1002, 1003}),
         {0, 1, 2}},
        {"B lacks a frame in the middle",
         named("v01.", {1001, 1002, 1003}),
         named("v02.", {1001, 1003}),
         {0, -1, 1}},
        {"A lacks one: B's is skipped",
         named("v01.", {1001, 1003}),
         named("v02.", {1001, 1002, 1003}),
         {0, 2}},
        {"B starts later and ends earlier",
         named("v01.", {1001, 1002, 1003, 1004}),
         named("v02.", {1002, 1003}),
         {-1, 0, 1, -1}},
        {"B longer on both sides",
         named("v01.", {1002, 1003}),
         named("v02.", {1000, 1001, 1002, 1003, 1004}),
         {2, 3}},
        {"other padding, the same numbers",
         named("v01.", {1, 2}, 4),
         named("v02.", {1, 2}, 2),
         {0, 1}},
        {"pre-roll frames", named("v01.", {-1, 0, 1}), named("v02.", {-1, 1}), {0, -1, 1}},
        {"no number shared: by position",
         named("v01.", {1001, 1002, 1003}),
         named("v02.", {1, 2}),
         {0, 1, -1}},
        {"no numbers at all: by position", {"/s/a.exr", "/s/b.exr"}, {"/t/x.exr"}, {0, -1}},
        {"B empty", named("v01.", {1, 2}), {}, {-1, -1}},
    };
    for (const auto& c : cases) EXPECT_EQ(matchFramesByNumber(c.a, c.b), c.expected) << c.what;
}

TEST(CompareLabel, NamesTheRunWithItsDigitsAsHashes) {
    Clip clip;
    clip.framePaths = {"/s/shot_v01.1001.exr", "/s/shot_v01.1002.exr"};
    clip.frameCount = 2;
    EXPECT_EQ(compareClipLabel('A', clip), "A shot_v01.####.exr");
    clip.framePaths = {"/s/still_v2.png"};
    clip.frameCount = 1;
    EXPECT_EQ(compareClipLabel('B', clip), "B still_v2.png");  // one file: its own name
}

// B comes with its own list, cache and settings; the two share the budget while both are
// open; a new A keeps B; closing B frees its frames and gives A the whole budget back.
TEST(CompareClips, BLoadsBesideASharesTheBudgetAndClosesFreeingItsFrames) {
    TempDir dir;
    gViewer = ViewerState();
    setenv("KINETTO_CACHE_MB", "64", 1);
    const uint64_t whole = viewerCacheBudget();
    ASSERT_GT(whole, 0u);
    const std::vector<std::string> a = writtenRun(dir, "shot_v01.", 3);
    const std::vector<std::string> b = writtenRun(dir, "shot_v02.", 4);
    activateSequence(a);
    EXPECT_FALSE(compareOpen(gViewer));
    EXPECT_EQ(shownClip().cache.cacheBudgetBytes, whole);
    const uint64_t aSerial = shownClip().serial;

    loadClipB(b, 2, 1, false);
    ASSERT_TRUE(compareOpen(gViewer));
    const Clip& clipOfB = gViewer.clips[clipBIndex];
    EXPECT_EQ(clipOfB.framePaths, b);
    EXPECT_EQ(clipOfB.sizeFactor, 2);
    EXPECT_NE(clipOfB.serial, aSerial);
    EXPECT_EQ(clipOfB.nativeWidth, 4);  // its frame 0, at its own load size
    EXPECT_EQ(shownClip().framePaths, a);
    EXPECT_EQ(shownClip().serial, aSerial);  // A untouched
    EXPECT_EQ(gViewer.clips[0].cache.cacheBudgetBytes, whole / 2);
    EXPECT_EQ(clipOfB.cache.cacheBudgetBytes, whole / 2);

    const std::vector<std::string> newA = writtenRun(dir, "other_", 2);
    activateSequence(newA);
    EXPECT_EQ(shownClip().framePaths, newA);
    ASSERT_TRUE(compareOpen(gViewer));
    EXPECT_EQ(gViewer.clips[clipBIndex].framePaths, b);
    EXPECT_EQ(shownClip().cache.cacheBudgetBytes, whole / 2);

    ASSERT_NE(getFrame(gViewer.clips[clipBIndex], 1), nullptr);
    closeClipB();
    EXPECT_FALSE(compareOpen(gViewer));
    EXPECT_EQ(gViewer.clips.size(), 1u);
    EXPECT_EQ(shownClip().cache.cacheBudgetBytes, whole);
    EXPECT_EQ(shownClip().framePaths, newA);
    closeClipB();  // nothing to close: nothing changes
    EXPECT_EQ(gViewer.clips.size(), 1u);
    unsetenv("KINETTO_CACHE_MB");
}

// Opening B must not move A: the shown clip is held by reference across it.
TEST(CompareClips, OpeningBKeepsAInPlace) {
    TempDir dir;
    gViewer = ViewerState();
    activateSequence(writtenRun(dir, "a_", 2));
    const Clip* before = &shownClip();
    loadClipB(writtenRun(dir, "b_", 2), 1, 1, false);
    EXPECT_EQ(&shownClip(), before);
}

// C steps through the modes and Tab flips A/B only while B is open; with one sequence they do
// nothing. The panel names B's missing frame by A's file number.
TEST(CompareKeys, CStepsModesTabFlipsOnlyWithBOpen) {
    TempDir dir;
    gViewer = ViewerState();
    activateSequence(writtenRun(dir, "shot_v01.", 3));
    gViewer.playing = false;
    handleKey(input::keyC, input::press, 0, false);
    handleKey(input::keyTab, input::press, 0, false);
    EXPECT_EQ(gViewer.compare.mode, CompareMode::flip);
    EXPECT_FALSE(gViewer.compare.showingB);

    std::vector<std::string> b = writtenRun(dir, "shot_v02.", 3);
    b.erase(b.begin() + 1);  // B lacks 1002
    loadClipB(b, 1, 1, false);
    handleKey(input::keyTab, input::press, 0, false);
    EXPECT_TRUE(gViewer.compare.showingB);
    EXPECT_EQ(compositionFor(gViewer.compare), Composition::onlySecond);
    const CompareMode order[] = {CompareMode::wipe, CompareMode::sideBySide,
                                 CompareMode::difference, CompareMode::flip};
    for (CompareMode next : order) {
        handleKey(input::keyC, input::press, 0, false);
        EXPECT_EQ(gViewer.compare.mode, next);
    }
    EXPECT_EQ(missingBFrameText(gViewer, 0), "");
    EXPECT_EQ(missingBFrameText(gViewer, 1), "B: no 1002");
    EXPECT_EQ(matchedBFrame(gViewer, 2), 1);
    closeClipB();
    EXPECT_EQ(missingBFrameText(gViewer, 1), "");
}

// The next and previous version of a path: file and folder versions, padding kept, gaps
// skipped to the nearest that exists, and no version at all.
TEST(CompareVersions, SteppedVersionPathsTable) {
    const std::set<std::string> present = {"/s/shot_v02.1001.exr",     "/s/shot_v05.1001.exr",
                                           "/s/shot_v100.1001.exr",    "/s/a_v010.exr",
                                           "/show/v003/shot.1001.exr", "/show/v3/x_V3.png",
                                           "/show/v4/x_V4.png",        "/s/take_V10.0001.png",
                                           "/s/v2/cut_v2.png",         "/s/shot_v00.1001.exr"};
    auto exists = [&](const std::string& path) { return present.count(path) > 0; };
    const struct {
        const char* path;
        int direction;
        std::optional<std::string> expected;
    } cases[] = {
        {"/s/shot_v01.1001.exr", 1, "/s/shot_v02.1001.exr"},
        {"/s/shot_v02.1001.exr", 1, "/s/shot_v05.1001.exr"},  // v03 and v04 skipped
        {"/s/shot_v05.1001.exr", -1, "/s/shot_v02.1001.exr"},
        {"/s/shot_v99.1001.exr", 1, "/s/shot_v100.1001.exr"},  // past the padding's width
        {"/s/shot_v01.1001.exr", -1, "/s/shot_v00.1001.exr"},
        {"/s/shot_v00.1001.exr", -1, std::nullopt},                   // nothing below 0
        {"/s/a_v009.exr", 1, "/s/a_v010.exr"},                        // three digits stay three
        {"/show/v002/shot.1001.exr", 1, "/show/v003/shot.1001.exr"},  // a folder's version
        {"/show/v4/x_V4.png", -1, "/show/v3/x_V3.png"},        // folder and file stepped together
        {"/s/take_V9.0001.png", 1, "/s/take_V10.0001.png"},    // capital V
        {"/s/shot_v05.1001.exr", 1, "/s/shot_v100.1001.exr"},  // the nearest above, far
        {"/s/shot_v100.1001.exr", 1, std::nullopt},            // none above
        {"/s/shot.1001.exr", 1, std::nullopt},                 // no version
        {"/s/dev01/shot.1001.exr", 1, std::nullopt},           // a word, not a version
        {"/s/v2beta/shot.exr", 1, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(steppedVersionPath(c.path, c.direction, exists), c.expected)
            << c.path << " " << c.direction;
}

// ] opens A's next version on disk keeping the playhead's file number and the zoom; Shift+]
// steps B; where there is none, nothing changes but the notice.
TEST(CompareVersions, KeysStepAAndBKeepingTheFileNumber) {
    TempDir dir;
    gViewer = ViewerState();
    auto run = [&](const std::string& prefix, int first, int count) {
        std::vector<std::string> paths;
        for (int i = 0; i < count; ++i) {
            paths.push_back(dir.file(prefix + std::to_string(first + i) + ".png"));
            EXPECT_TRUE(writePng(paths.back(), patternImage(8, 6)));
        }
        return paths;
    };
    const std::vector<std::string> v01 = run("shot_v01.", 1001, 3);
    const std::vector<std::string> v03 = run("shot_v03.", 1002, 3);  // no v02; starts later
    OpenOptions options;
    options.path = v01[0];
    options.outPosition = 3;
    ASSERT_EQ(openSequence(options), PathProblem::none);
    stopAndSeek(shownClip(), 1);  // 1002
    gViewer.zoom = 2;
    loadClipB(v01, 1, 1, false);
    gViewer.compare.mode = CompareMode::wipe;

    handleKey(input::keyRightBracket, input::press, 0, false);
    EXPECT_EQ(shownClip().framePaths, v03);
    EXPECT_EQ(gViewer.currentFrame, 0) << "1002 is v03's first";
    EXPECT_EQ(gViewer.zoom, 2);
    EXPECT_EQ(gViewer.compare.mode, CompareMode::wipe);
    EXPECT_EQ(gViewer.clips[clipBIndex].framePaths, v01) << "B stays";

    handleKey(input::keyRightBracket, input::press, input::modShift, false);
    EXPECT_EQ(gViewer.clips[clipBIndex].framePaths, v03);
    EXPECT_FALSE(stepVersion(false, 1));
    EXPECT_EQ(shownClip().framePaths, v03);
    EXPECT_EQ(versionNoticeAt(gViewer.compare, clockMs()), "No next version of A");
    EXPECT_EQ(versionNoticeAt(gViewer.compare, clockMs() + 4000), "");
    handleKey(input::keyLeftBracket, input::press, 0, false);
    EXPECT_EQ(shownClip().framePaths, v01);
    EXPECT_EQ(gViewer.currentFrame, 1) << "back on 1002";
}
