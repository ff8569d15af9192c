// The frame cache: decode on a miss, remember failures, evict least recently used first, and
// while playing the frame shown farthest ahead.
#include "cache/frame_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "app/frames.h"
#include "app/transport.h"
#include "app/viewer_state.h"
#include "tests/support/fixtures.h"
#include "tests/support/temp_dir.h"

namespace {

// n PNG frames of 10 x 100 pixels (4 000 bytes decoded), each a solid grey equal to its index.
struct CachedSequence {
    TempDir dir;
    std::vector<std::string> paths;
    FrameCache cache;

    explicit CachedSequence(int count, int width = 10, int height = 100) {
        for (int i = 0; i < count; ++i) {
            std::string path = dir.file("frame_" + std::to_string(i) + ".png");
            auto grey = static_cast<uint8_t>(i);
            writePng(path, solidImage(width, height, grey, grey, grey), 4);
            paths.push_back(path);
        }
    }
    const FrameImage* get(int32_t index) { return getFrame(cache, paths, index); }
    std::vector<int32_t> cachedIndices() const {
        std::vector<int32_t> keys;
        for (const auto& entry : cache.cacheEntries) keys.push_back(entry.first);
        std::sort(keys.begin(), keys.end());
        return keys;
    }
};

}  // namespace

TEST(FrameCache, IndexOutsideThePathsGivesNullAndChangesNothing) {
    CachedSequence seq(2);
    ASSERT_NE(seq.get(0), nullptr);
    for (int32_t index : {-1, 2, INT32_MIN, INT32_MAX}) {
        EXPECT_EQ(seq.get(index), nullptr) << index;
        EXPECT_EQ(seq.cache.cacheEntries.size(), 1u);
        EXPECT_EQ(seq.cache.lruOrder, std::vector<int32_t>{0});
        EXPECT_EQ(seq.cache.cacheBytes, 4000u);
    }
}

TEST(FrameCache, MissDecodesAtTheSizeFactorAndAHitDoesNotDecodeAgain) {
    CachedSequence seq(3);
    seq.cache.cacheSizeFactor = 2;
    const FrameImage* first = seq.get(1);
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->valid);
    EXPECT_EQ(first->width, 5);
    EXPECT_EQ(first->height, 50);
    EXPECT_EQ(first->pixels[0], 1);
    EXPECT_EQ(seq.cache.cacheBytes, 5u * 50 * 4);

    seq.get(0);
    // The file is gone: a hit must not look at it.
    std::remove(seq.paths[1].c_str());
    const FrameImage* again = seq.get(1);
    EXPECT_EQ(again, first);
    EXPECT_TRUE(again->valid);
    EXPECT_EQ(seq.cache.lruOrder, (std::vector<int32_t>{0, 1}));
}

TEST(FrameCache, EvictsLeastRecentlyUsedUnderTheBudget) {
    struct Case {
        uint64_t budget;
        std::vector<int32_t> requests;
        std::vector<int32_t> cached;
        std::vector<int32_t> order;
    };
    const Case cases[] = {
        {10000, {0, 1, 2}, {1, 2}, {1, 2}},
        {10000, {0, 1, 0, 2}, {0, 2}, {0, 2}},
        {12000, {2, 1, 0, 1, 3}, {0, 1, 3}, {0, 1, 3}},  // recency, not frame number, decides
        {12000, {0, 1, 2, 3, 0}, {0, 2, 3}, {2, 3, 0}},
    };
    for (const Case& c : cases) {
        CachedSequence seq(4);
        seq.cache.cacheBudgetBytes = c.budget;
        for (int32_t index : c.requests) ASSERT_NE(seq.get(index), nullptr);
        EXPECT_EQ(seq.cachedIndices(), c.cached);
        EXPECT_EQ(seq.cache.lruOrder, c.order);
        EXPECT_EQ(seq.cache.cacheBytes, 4000u * c.cached.size());
    }
}

TEST(FrameCache, NoBudgetNeverEvicts) {
    CachedSequence seq(5);
    for (int32_t index = 0; index < 5; ++index) seq.get(index);
    EXPECT_EQ(seq.cache.cacheEntries.size(), 5u);
    EXPECT_EQ(seq.cache.cacheBytes, 20000u);
}

