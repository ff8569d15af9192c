// Reload (R) while a render is still writing: new files are appended, rewritten and failed
// frames are decoded again, and everything else stays as the user left it, decoded frames
// included.
#define GLFW_INCLUDE_NONE
#include "app/reload.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "app/activation.h"
#include "app/frames.h"
#include "app/input.h"
#include "app/viewer_state.h"
#include "cache/frame_cache.h"
#include "decode/frame_image.h"
#include "sequence/sequence.h"
#include "tests/support/fixtures.h"
#include "tests/support/temp_dir.h"

namespace {

std::atomic<int> decodesCounted{0};

FrameImage countedDecode(const std::string& path, const DecodeSettings& settings) {
    ++decodesCounted;
    return decodeFrame(path, settings);
}

std::string frameName(const TempDir& dir, int number) {
    char name[32];
    std::snprintf(name, sizeof name, "shot_%04d.png", number);
    return dir.file(name);
}

void writeFrame(const TempDir& dir, int number, int width = 8) {
    ASSERT_TRUE(writePng(frameName(dir, number), solidImage(width, 6, uint8_t(number * 10), 0, 0)));
}

// Every frame of the open sequence asked for once, as playback would; the decodes it took.
int decodesForEveryFrame() {
    decodesCounted = 0;
    for (int32_t i = 0; i < shownClip().frameCount; ++i)
        EXPECT_NE(getFrame(shownClip(), i), nullptr);
    return decodesCounted;
}

struct ReloadFixture : testing::Test {
    TempDir dir;
    void SetUp() override {
        gViewer = ViewerState();
        startDecodePool(shownClip(), DecodeWorkersSetup{1, countedDecode, nullptr});
    }
    void TearDown() override {
        shownClip().cache.decodePool.reset();
        gViewer = ViewerState();
    }
    void open(int step) {
        OpenOptions options;
        options.path = frameName(dir, 1);
        options.step = step;
        options.inPosition = 1;
        options.outPosition = 1000;
        openSequence(options);
        gViewer.loadingPass = false;
        gViewer.playing = false;
    }
};

}  // namespace