// A frame that alone would take more than the whole budget used to push every other frame out
// and then take the memory anyway; with a budget of 80 % of the machine's memory that is most
// of the machine. It is refused before it is decoded, an invalid frame like any other failure,
// and the frames already cached stay.
TEST(FrameCache, FrameLargerThanTheWholeBudgetIsInvalidAndEvictsNothing) {
    CachedSequence seq(3);
    std::string big = seq.dir.file("big.png");
    writePng(big, solidImage(100, 100, 9, 9, 9), 4);  // 40 000 bytes decoded
    seq.paths.push_back(big);
    seq.cache.cacheBudgetBytes = 10000;
    seq.get(0);
    seq.get(1);
    const FrameImage* frame = seq.get(3);
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(frame->valid);
    EXPECT_EQ(frame->width, 0);
    EXPECT_EQ(seq.cachedIndices(), (std::vector<int32_t>{0, 1, 3}));
    EXPECT_EQ(seq.cache.cacheBytes, 8000u);

    // A frame exactly the budget's size still goes in, evicting the others.
    seq.cache.cacheBudgetBytes = 40000;
    clearFrameCache(seq.cache);
    seq.get(0);
    ASSERT_TRUE(seq.get(3)->valid);
    EXPECT_EQ(seq.cachedIndices(), std::vector<int32_t>{3});
    EXPECT_EQ(seq.cache.cacheBytes, 40000u);
}

TEST(FrameCache, FailedDecodeIsRememberedAsInvalidAtNoCost) {
    CachedSequence seq(2);
    writeFile(seq.paths[1], "not an image");
    seq.cache.cacheBudgetBytes = 4000;
    const FrameImage* bad = seq.get(1);
    ASSERT_NE(bad, nullptr);
    EXPECT_FALSE(bad->valid);
    EXPECT_EQ(bad->width, 0);
    EXPECT_EQ(bad->height, 0);
    EXPECT_EQ(seq.cache.cacheBytes, 0u);

    seq.get(0);
    // A good file in its place is not read: the entry stays invalid until the cache is cleared.
    writePng(seq.paths[1], solidImage(10, 100, 1, 1, 1), 4);
    const FrameImage* again = seq.get(1);
    EXPECT_FALSE(again->valid);
    EXPECT_EQ(seq.cache.lruOrder, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(seq.cache.cacheBytes, 4000u);

    clearFrameCache(seq.cache);
    EXPECT_TRUE(seq.get(1)->valid);
}

// The timeline marks frames whose last decode failed: set when an invalid frame is stored,
// cleared when a valid one replaces it, kept when the entry is evicted or the cache cleared.
TEST(FrameCache, FailedFramesFollowWhatWasLastStored) {
    CachedSequence seq(3);
    seq.cache.failedFrames.assign(3, false);
    writeFile(seq.paths[1], "not an image");
    seq.get(0);
    seq.get(1);
    EXPECT_EQ(seq.cache.failedFrames, (std::vector<bool>{false, true, false}));

    clearFrameCache(seq.cache);
    EXPECT_EQ(seq.cache.failedFrames, (std::vector<bool>{false, true, false}));
    writePng(seq.paths[1], solidImage(10, 100, 1, 1, 1), 4);
    EXPECT_TRUE(seq.get(1)->valid);
    EXPECT_EQ(seq.cache.failedFrames, (std::vector<bool>{false, false, false}));

    // A frame too large for the whole budget is invalid, and marked too.
    seq.cache.cacheBudgetBytes = 1000;
    clearFrameCache(seq.cache);
    EXPECT_FALSE(seq.get(2)->valid);
    EXPECT_TRUE(seq.cache.failedFrames[2]);
    // Indices past the flags are stored and not recorded.
    storeFrame(seq.cache, 7, FrameImage{});
    EXPECT_EQ(seq.cache.failedFrames.size(), 3u);
}

// A file that fails to decode is told on the standard error stream with its path and the
// library's reason, once: not again on a hit, nor when its invalid entry is evicted and the
// next round of a loop decodes it again, nor after the cache is cleared. Good frames say nothing.
TEST(FrameCache, EachFailedFileIsToldOnceOnStandardError) {
    CachedSequence seq(2);
    const std::string corrupt = seq.dir.file("corrupt.tif");  // libtiff would print on its own
    ASSERT_TRUE(writeTiff8(corrupt, patternImage(40, 30)));
    const std::string whole = readWholeFile(corrupt);
    writeFile(corrupt, whole.substr(0, whole.size() / 2));
    const std::string missing = seq.dir.file("missing.png");
    seq.paths.push_back(corrupt);
    seq.paths.push_back(missing);
    seq.cache.cacheBudgetBytes = 4000;  // one good frame: the next evicts every other entry

    testing::internal::CaptureStderr();
    for (int round = 0; round < 3; ++round) {
        for (int32_t index : {2, 3, 2, 3, 0, 1}) ASSERT_NE(seq.get(index), nullptr);
        ASSERT_EQ(seq.cachedIndices(), std::vector<int32_t>{1}) << "failed frames evicted";
    }
    clearFrameCache(seq.cache);
    seq.get(2);
    seq.get(3);
    const std::string told = testing::internal::GetCapturedStderr();

    const std::string corruptLine = "[Decode] " + corrupt + ": ";
    const std::string missingLine =
        "[Decode] " + missing + ": cannot be opened: No such file or directory\n";
    ASSERT_EQ(told.rfind(corruptLine, 0), 0u) << told;
    const size_t end = told.find('\n');
    ASSERT_NE(end, std::string::npos) << told;
    EXPECT_GT(end, corruptLine.size()) << "a reason follows the path: " << told;
    EXPECT_EQ(told.substr(end + 1), missingLine) << told;
}

TEST(FrameCache, ClearDropsEntriesButKeepsBudgetAndFactor) {
    CachedSequence seq(2);
    seq.cache.cacheBudgetBytes = 123456;
    seq.cache.cacheSizeFactor = 4;
    seq.get(0);
    seq.get(1);
    clearFrameCache(seq.cache);
    EXPECT_TRUE(seq.cache.cacheEntries.empty());
    EXPECT_TRUE(seq.cache.lruOrder.empty());
    EXPECT_EQ(seq.cache.cacheBytes, 0u);
    EXPECT_EQ(seq.cache.cacheBudgetBytes, 123456u);
    EXPECT_EQ(seq.cache.cacheSizeFactor, 4);

    // The next request decodes again and sees the file as it is now.
    writePng(seq.paths[0], solidImage(10, 100, 77, 77, 77), 4);
    const FrameImage* frame = seq.get(0);
    ASSERT_TRUE(frame->valid);
    EXPECT_EQ(frame->pixels[0], 77);
}

TEST(FrameCache, StoringAFrameKeepsTheByteCountHonest) {
    FrameCache cache;
    cache.cacheBudgetBytes = 2 * 4000;
    auto frameOf = [](int width, int height, size_t bytes, bool valid) {
        FrameImage frame;
        frame.pixels = std::vector<uint8_t>(bytes, 7);
        frame.width = width;
        frame.height = height;
        frame.valid = valid;
        return frame;
    };
    // A "valid" frame without area, or with fewer bytes than its size says, is no frame: the
    // upload would read past its buffer and the budget would count bytes that do not exist.
    struct Case {
        const char* what;
        FrameImage frame;
        bool valid;
        uint64_t bytes;
    };
    Case cases[] = {
        {"whole", frameOf(10, 100, 4000, true), true, 4000},
        {"0 x 0 but valid", frameOf(0, 0, 0, true), false, 0},
        {"short buffer", frameOf(10, 100, 3999, true), false, 0},
        {"invalid", frameOf(10, 100, 4000, false), false, 0},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearFrameCache(cache);
        const FrameImage* stored = storeFrame(cache, 3, std::move(c.frame));
        EXPECT_EQ(stored->valid, c.valid);
        EXPECT_EQ(cache.cacheBytes, c.bytes);
        if (!c.valid) EXPECT_EQ(stored->width, 0);
    }

    // Replacing an entry counts it once; a third frame evicts the least recently used.
    clearFrameCache(cache);
    storeFrame(cache, 0, frameOf(10, 100, 4000, true));
    storeFrame(cache, 0, frameOf(10, 100, 4000, true));
    EXPECT_EQ(cache.cacheBytes, 4000u);
    EXPECT_EQ(cache.lruOrder, std::vector<int32_t>{0});
    storeFrame(cache, 1, frameOf(10, 100, 4000, true));
    storeFrame(cache, 2, frameOf(10, 100, 4000, true));
    EXPECT_EQ(cache.lruOrder, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(cache.cacheBytes, 8000u);
    storeFrame(cache, 3, frameOf(10, 100, 4000, true), false);  // over budget, on purpose
    EXPECT_EQ(cache.cacheBytes, 12000u);
}

namespace {

// A 2 x 1 frame: 8 bytes of the budget.
FrameImage tinyFrame() {
    FrameImage frame;
    frame.pixels = std::vector<uint8_t>(8, 1);
    frame.width = 2;
    frame.height = 1;
    frame.valid = true;
    return frame;
}

// The viewer playing a sequence of `frames` with these frames cached (the first stored is the
// least recently used), the cache full; `next` is the frame due now.
struct PlayingViewer {
    int32_t frames, in, out;
    bool loop;
    int32_t frameStep;
    int32_t next;
    std::vector<int32_t> cached;
    std::vector<int32_t> failed;  // cached as invalid frames, which take no room
    EvictionRule rule = EvictionRule::FarthestNextShowing;
    bool playing = true;
    int32_t onScreen = -1;  // the frame shown until `next` replaces it
};

void setUp(const PlayingViewer& p) {
    gViewer = ViewerState();
    for (int32_t i = 0; i < p.frames; ++i)
        shownClip().framePaths.push_back("/nowhere/f" + std::to_string(i));
    shownClip().frameCount = p.frames;
    gViewer.inFrame = p.in;
    gViewer.outFrame = p.out;
    gViewer.loopPlayback = p.loop;
    shownClip().frameStep = p.frameStep;
    gViewer.playing = p.playing;
    shownClip().nativeWidth = 2;
    shownClip().nativeHeight = 1;
    shownClip().cache.evictionRule = p.rule;
    for (int32_t index : p.cached) {
        const bool failed = std::count(p.failed.begin(), p.failed.end(), index) > 0;
        storeFrame(shownClip().cache, index, failed ? FrameImage{} : tinyFrame(), false);
    }
    shownClip().cache.cacheBudgetBytes = shownClip().cache.cacheBytes;
    // As the playback tick does before it takes the frame due: the cache learns the order.
    if (p.playing)
        followPlaybackOrder(shownClip(), PlaybackOrder{p.next, p.in, p.out, p.loop, p.onScreen});
    readAheadFrames(shownClip(), {p.next});
}

// The rule walked out on the order the transport plays: the cached frame shown last from `next`
// on, one never shown again before any (the least recently used of those); only frames that take
// room, and only frames shown after `fetched` (-1: any).
int32_t farthestByWalking(const PlayingViewer& p, int32_t fetched = -1) {
    std::vector<int32_t> shown = {p.next};
    for (int32_t f : framesAfter(p.next, p.in, p.out, p.loop, 4 * p.frames)) shown.push_back(f);
    auto showing = [&](int32_t f) {
        auto at = std::find(shown.begin(), shown.end(), f);
        return at == shown.end() ? frameNeverShown : at - shown.begin();
    };
    int32_t victim = -1;
    int64_t farthest = fetched < 0 ? -1 : showing(fetched);
    for (int32_t f : p.cached) {
        if (std::count(p.failed.begin(), p.failed.end(), f) || f == p.onScreen) continue;
        if (showing(f) > farthest) {
            victim = f;
            farthest = showing(f);
        }
    }
    return victim;
}

}  // namespace

// A loop larger than the budget under least-recently-used eviction always dropped the frame
// needed soonest: no frame was ever shown from the cache after the first cycle. While playing,
// the frame whose next showing is farthest away goes, in the order In, Out, LOOP or ONCE and
// the playhead give.
TEST(PlaybackOrderEviction, TheFrameShownFarthestAheadGoesFirst) {
    struct Case {
        const char* what;
        PlayingViewer viewer;
        int32_t victim;
    };
    const Case cases[] = {
        {"loop: the frame just shown", {10, 0, 9, true, 1, 5, {0, 2, 4, 6, 8}}, 4},
        {"loop: just wrapped to In", {10, 0, 9, true, 1, 0, {1, 5, 9}}, 9},
        {"once: passed frames first, least recently used of them",
         {10, 0, 9, false, 1, 5, {6, 4, 0, 9}},
         4},
        {"once: at Out, every other frame passed", {10, 0, 9, false, 1, 9, {3, 8}}, 3},
        {"In-Out inside: frames outside first", {10, 3, 7, true, 1, 4, {5, 9, 3, 1}}, 9},
        {"In-Out inside: then the farthest round the loop", {10, 3, 7, true, 1, 6, {7, 3, 5}}, 5},
        {"playhead moved before In", {10, 5, 9, true, 1, 2, {3, 6, 9, 4}}, 9},
        {"playhead moved forward while playing", {10, 0, 9, true, 1, 8, {0, 2, 7, 9}}, 7},
        {"Step 2: every frame of the list is shown", {10, 0, 9, true, 2, 4, {5, 6, 3}}, 3},
        {"a failed frame takes no room and stays", {10, 0, 9, true, 1, 5, {6, 4}, {4}}, 6},
        // Shown again last of all, but any window frame drawn before the next one draws it
        // again: gone, it was decoded anew on the main thread, and quitting waited for that.
        {"the frame on screen stays",
         {10, 0, 9, true, 1, 5, {0, 2, 4}, {}, EvictionRule::FarthestNextShowing, true, 4},
         2},
        {"stopped: least recently used",
         {10, 0, 9, true, 1, 5, {6, 1, 9}, {}, EvictionRule::FarthestNextShowing, false},
         6},
        {"least recently used asked for",
         {10, 0, 9, true, 1, 5, {6, 4}, {}, EvictionRule::LeastRecentlyUsed},
         6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setUp(c.viewer);
        EXPECT_EQ(evictionCandidate(shownClip().cache), c.victim);
        if (c.viewer.playing && c.viewer.rule == EvictionRule::FarthestNextShowing)
            EXPECT_EQ(c.victim, farthestByWalking(c.viewer));
        // The frame due now comes in, and the one chosen makes its room.
        ASSERT_NE(storeFrame(shownClip().cache, c.viewer.next, tinyFrame()), nullptr);
        EXPECT_EQ(shownClip().cache.cacheEntries.count(c.victim), 0u);
        EXPECT_LE(shownClip().cache.cacheBytes, shownClip().cache.cacheBudgetBytes);
        EXPECT_EQ(shownClip().cache.cacheEntries.size(), c.viewer.cached.size());
    }
}

// Read-ahead fetching a frame by evicting one shown before it only trades a decode now for the
// same decode later, sooner needed: only frames shown after the one fetched may make its room.
TEST(PlaybackOrderEviction, ReadAheadEvictsOnlyFramesShownAfterTheOneItFetches) {
    struct Case {
        const char* what;
        PlayingViewer viewer;
        int32_t fetched;
        int32_t victim;  // -1: none may go
    };
    const Case cases[] = {
        {"a frame passed makes room", {10, 0, 9, true, 1, 5, {6, 7, 4}}, 8, 4},
        {"every cached frame is shown sooner", {10, 0, 9, true, 1, 5, {6, 7}}, 8, -1},
        {"after the wrap", {10, 0, 9, true, 1, 8, {9, 0, 1, 2}}, 3, -1},
        {"the one after it goes", {10, 0, 9, true, 1, 8, {9, 0, 2}}, 1, 2},
        {"once: nothing after Out", {10, 0, 9, false, 1, 5, {6, 9}}, 8, 9},
        {"once: passed frames go first", {10, 0, 9, false, 1, 5, {6, 2, 9}}, 8, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setUp(c.viewer);
        const int64_t fetchedAt = framesBeforeShown(*shownClip().cache.playbackOrder, c.fetched);
        EXPECT_EQ(evictionCandidate(shownClip().cache, fetchedAt), c.victim);
        EXPECT_EQ(c.victim, farthestByWalking(c.viewer, c.fetched));
    }
}