TEST(ReloadPlaces, PlayheadAndInStayOnTheirFilesOutFollowsTheEnd) {
    struct Case {
        const char* what;
        TransportPlaces old;
        int32_t oldCount;
        std::vector<int32_t> moved;
        int32_t newCount;
        TransportPlaces expected;
    };
    const Case cases[] = {
        {"appended, Out at the end follows", {2, 1, 3}, 4, {0, 1, 2, 3}, 6, {2, 1, 5}},
        {"appended, Out inside stays", {2, 1, 2}, 4, {0, 1, 2, 3}, 6, {2, 1, 2}},
        {"a file inserted before shifts them", {2, 1, 2}, 4, {0, 2, 3, 4}, 6, {3, 2, 3}},
        {"the current file gone: its old place", {3, 0, 3}, 4, {0, 1, 2, -1}, 3, {2, 0, 2}},
        {"fewer frames than In: In never passes Out", {3, 3, 3}, 4, {-1, -1, -1, -1}, 2, {1, 1, 1}},
        {"one frame to one frame", {0, 0, 0}, 1, {0}, 1, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TransportPlaces got = transportAfterReload(c.old, c.oldCount, c.moved, c.newCount);
        EXPECT_EQ(got.currentFrame, c.expected.currentFrame);
        EXPECT_EQ(got.inFrame, c.expected.inFrame);
        EXPECT_EQ(got.outFrame, c.expected.outFrame);
    }
}

TEST(ReloadRange, RunsFromTheFirstOpenedFileToTheEndKeepingTheStep) {
    const std::vector<std::string> scanned = {"a1", "a2", "a3", "a4", "a5", "a6", "a7"};
    struct Case {
        std::string first;
        int step;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"a1", 1, scanned},
        {"a3", 1, {"a3", "a4", "a5", "a6", "a7"}},  // the files before In stay out
        {"a1", 2, {"a1", "a3", "a5", "a7"}},        // new files continue the stepping
        {"a2", 3, {"a2", "a5"}},
        {"a25", 1, {}},  // the first file gone: from where it stood, 25 after 7
        {"a9", 1, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(reloadFrameRange(scanned, c.first, c.step), c.expected)
            << c.first << " / " << c.step;
    // A run that gained a pre-roll and lost its first file: from the frame after it in the
    // numbers' order, the new pre-roll left out as the files before In are.
    const std::vector<std::string> preRoll = {"s.-2.exr", "s.0.exr", "s.2.exr", "s.10.exr"};
    EXPECT_EQ(reloadFrameRange(preRoll, "s.1.exr", 1),
              (std::vector<std::string>{"s.2.exr", "s.10.exr"}));
    EXPECT_EQ(reloadFrameRange(preRoll, "s.-1.exr", 2),
              (std::vector<std::string>{"s.0.exr", "s.10.exr"}));
}

TEST(ReloadCache, MovedFramesKeepTheirPixelsOnlyWhileTheirFileIsUnchanged) {
    FrameCache cache;
    auto frameFrom = [](FileStamp source) {
        FrameImage frame;
        frame.pixels = std::vector<uint8_t>(16, 1);
        frame.width = frame.height = 2;
        frame.valid = true;
        frame.source = source;
        return frame;
    };
    const FileStamp stamp{true, 100, 7};
    cache.failedFrames.assign(4, false);
    storeFrame(cache, 0, frameFrom(stamp));        // "a": unchanged, moves to 1
    storeFrame(cache, 1, frameFrom(stamp));        // "b": rewritten
    storeFrame(cache, 2, FrameImage());            // "c": failed
    storeFrame(cache, 3, frameFrom(FileStamp{}));  // "d": made without a file
    EXPECT_EQ(cache.failedFrames, (std::vector<bool>{false, false, true, false}));
    const std::vector<std::string> newPaths = {"0", "a", "b", "c", "d", "e"};
    const size_t kept =
        carryCacheOverReload(cache, indicesAfterReload({"a", "b", "c", "d"}, newPaths), newPaths,
                             [&](const std::string& path) {
                                 return path == "b" ? FileStamp{true, 120, 9} : stamp;
                             });
    EXPECT_EQ(kept, 1u);
    EXPECT_EQ(cache.lruOrder, std::vector<int32_t>{1});
    ASSERT_EQ(cache.cacheEntries.count(1), 1u);
    EXPECT_EQ(cache.cacheBytes, 16u);
    // The failed frame stays marked under its new index until a decode stores it whole.
    EXPECT_EQ(cache.failedFrames, (std::vector<bool>{false, false, false, true, false, false}));
}

TEST_F(ReloadFixture, KeepsUnchangedFramesDecodesTheRestAndAppendsNewFiles) {
    for (int n = 1; n <= 5; ++n) writeFrame(dir, n);
    // Frame 4 was caught half written.
    const std::string whole = readWholeFile(frameName(dir, 4));
    writeFile(frameName(dir, 4), whole.substr(0, whole.size() / 2));
    open(1);
    ASSERT_EQ(shownClip().frameCount, 5);
    EXPECT_EQ(decodesForEveryFrame(), 4);  // frame 0 was decoded by the activation
    EXPECT_FALSE(getFrame(shownClip(), 3)->valid);
    EXPECT_TRUE(shownClip().cache.failedFrames[3]);

    gViewer.currentFrame = 2;
    gViewer.inFrame = 1;
    gViewer.outFrame = 4;
    gViewer.zoom = 3;
    gViewer.panX = 12;
    gViewer.look.hue = 40;
    writeFile(frameName(dir, 4), whole);  // finished now
    writeFrame(dir, 2, 10);               // rewritten, another size
    writeFrame(dir, 6);
    writeFrame(dir, 7);
    decodesCounted = 0;
    reloadSequence(shownClip());

    const ViewerState& v = gViewer;
    EXPECT_EQ(shownClip(v).frameCount, 7);
    EXPECT_EQ(shownClip(v).framePaths.back(), frameName(dir, 7));
    EXPECT_EQ(v.currentFrame, 2);
    EXPECT_EQ(v.inFrame, 1);
    EXPECT_EQ(v.outFrame, 6) << "Out was at the last frame and follows it";
    EXPECT_EQ(v.zoom, 3);
    EXPECT_EQ(v.panX, 12);
    EXPECT_EQ(v.look.hue, 40);
    EXPECT_EQ(shownClip(v).cache.failedFrames.size(), 7u);
    // The rewritten frame, the completed one (asked of the workers by the reload, as it had
    // failed) and the two new ones; nothing else.
    for (int32_t i = 0; i < shownClip().frameCount; ++i)
        EXPECT_NE(getFrame(shownClip(), i), nullptr);
    EXPECT_EQ(decodesCounted, 4);
    EXPECT_EQ(getFrame(shownClip(), 1)->width, 10);
    EXPECT_TRUE(getFrame(shownClip(), 3)->valid);
    EXPECT_FALSE(shownClip(v).cache.failedFrames[3]);

    // Nothing changed since: a reload decodes nothing at all.
    reloadSequence(shownClip());
    EXPECT_EQ(decodesForEveryFrame(), 0);
    EXPECT_EQ(shownClip(v).frameCount, 7);
}

// Paused, the marks follow the files without the user visiting each frame: the frames that had
// failed are decoded again by the workers and taken in on the loop's turns.
TEST_F(ReloadFixture, WhilePausedFramesThatHadFailedAreCheckedAgainAtOnce) {
    for (int n = 1; n <= 4; ++n) writeFrame(dir, n);
    const std::string whole = readWholeFile(frameName(dir, 3));
    writeFile(frameName(dir, 3), whole.substr(0, 40));
    open(1);
    decodesForEveryFrame();
    ASSERT_EQ(shownClip().cache.failedFrames, (std::vector<bool>{false, false, true, false}));

    auto turnUntilChecked = [] {
        for (int turn = 0; turn < 2000 && !shownClip().framesToRecheck.empty(); ++turn) {
            recheckFailedFrames(shownClip());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return shownClip().framesToRecheck.empty();
    };
    reloadSequence(shownClip());  // still cut: checked again, still failed
    ASSERT_TRUE(turnUntilChecked());
    EXPECT_EQ(shownClip().cache.failedFrames, (std::vector<bool>{false, false, true, false}));
    EXPECT_EQ(shownClip().cache.cacheEntries.count(2), 1u) << "the cut frame was not decoded again";

    writeFile(frameName(dir, 3), whole);
    reloadSequence(shownClip());
    ASSERT_TRUE(turnUntilChecked());
    EXPECT_EQ(shownClip().cache.failedFrames, (std::vector<bool>(4, false)));
    EXPECT_EQ(gViewer.currentFrame, 0) << "checking a frame does not move the playhead";
}

TEST_F(ReloadFixture, WithAStepNewFilesContinueTheStepping) {
    for (int n = 1; n <= 5; ++n) writeFrame(dir, n);
    open(2);
    ASSERT_EQ(shownClip().frameCount, 3);  // 1, 3, 5
    for (int n = 6; n <= 9; ++n) writeFrame(dir, n);
    handleKey(GLFW_KEY_R, GLFW_PRESS, 0, false);
    EXPECT_EQ(shownClip().framePaths,
              (std::vector<std::string>{frameName(dir, 1), frameName(dir, 3), frameName(dir, 5),
                                        frameName(dir, 7), frameName(dir, 9)}));
    EXPECT_EQ(shownClip().frameStep, 2);
}

// Reload read the folder first and forgot the noticed files after: a file a render closed
// in between was in neither the list nor the note, and the user was not told of it.
TEST_F(ReloadFixture, AFileClosedWhileTheFolderIsReadKeepsItsNote) {
    for (int n = 1; n <= 3; ++n) writeFrame(dir, n);
    open(1);
    writeFrame(dir, 4);
    for (int i = 0; i < 3000 && noticedFileCount(shownClip().runWatch) < 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(noticedFileCount(shownClip().runWatch), 1);

    reloadSequenceWith(shownClip(), [&](const OpenOptions& openedWith,
                                        const std::string& firstPath) {
        std::vector<std::string> listed = rescanForReload(openedWith, firstPath);
        const int before = noticedFileCount(shownClip().runWatch);
        writeFrame(dir, 5);  // closed just after the listing, and noticed
        for (int i = 0; i < 3000 && noticedFileCount(shownClip().runWatch) == before; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Noticed before the reload goes on: otherwise a reload that forgot the notes after
        // reading the folder would keep this one all the same.
        EXPECT_NE(noticedFileCount(shownClip().runWatch), before) << "frame 5 was never noticed";
        return listed;
    });
    EXPECT_EQ(shownClip().frameCount, 4) << "frame 4 is picked up";
    EXPECT_EQ(noticedFileCount(shownClip().runWatch), 1) << "frame 5 is still to be picked up";
    reloadSequence(shownClip());
    EXPECT_EQ(shownClip().frameCount, 5);
    EXPECT_EQ(noticedFileCount(shownClip().runWatch), 0);
}

TEST_F(ReloadFixture, AListNotOpenedThroughTheDialogIsLeftAlone) {
    writeFrame(dir, 1);
    activateSequence({frameName(dir, 1)});
    writeFrame(dir, 2);
    reloadSequence(shownClip());
    EXPECT_EQ(shownClip().frameCount, 1);
}
